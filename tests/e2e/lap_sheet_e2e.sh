#!/usr/bin/env bash
# Every crossing mended in the real program under Xvfb, on a clock sped up twenty times: a double
# press buried under a later crossing is removed through boat 1's lap sheet (Delete on its row),
# a move to the wrong boat through the racer menu is undone with Ctrl+Z on the board, the program
# is killed, and after the restore the crossing of boat 2 counted on paper meanwhile is added
# through "Добавить пропущенный круг…", and boat 3's two typed at once as one correction. The protocol holds the mended laps and equals the
# protocol computed from the journal alone, which holds every correction and the undo.
# Usage: lap_sheet_e2e.sh ECOBOARD JOURNAL_PROTOCOL
set -euo pipefail
exe=$(readlink -f "$1")
tool=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"
speed=20
fast_clock "$speed"

prog=""
start_program() {
  "${fast_clock_cmd[@]}" "$e2e_work/ecoboard" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  sleep 0.5
}
taps() {  # presses the keys $2.. every half second (10 s of race time), $1 times
  local n=$1; shift
  for _ in $(seq "$n"); do xdotool key "$@"; sleep 0.5; done
}
wait_record() {  # journal pattern seconds
  for _ in $(seq $(($3 * 10))); do
    grep -qE "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
program_windows() { xdotool search --onlyvisible --class ecoboard 2>/dev/null | wc -l; }
# Opens the racer menu of panel $1 (1 or 2, the top row) and waits for it.
racer_menu() {
  local before x
  before=$(program_windows)
  x=$((50 + ($1 - 1) * 130))
  xdotool windowfocus --sync "$board" 2>/dev/null || true
  xdotool mousemove --window "$board" "$x" 45 click 3
  for _ in $(seq 50); do
    [ "$(program_windows)" -gt "$before" ] && { sleep 0.2; return 0; }
    sleep 0.1
  done
  fail "no menu opened on panel $1"
}

start_program
arm_hydro_race "$board" 7 2                    # five boats, shortest lap 2 s
click_at "$board" 490 264                      # "СТАРТ!"
journal=$(compgen -G "$e2e_work/*.journal" | head -n 1)
[ -n "$journal" ] || fail "no journal beside the executable"

sleep 0.5; xdotool key F1 F2
sleep 0.3; xdotool key F1                      # a double press of boat 1
sleep 0.5; xdotool key F1                      # boat 1 crosses again: the double press is buried
sleep 0.3; xdotool key F3
sleep 0.5
wait_record "$journal" '^lap [0-9]+ [0-9]+ [0-9]+ 3 1 ' 5 || fail "boat 3's crossing was not counted"

# Boat 1's lap sheet: the menu's items below its own three, the disabled ones passed over.
racer_menu 1
xdotool key Down Down Down Return              # remove, move, "Круги гонщика 1…"
sheet=$(wait_window "Круги гонщика 1") || fail "boat 1's lap sheet did not open"
xdotool windowfocus --sync "$sheet" 2>/dev/null || true
sleep 0.3
xdotool key ctrl+Home Down Delete              # the second crossing, the double press
wait_record "$journal" '^correction [0-9]+ [0-9]+ [0-9]+ remove_at 1 0 2 ' 5 || fail "the double press was not removed"
xdotool key Escape                             # the sheet closes, uncovering the panels
wait_window_gone "Круги гонщика 1" || fail "Escape did not close the sheet"

# The wrong move: boat 1's last crossing given to boat 3, then Ctrl+Z on the board.
racer_menu 1
xdotool key Down Down Right                    # "Передать последний круг гонщику"
sleep 0.3
xdotool key Down Return                        # "Гонщик 3"
wait_record "$journal" '^correction [0-9]+ [0-9]+ [0-9]+ move_last 1 3 ' 5 || fail "the move was not made"
sleep 0.4
xdotool windowfocus --sync "$board" 2>/dev/null || true
sleep 0.2
xdotool key ctrl+z
wait_record "$journal" '^correction [0-9]+ [0-9]+ [0-9]+ undo 1 3 0 ' 5 || fail "Ctrl+Z did not undo the move"

taps 2 F1 F2 F3
sleep 0.5
kill -KILL "$prog"
wait "$prog" 2>/dev/null || true

# Boat 2 crossed while the program was down: the official noted it 8 s after its last crossing.
start_moment=$(awk '$1 == "start" { m = $5 } END { print m }' "$journal")
last2=$(awk '$1 == "lap" && $5 == 2 { m = $7 } END { print m }' "$journal")
lost=$(( (last2 - start_moment + 86400000) % 86400000 + 8000 ))
typed=$(printf '%02d:%02d,%02d' $((lost / 60000)) $((lost / 1000 % 60)) $((lost / 10 % 100)))
echo "boat 2's lost crossing at $typed"
# Boat 3 crossed twice while the program was down, 3 s and 6 s after its last crossing: both
# typed at once, they go in as one correction, the second joined to the first.
last3=$(awk '$1 == "lap" && $5 == 3 { m = $7 } END { print m }' "$journal")
race_time() { printf '%02d:%02d,%02d' $(($1 / 60000)) $(($1 / 1000 % 60)) $(($1 / 10 % 100)); }
after3=$(( (last3 - start_moment + 86400000) % 86400000 ))
typed3="$(race_time $((after3 + 3000))); $(race_time $((after3 + 6000)))"
echo "boat 3's lost crossings at $typed3"

start_program
box=$(wait_window "$message_box") || fail "no question offered the unfinished race"
xdotool windowfocus --sync "$box" 2>/dev/null || true
sleep 0.3
xdotool key Return
wait_window_gone "$message_box" || fail "the question did not close on Enter"
sleep 1.2                                      # the race clock passes the lost crossing's time

racer_menu 2
xdotool key Down Down Down Down Return         # remove, move, sheet, "Добавить пропущенный круг…"
wait_window "Круги гонщика 2" >/dev/null || fail "boat 2's sheet did not open for the add"
sleep 0.4
xdotool type "$typed"
xdotool key Return
wait_record "$journal" '^correction [0-9]+ [0-9]+ [0-9]+ add_at 2 0 0 ' 5 || fail "the lost crossing was not added"
xdotool key Escape
wait_window_gone "Круги гонщика 2" || fail "Escape did not close the sheet"

racer_menu 3
xdotool key Down Down Down Down Return         # "Добавить пропущенный круг…"
wait_window "Круги гонщика 3" >/dev/null || fail "boat 3's sheet did not open for the add"
sleep 0.4
xdotool type "$typed3"
xdotool key Return
wait_record "$journal" '^correction [0-9]+ [0-9]+ [0-9]+ add_at 3 0 1 ' 5 ||
  fail "boat 3's two crossings were not added together"
[ "$(grep -cE '^correction [0-9]+ [0-9]+ [0-9]+ add_at 3 0 0 ' "$journal")" -eq 1 ] ||
  fail "boat 3's first crossing is not the group's first"
xdotool key Escape
wait_window_gone "Круги гонщика 3" || fail "Escape did not close boat 3's sheet"

xdotool windowfocus --sync "$board" 2>/dev/null || true
taps 2 F1 F2 F3
wait_record "$journal" '^finish ' 40 || fail "the restored race did not finish by time"
sleep 0.3
xdotool windowfocus --sync "$board" 2>/dev/null || true
click_at "$board" 454 236                      # "Подтвердить"
wait_record "$journal" '^protocol ' 10 || fail "the confirmation was not journalled"
protocol=${journal%.journal}.txt
[ -f "$protocol" ] || fail "no protocol beside the journal"
results=$("$here/check_protocol.sh" "$protocol" 5 300000) || fail "protocol check"
echo "$results"
expect() { # racer laps place
  grep -qx "$1 $2 $3 0" <<<"$results" || fail "racer $1 must have $2 laps and place $3"
}
expect 3 7 1
expect 1 6 2
expect 2 6 2
expect 4 0 3
expect 5 0 3
"$tool" "$journal" "$e2e_work/from-journal.txt" || fail "no protocol from the journal"
cmp "$protocol" "$e2e_work/from-journal.txt" || fail "the protocol differs from the journal's"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e lap sheet: passed"
