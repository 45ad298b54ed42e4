#!/usr/bin/env bash
# Screenshots of the real program under Xvfb, to look at: the scoreboard at its creation size and
# at double size, the finish label shown, and both dialogs. Writes PNG files into OUT_DIR.
# Usage: screenshots.sh PATH_TO_ecoboard OUT_DIR
set -euo pipefail
exe=$(readlink -f "$1")
out=$(mkdir -p "$2" && cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
shot() { sleep 0.5; import -window "$1" "$out/$2.png"; echo "$out/$2.png"; }

# Sixty times faster: the five minutes of "Гидро, 5 мин" pass in five seconds.
env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x60" "$e2e_work/ecoboard" &
program=$!
e2e_pids+=("$program")
board=$(wait_window "Табло") || fail "scoreboard did not appear"
shot "$board" board-creation-size

click_at "$board" 432 293                      # "?"
about=$(wait_window "О программе") || fail "about dialog did not appear"
shot "$about" about-dialog
click_at "$about" 179 296                      # "Закрыть"

click_at "$board" 454 236                      # "Старт"
dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
shot "$dialog" parameters-dialog
click_at "$dialog" 230 90
xdotool key Down Down Down                     # "Гидро, 5 мин"
click_at "$dialog" 100 176                     # "Начать гонку"
wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"
click_at "$board" 490 264                      # "СТАРТ!"
# Some laps for eight boats, about nine race seconds apart, then the board mid-race (board-race is
# the picture in the README).
for round in 1 2 3 4 5 6 7; do
  for k in 3 1 5 2 8 4 7 6; do
    [ "$round" -eq 7 ] && [ "$k" -gt 4 ] && continue
    xdotool key "F$k"; sleep 0.02
  done
  sleep 0.15
done
shot "$board" board-race
sleep 5                                        # past the finish
shot "$board" board-finished

# Twice the creation size: outer 1174 x 698, the client without the 8 x 34 frame.
xdotool windowmove "$board" 0 0
xdotool windowsize "$board" 1166 664
shot "$board" board-double-size

# Ends the program the operator's way before its display goes away: confirm, then "Выход"
# (the buttons keep their distances to the lower right corner).
click_at "$board" 1041 585                     # "Подтвердить"
click_at "$board" 1127 642                     # "Выход"
for _ in $(seq 50); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
kill -0 "$program" 2>/dev/null && fail "the program did not end on its exit button"
wait "$program" || fail "the program ended with status $?"
