#!/usr/bin/env bash
# Judges' phones as counting stations, end to end: the real program under Xvfb with
# --web-port 0 and three judges (--judge 1,2 --judge 1,2 --judge 2), their pages in headless
# Chromium (puppeteer-core) from 127.0.0.1 tapping for boats 1 and 2 a little apart, one missing a
# crossing, one tapping twice, one cut off the network while it taps (first on its boat, and
# alone once) and reloaded; the keys count beside them, and boat 3 by its key alone. Then the race's time is made to run out (the program's wall clock moved on by five
# minutes), each boat closed by its key, the race confirmed, and the protocol's laps of boats 1
# and 2 must be the merge of the journal's reports computed on its own, boat 3 its keys. A judge's
# link not listed is the server's 404. Exits 77 (skipped) where Chromium or the npm packages are
# missing.
# Usage: judges_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium"; exit 77; }
[ -d "$here/live_view/node_modules/puppeteer-core" ] ||
  { echo "SKIP: run npm ci in $here/live_view"; exit 77; }

e2e_open "$exe"
export XDG_CONFIG_HOME="$e2e_work/config"
# The program's clocks, moved on by the script when the race should end (every tap is answered
# by then).
offset="$e2e_work/offset"
echo "+0" >"$offset"
env -u FAKETIME "LD_PRELOAD=$(faketime_lib)" "FAKETIME_TIMESTAMP_FILE=$offset" \
  FAKETIME_CACHE_DURATION=1 \
  "$e2e_work/ecoboard" --web-port 0 --judge 1,2 --judge 1,2 --judge 2 >"$e2e_work/stdout" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
for _ in $(seq 100); do [ "$(grep -c '^Судья ' "$e2e_work/stdout")" -eq 3 ] && break; sleep 0.1; done
mapfile -t links < <(sed -nE 's|^Судья [0-9]+ \(лодки [0-9, ]+\): http://[^/]+(/judge/[0-9a-f]{32})$|\1|p' \
  "$e2e_work/stdout")
[ "${#links[@]}" -eq 3 ] || fail "three judges' links on standard output: $(cat "$e2e_work/stdout")"
port=$(sed -nE 's|^http://[^/]+:([0-9]+)/$|\1|p' "$e2e_work/stdout")
[ -n "$port" ] || fail "no address on standard output: $(cat "$e2e_work/stdout")"
base="http://127.0.0.1:$port"
code=$(curl -s -o /dev/null -w '%{http_code}' "$base/judge/0123456789abcdef0123456789abcdef")
[ "$code" = 404 ] || fail "a link no judge holds answers $code"
! curl -s "$base/state.json" | grep -q "${links[0]#/judge/}" || fail "/state.json shows a judge's token"

arm_hydro_race "$board" 9 2                    # three boats, shortest lap 2 s
node "$here/live_view/judges_check.mjs" "$board" "$browser" "$e2e_work/profile" \
  "$base${links[0]}" "$base${links[1]}" "$base${links[2]}" || fail "the judges' pages"

echo "+300" >"$offset"                        # the five minutes of "Гидро, 5 мин" are over
sleep 3
for k in 1 2 3; do xdotool key "F$k"; sleep 0.3; done
sleep 1
click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 50); do compgen -G "$e2e_work/*.txt" >/dev/null && break; sleep 0.1; done
protocols=("$e2e_work"/*.txt)
[ -f "${protocols[0]}" ] || fail "no protocol beside the executable"
"$here/check_protocol.sh" "${protocols[0]}" 3 300000 >/dev/null || fail "protocol check"
journal="${protocols[0]%.txt}.journal"
[ -f "$journal" ] || fail "no journal beside the protocol"
grep -q '^report ' "$journal" || fail "the journal holds no station's report"
! grep -q "${links[0]#/judge/}" "$journal" || fail "the journal holds a judge's token"
python3 "$here/judges_merge_check.py" "$journal" "${protocols[0]}" 1 2 ||
  fail "the protocol's laps are not the merge of the reports"
echo "e2e judges: passed"
