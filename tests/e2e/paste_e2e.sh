#!/usr/bin/env bash
# Pastes from an empty clipboard into every text field of the real program under Xvfb: the about
# dialog's text and the parameters dialog's shortest-lap field and four lists, each with a middle
# click (the X11 selection, which nobody owns on a fresh server), Ctrl+V and Shift+Insert. The
# program must stay up, its dialogs open, and end normally at Exit.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"

"$e2e_work/ecoboard" >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5

alive() { kill -0 "$prog" 2>/dev/null || { cat "$e2e_work/stderr" >&2; fail "the program ended: $*"; }; }

# Every paste gesture on the field at x y of window id; $3 names the field for the report.
paste_everything() {
  local window=$1 x=$2 y=$3 field=$4
  click_at "$window" "$x" "$y"
  xdotool mousemove --window "$window" "$x" "$y" click 2
  sleep 0.3
  alive "middle click on $field"
  xdotool key ctrl+v
  sleep 0.3
  alive "Ctrl+V in $field"
  xdotool key shift+Insert
  sleep 0.3
  alive "Shift+Insert in $field"
  echo "$field: survived three pastes of nothing"
}

click_at "$board" 432 293                      # "?"
about=$(wait_window "О программе") || fail "about dialog did not appear"
paste_everything "$about" 150 180 "about text"
wait_window "О программе" 2 >/dev/null || fail "the about dialog is gone"
click_at "$about" 179 296                      # "Закрыть"
wait_window_gone "О программе" || fail "about dialog did not close"

click_at "$board" 454 236                      # "Старт"
dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
paste_everything "$dialog" 170 138 "shortest lap"
paste_everything "$dialog" 60 42 "group list"
paste_everything "$dialog" 230 42 "count list"
paste_everything "$dialog" 60 90 "heat list"
paste_everything "$dialog" 230 90 "class list"
wait_window "Параметры гонки" 2 >/dev/null || fail "the parameters dialog is gone"
click_at "$dialog" 250 175                     # "Отмена"
wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e paste: passed"
