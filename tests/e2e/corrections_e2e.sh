#!/usr/bin/env bash
# Corrections of false crossings in the real program under Xvfb: a right-click on a racer panel
# opens its menu, the menu is driven with the keyboard, an F-key pressed while it is open still
# counts, and the protocol written at the confirmation holds the corrected laps.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"

# Five minutes of race time ("Гидро, 5 мин") pass in 15 s.
speed=20
env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x$speed" "$e2e_work/ecoboard" &
prog=$!
e2e_pids+=($prog)

board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5

arm_hydro_race "$board" 7 2                     # five boats, shortest lap 2 s

click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)

# Racers 1 and 2 cross twice; then F1 is pressed for boat 2 and, 10 s of race time later, F1
# once more by mistake.
for _ in 1 2; do xdotool key F1 F2; sleep 0.6; done
xdotool key F1; sleep 0.5
xdotool key F1; sleep 0.5

# Panel 1's menu: the first item, "Удалить последний круг", takes the double press away.
program_windows() { xdotool search --onlyvisible --class ecoboard 2>/dev/null | wc -l; }
menu_on_panel_1() {
  local before
  before=$(program_windows)
  xdotool mousemove --window "$board" 50 45 click 3
  for _ in $(seq 50); do
    [ "$(program_windows)" -gt "$before" ] && { sleep 0.1; return 0; }
    sleep 0.1
  done
  fail "no menu opened on panel 1"
}
# A right-click right after a menu closed may still go to the closing menu: wait a little more.
menu_closed() {
  for _ in $(seq 50); do
    [ "$(program_windows)" -eq 1 ] && { sleep 0.4; return 0; }
    sleep 0.1
  done
  fail "the menu did not close"
}
menu_on_panel_1
xdotool key Down Return
menu_closed

# Panel 1's menu again: F3 while it is open counts for racer 3; then "Передать последний круг
# гонщику" (the restore item between is live now and is passed) and "Гонщик 2" give the
# wrong key's crossing to racer 2.
menu_on_panel_1
xdotool key F3
sleep 0.3
xdotool key Down Down Down Right
sleep 0.3
xdotool key Return
menu_closed

# Wait for the finish (300 s of race time after the start), then confirm.
while [ $(( $(now_ms) - start )) -lt $(( 300000 / speed + 1000 )) ]; do sleep 0.2; done
click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 100); do
  compgen -G "$e2e_work/*.txt" >/dev/null && break
  sleep 0.1
done
files=("$e2e_work"/*.txt)
[ -f "${files[0]}" ] || fail "no protocol file beside the executable"
results=$("$here/check_protocol.sh" "${files[0]}" 5 300000) || fail "protocol check"
echo "$results"
expect() { # racer laps place
  grep -qx "$1 $2 $3 0" <<<"$results" || fail "racer $1 must have $2 laps and place $3"
}
expect 2 3 1
expect 1 2 2
expect 3 1 3
expect 4 0 4
expect 5 0 4

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e corrections: passed"
