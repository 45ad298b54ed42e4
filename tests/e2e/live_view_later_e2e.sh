#!/usr/bin/env bash
# The live view switched on in a running race: the real program under Xvfb started with the view
# off (no option, nothing remembered) maps none of the view's libraries; a race runs and keys are
# pressed; the view is switched on from the board's menu, which loads its module; "/state.json"
# over 127.0.0.1 then shows the laps counted before, and those counted after too.
# Usage: live_view_later_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

e2e_work=$(mktemp -d)
cp "$exe" "$e2e_work/ecoboard"
start_xvfb
export XDG_CONFIG_HOME="$e2e_work/config"
# Nothing remembered but the port: one the system picks, so runs side by side never share one.
mkdir -p "$XDG_CONFIG_HOME/ecoboard"
printf '[live_view]\nport=0\n' >"$XDG_CONFIG_HOME/ecoboard/ecoboard.conf"

"$e2e_work/ecoboard" >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"

# The view's own libraries: its module, its addition (server and window) and the QR code's.
view_libraries='ecoboard-live_view|liblive_view_addition|libweb\.so|libqrencode'
mapped() { grep -oE "$view_libraries" "/proc/$prog/maps" | sort -u | tr '\n' ' ' || true; }
[ -z "$(mapped)" ] || fail "the view off, yet mapped: $(mapped)"

# Laps as the operator counts them: boat k's key pressed, twice the shortest lap of 1 s apart,
# so a key the loaded machine hands over late is never too soon after the one before.
declare -A laps=([1]=0 [2]=0 [3]=0)
press() {
  local k
  for k in "$@"; do xdotool key "F$k"; laps[$k]=$((laps[$k] + 1)); done
  sleep 2
}
arm_hydro_race "$board" 8 1                    # four boats, shortest lap 1 s
click_at "$board" 490 264                      # "СТАРТ!"
sleep 1.3
press 1 2
press 1
press 1 3

# The view's switch in the board's menu (the race day's two items come first).
windows() { xdotool search --onlyvisible --class ecoboard 2>/dev/null | wc -l; }
before=$(windows)
xdotool mousemove --window "$board" 2 2 click 3
for _ in $(seq 100); do [ "$(windows)" -gt "$before" ] && break; sleep 0.1; done
[ "$(windows)" -gt "$before" ] || fail "the board's menu did not open"
sleep 0.1
xdotool key Down Down Down Return
wait_window '^Просмотр в сети$' >/dev/null || fail "the view's window did not open: $(cat "$e2e_work/stderr")"

port=
for _ in $(seq 50); do
  port=$(ss -Htlnp 2>/dev/null | grep "pid=$prog," | awk '{print $4}' | sed -nE 's/.*:([0-9]+)$/\1/p' | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the program listens on no port"
for lib in ecoboard-live_view liblive_view_addition libqrencode; do
  grep -q "$lib" "/proc/$prog/maps" || fail "the view on, yet $lib is not mapped"
done

# "number laps" of each boat, as the page is told.
shown() {
  curl -s --max-time 2 "http://127.0.0.1:$port/state.json" |
    jq -r 'select(.state == "running") | .racers[] | "\(.number) \(.laps)"' 2>/dev/null || true
}
expected() { for k in 1 2 3 4; do echo "$k ${laps[$k]:-0}"; done; }
shows_the_race() {
  local what=$1
  for _ in $(seq 50); do [ "$(shown)" = "$(expected)" ] && return 0; sleep 0.1; done
  fail "$what: the page is told $(shown | tr '\n' ';') rather than $(expected | tr '\n' ';')"
}
shows_the_race "the laps before the view came on"

# And for the rest of the race.
xdotool windowfocus --sync "$board" 2>/dev/null || true
press 2 3
shows_the_race "the laps after the view came on"
press 1 2
shows_the_race "the laps after the view came on"
echo "e2e live view later: passed"
