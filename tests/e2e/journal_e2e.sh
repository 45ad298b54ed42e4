#!/usr/bin/env bash
# The race journal with the real program under Xvfb, on a clock sped up twenty times: the program
# is killed with SIGKILL while a race runs, after its finish with some boats closed, and while a
# race is stopped; each time it is started again and the race restored through the real question
# box (Enter answers Yes). Both races are finished and confirmed; each protocol holds every lap
# counted before a kill and after it, and equals the protocol computed from the journal alone.
# Usage: journal_e2e.sh ECOBOARD JOURNAL_PROTOCOL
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
kill_program() {
  kill -KILL "$prog"
  wait "$prog" 2>/dev/null || true
}
# Answers the question that offers the race with Enter.
restore_with_enter() {
  local box
  box=$(wait_window "$message_box") || fail "no question offered the unfinished race"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  sleep 0.3
  xdotool key Return
  wait_window_gone "$message_box" || fail "the question did not close on Enter"
  sleep 0.5
}
# Presses the keys $2.. every half second (10 s of race time), $1 times.
taps() {
  local n=$1; shift
  for _ in $(seq "$n"); do xdotool key "$@"; sleep 0.5; done
}
journal_of() {  # heat token -> the race's journal
  compgen -G "$e2e_work/Eco-hydro $1 Final *.journal" | head -n 1
}
laps_of() {  # journal racer -> laps
  "$tool" --laps "$1" | awk -v k="$2" '$1 == k' | wc -l
}
# Runs the command every tenth of a second until it succeeds, for at most the seconds given.
poll_for() {  # seconds command...
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
holds_count() {  # journal pattern count
  local n
  n=$(grep -c "$2" "$1" 2>/dev/null || true)
  [ "${n:-0}" -ge "$3" ]
}
holds_laps() { [ "$(laps_of "$1" "$2")" -ge "$3" ]; }  # journal racer laps
wait_record() { poll_for "$3" holds_count "$1" "$2" 1; }  # journal pattern seconds
# A lap is posted to the journal before its panel shows it, but written only once the flush
# before it is done, and on a busy disk that can take a second: a kill half a second after the
# keys can lose laps the board has shown. What a kill must keep is what the journal holds, so
# each copy is taken once the journal holds every lap pressed; the checks then read the copy.
wait_laps() { poll_for "$4" holds_laps "$1" "$2" "$3"; }  # journal racer laps seconds
wait_count() { poll_for "$4" holds_count "$1" "$2" "$3"; }  # journal pattern count seconds
# Every lap the snapshot holds is in the final journal, with the same time.
holds_every_lap() {  # snapshot final
  "$tool" --laps "$1" >"$e2e_work/before" || fail "the journal at the kill does not read"
  "$tool" --laps "$2" >"$e2e_work/after" || fail "the final journal does not read"
  [ -s "$e2e_work/before" ] || fail "no laps in the journal at the kill"
  local missing
  missing=$(grep -vxF -f "$e2e_work/after" "$e2e_work/before" || true)
  [ -z "$missing" ] || fail "laps lost after a kill: $missing"
}
protocol_matches_journal() {  # protocol journal
  "$tool" "$2" "$e2e_work/from-journal.txt" || fail "no protocol from the journal"
  cmp "$1" "$e2e_work/from-journal.txt" || fail "the protocol differs from the journal's"
}
exit_program() {
  click_at "$board" 540 293                    # "Выход"
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
  wait "$prog" || fail "the program ended with status $?"
}

# --- Race 1: killed while running, then after the finish -------------------------------------
start_program
arm_hydro_race "$board" 7 2 0                 # five boats, shortest lap 2 s, heat 1
click_at "$board" 490 264                      # "СТАРТ!"
taps 6 F1 F2 F3
journal=$(journal_of Race1)
[ -n "$journal" ] || fail "no journal beside the executable"
for k in 1 2 3; do wait_laps "$journal" $k 6 10 || break; done
cp "$journal" "$e2e_work/at-kill-1"
kill_program
for k in 1 2 3; do
  [ "$(laps_of "$e2e_work/at-kill-1" $k)" -eq 6 ] || fail "racer $k: not every lap was journalled"
done

start_program
restore_with_enter
taps 4 F1 F2 F3
wait_record "$journal" '^finish ' 30 || fail "the restored race did not finish by time"
sleep 0.3
xdotool key F1; sleep 0.3                      # closes boat 1
xdotool key F2; sleep 0.5                      # closes boat 2
wait_count "$journal" '^close ' 2 10 || true
cp "$journal" "$e2e_work/at-kill-2"
kill_program
[ "$(grep -c '^close ' "$e2e_work/at-kill-2")" -eq 2 ] || fail "the closing crossings were not journalled"

start_program
restore_with_enter
xdotool key F1; sleep 0.3                      # closed before the kill: ignored
xdotool key F3; sleep 0.5                      # closes boat 3
click_at "$board" 454 236                      # "Подтвердить"
wait_record "$journal" '^protocol ' 10 || fail "the confirmation was not journalled"
protocol=${journal%.journal}.txt
[ -f "$protocol" ] || fail "no protocol beside the journal"
results=$("$here/check_protocol.sh" "$protocol" 5 300000) || fail "protocol check"
echo "$results"
while read -r n laps place secs; do
  case $n in
    1|2|3) [ "$laps" -eq 11 ] && [ "$secs" -gt 0 ] || fail "racer $n: $laps laps, $secs ms after the finish" ;;
    4|5) [ "$laps" -eq 0 ] || fail "racer $n never crossed: $laps laps" ;;
  esac
