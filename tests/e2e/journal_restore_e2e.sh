#!/usr/bin/env bash
# The restore of a race from its journal with the real program under Xvfb, on sped-up clocks, in
# the moments a kill hurt most: killed while the overwrite question of the confirmation is open
# (the next start writes the protocol from the journal); crossings pressed while the restore
# question is open (they count after Enter, each a lap of its own); killed again right after a
# restore that came back finished (the second restore keeps the race time on the wall clock).
# Usage: journal_restore_e2e.sh ECOBOARD JOURNAL_PROTOCOL
set -euo pipefail
exe=$(readlink -f "$1")
tool=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
cp "$exe" "$e2e_work/ecoboard"
# What the program remembers goes into the test's own settings.
export XDG_CONFIG_HOME="$e2e_work/config"
start_xvfb

prog=""
start_program() {
  "${fast_clock_cmd[@]}" "$e2e_work/ecoboard" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  sleep 0.5
}
kill_program() {
  kill -KILL "$prog"
  wait "$prog" 2>/dev/null || true
}
# Answers the question box that is open, or opens within $1 seconds, with Enter.
answer_with_enter() {
  local box
  box=$(wait_window "$message_box" "${1:-20}") || fail "no question was asked"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  sleep 0.3
  xdotool key Return
  # Another question may follow at once under the same title: this one must go.
  for _ in $(seq 100); do
    xdotool search --onlyvisible --name "$message_box" 2>/dev/null | grep -qx "$box" || break
    sleep 0.1
  done
  xdotool search --onlyvisible --name "$message_box" 2>/dev/null | grep -qx "$box" &&
    fail "the question did not close on Enter"
  sleep 0.3
}
journal_of() {  # heat token -> the race's journal
  compgen -G "$e2e_work/Eco-hydro $1 Final *.journal" | head -n 1
}
laps_of() {  # journal racer -> laps
  "$tool" --laps "$1" | awk -v k="$2" '$1 == k' | wc -l
}
wait_record() {  # journal pattern seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
racer_row() {  # protocol racer -> "laps place seconds_ms"
  "$here/check_protocol.sh" "$1" 5 300000 | awk -v k="$2" '$1 == k { print $2, $3, $4 }'
}

# --- Killed while the overwrite question of the confirmation is open -------------------------
fast_clock 60                                  # five minutes of race in five seconds
start_program
arm_hydro_race "$board" 7 2 0                 # five boats, shortest lap 2 s, heat 1
click_at "$board" 490 264                      # "СТАРТ!"
for _ in 1 2 3; do xdotool key F1 F2; sleep 0.5; done
journal=$(journal_of Race1)
[ -n "$journal" ] || fail "no journal beside the executable"
protocol=${journal%.journal}.txt
echo "an earlier file of the race's name" >"$protocol"
wait_record "$journal" '^finish ' 30 || fail "the race did not finish by time"
sleep 1                                        # the button takes clicks a moment after it changed
click_at "$board" 454 236                      # "Подтвердить": asks before the overwrite
wait_window "$message_box" >/dev/null || fail "no overwrite question"
wait_record "$journal" '^confirm ' 5 || fail "the confirmation was not journalled"
kill_program
grep -q '^protocol ' "$journal" && fail "a protocol record before the protocol was written"

start_program
answer_with_enter                              # "Записать протокол...?"
answer_with_enter 5                            # "File ... already exists. Overwrite?"
wait_record "$journal" '^protocol ' 10 || fail "the protocol written from the journal was not journalled"
row=$(racer_row "$protocol" 1)
[ "${row%% *}" -eq 3 ] || fail "racer 1 in the protocol written after the kill: $row"
"$tool" "$journal" "$e2e_work/from-journal.txt" || fail "no protocol from the journal"
cmp "$protocol" "$e2e_work/from-journal.txt" || fail "the protocol differs from the journal's"
[ -f "${journal%.journal}.html" ] && [ -f "${journal%.journal}.csv" ] || fail "no results page or table"
kill_program

echo "killed during the overwrite question: passed"

# --- Crossings pressed while the restore question is open ------------------------------------
fast_clock 20
start_program
arm_hydro_race "$board" 7 2 1                 # heat 2
click_at "$board" 490 264                      # "СТАРТ!"
for _ in 1 2; do xdotool key F1; sleep 0.5; done
journal2=$(journal_of Race2)
wait_record "$journal2" '^lap [0-9]* [0-9]* [0-9]* 1 2 ' 5 || fail "the second lap was not journalled"
kill_program

start_program
box=$(wait_window "$message_box") || fail "no question offered the unfinished race"
for _ in 1 2 3; do xdotool key F1; sleep 0.5; done   # 10 s of race time apart
answer_with_enter 1
for _ in $(seq 50); do [ "$(laps_of "$journal2" 1)" -ge 5 ] && break; sleep 0.1; done
[ "$(laps_of "$journal2" 1)" -eq 5 ] || fail "racer 1: $(laps_of "$journal2" 1) laps, not 2 + 3"
# Three laps of about 10 s each, not one long lap.
"$tool" --laps "$journal2" | awk '$1 == 1 && $2 >= 4 { if ($3 < 6000 || $3 > 14000) bad = 1 }
  END { exit bad }' || fail "the crossings made during the question merged: $("$tool" --laps "$journal2")"
kill_program
mv "$journal2" "$e2e_work/race2.kept"          # not offered to the next case

echo "crossings during the restore question: passed"

# --- Killed again right after a restore that came back finished ------------------------------
speed=60
origin=$(now_ms)
steady_fast_clock $speed "$origin"
start_program
arm_hydro_race "$board" 7 2 2                 # heat 3
click_at "$board" 490 264                      # "СТАРТ!"
started=$(now_ms)
sleep 0.5; xdotool key F1                      # 30 s into the race
journal3=$(journal_of Race3)
wait_record "$journal3" '^lap ' 5 || fail "no lap in the third race"
kill_program
sleep 6                                        # 6 min down: the race's time ran out meanwhile

steady_fast_clock $speed "$origin"
start_program
answer_with_enter
wait_record "$journal3" '^finish ' 5 || fail "the restore did not finish the race"
kill_program
sleep 1

steady_fast_clock $speed "$origin"
start_program
answer_with_enter
closed=$(now_ms)
xdotool key F1                                 # boat 1's closing crossing
wait_record "$journal3" '^close ' 5 || fail "boat 1 did not close after the second restore"
sleep 1
click_at "$board" 454 236                      # "Подтвердить"
wait_record "$journal3" '^protocol ' 10 || fail "the third race was not confirmed"
# Its seconds after the finish, from the journal's close record (the protocol shows 99 at most).
after_finish=$(awk '$1 == "close" && $5 == 1 { print $(NF - 1) }' "$journal3")
expected=$(( (closed - started) * speed - 300000 ))
echo "boat 1 closed ${after_finish} ms after the finish; the wall clock says about ${expected} ms"
[ $((after_finish - expected)) -lt 30000 ] && [ $((expected - after_finish)) -lt 30000 ] ||
  fail "the second restore moved the race clock: ${after_finish} ms instead of about ${expected} ms"
kill_program
echo "e2e journal restore: passed"
