#!/usr/bin/env bash
# The live view in a real browser: the real program under Xvfb with --web-port 0, headless Chromium
# driven by puppeteer-core (installed with npm ci beside its script) on "/" from 127.0.0.1. The
# page follows every key's lap, the finish and the confirmation, and its final rows must hold each
# racer's laps and place as the protocol has them; the view switched off and on again from the
# board's menu, the page reconnects by itself. Exits 77 (skipped) where Chromium or the npm
# packages are missing.
# Usage: live_view_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium"; exit 77; }
[ -d "$here/live_view/node_modules/puppeteer-core" ] ||
  { echo "SKIP: run npm ci in $here/live_view"; exit 77; }

e2e_work=$(mktemp -d)
cp "$exe" "$e2e_work/ecoboard"
start_xvfb
# The remembered choice goes to the test's own settings, never the user's.
export XDG_CONFIG_HOME="$e2e_work/config"

# Sixty times faster: the five minutes of "Гидро, 5 мин" pass in five seconds.
env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x60" "$e2e_work/ecoboard" --web-port 0 >"$e2e_work/stdout" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
for _ in $(seq 100); do grep -q '^http://' "$e2e_work/stdout" && break; sleep 0.1; done
port=$(sed -nE 's|^http://[^/]+:([0-9]+)/$|\1|p' "$e2e_work/stdout")
[ -n "$port" ] || fail "no address on standard output: $(cat "$e2e_work/stdout")"
sleep 0.5

arm_hydro_race "$board" 7 2                    # five boats, shortest lap 2 s
rows=$(node "$here/live_view/live_view_check.mjs" "http://127.0.0.1:$port/" "$board" "$browser" \
  "$e2e_work/profile") || fail "the browser check"

protocols=("$e2e_work"/*.txt)
[ -f "${protocols[0]}" ] || fail "no protocol beside the executable"
results=$("$here/check_protocol.sh" "${protocols[0]}" 5 300000) || fail "protocol check"
while read -r n laps place _; do
  grep -qx "$((10#$n)) $((10#$laps)) $((10#$place))" <<<"$rows" ||
    fail "racer $n: the protocol has $laps laps at place $place, the page: $(echo "$rows" | tr '\n' ';')"
done <<<"$results"
[ "$(wc -l <<<"$rows")" -eq 5 ] || fail "the page shows $(wc -l <<<"$rows") racers"
echo "e2e live view: passed"