done <<<"$results"
holds_every_lap "$e2e_work/at-kill-1" "$journal"
holds_every_lap "$e2e_work/at-kill-2" "$journal"
protocol_matches_journal "$protocol" "$journal"
[ "$(ls "$e2e_work"/*.journal.restored* | wc -l)" -eq 2 ] || fail "the journals set aside at each restore"
exit_program

# --- Race 2: killed while stopped -------------------------------------------------------------
start_program
if wait_window "$message_box" 2 >/dev/null; then fail "a confirmed race was offered"; fi
arm_hydro_race "$board" 7 2 1                 # the same in heat 2
click_at "$board" 490 264                      # "СТАРТ!"
taps 4 F1 F2
click_at "$board" 454 236                      # "СТОП"
xdotool key F1; sleep 0.5                      # closes boat 1
journal2=$(journal_of Race2)
[ -n "$journal2" ] || fail "no journal for the second race"
wait_laps "$journal2" 1 5 10 || true
cp "$journal2" "$e2e_work/at-kill-3"
kill_program
[ "$(laps_of "$e2e_work/at-kill-3" 1)" -eq 5 ] || fail "racer 1: laps before the stop and its closing crossing"

start_program
restore_with_enter
xdotool key F1; sleep 0.3                      # closed before the kill: ignored
xdotool key F2; sleep 0.5                      # closes boat 2 in the restored stopped race
wait_record "$journal2" '^close [0-9]* [0-9]* [0-9]* 2 ' 5 || fail "the restored stopped race did not close boat 2"
[ "$(grep -c '^close ' "$journal2")" -eq 2 ] || fail "boat 1 was not kept closed"
holds_every_lap "$e2e_work/at-kill-3" "$journal2"
click_at "$board" 454 236                      # "Рестарт"
taps 3 F1 F2
wait_record "$journal2" '^finish ' 30 || fail "the restarted race did not finish by time"
sleep 0.3
xdotool key F2; sleep 0.5                      # closes boat 2
click_at "$board" 454 236                      # "Подтвердить"
wait_record "$journal2" '^protocol ' 10 || fail "the second confirmation was not journalled"
protocol2=${journal2%.journal}.txt
results=$("$here/check_protocol.sh" "$protocol2" 5 300000) || fail "second protocol check"
echo "$results"
while read -r n laps place secs; do
  case $n in
    1) [ "$laps" -eq 3 ] && [ "$secs" -eq 0 ] || fail "racer 1 after the restart: $laps laps, $secs ms" ;;
    2) [ "$laps" -eq 4 ] && [ "$secs" -gt 0 ] || fail "racer 2 after the restart: $laps laps, $secs ms" ;;
  esac
done <<<"$results"
protocol_matches_journal "$protocol2" "$journal2"
exit_program
echo "e2e journal: passed"
