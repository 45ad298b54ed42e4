#!/usr/bin/env bash
# Two copies of the real program on one protocols folder, under Xvfb, on a clock sped up five
# times. Copy 1 runs a race with keys; copy 2 starts on the same folder, says who holds it
# (process and folder), and leaves with status 0 on Escape, or opens read-only on Enter: no race
# is offered, "Старт" is refused, and nothing in the folder changes. Copy 1's journal keeps its
# name and its race ends with a correct protocol. Then copy 1 is killed with SIGKILL in a second
# race; the next start takes over the stale lock and offers that race, which goes on.
# Usage: folder_lock_e2e.sh ECOBOARD JOURNAL_PROTOCOL
set -euo pipefail
exe=$(readlink -f "$1")
tool=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"
fast_clock 5
lock_file=$e2e_work/.ecoboard.lock

# Starts a copy: its pid in $copy, its standard error in $e2e_work/copy-$1.err.
start_copy() {
  "${fast_clock_cmd[@]}" "$e2e_work/ecoboard" 2>"$e2e_work/copy-$1.err" &
  copy=$!
  e2e_pids+=($copy)
}
lock_pid() { head -n 1 "$lock_file" 2>/dev/null || true; }
# Every file of the folder (hidden ones too) with its digest, the copies' own logs left out.
folder_state() {
  (cd "$e2e_work" && find . -maxdepth 1 -type f ! -name 'copy-*.err' ! -name 'state-*' -print0 |
    sort -z | xargs -0 sha256sum)
}
# Answers the box on the screen with key $1.
answer_box() {
  local box
  box=$(wait_window "$message_box") || fail "no message box appeared"
  xdotool windowfocus --sync "$box" 2>/dev/null || true
  sleep 0.3
  xdotool key "$1"
  wait_window_gone "$message_box" || fail "the box did not close on $1"
}
# Presses the keys $2.. every second (5 s of race time), $1 times, on the board $board.
taps() {
  local n=$1; shift
  xdotool mousemove --window "$board" 300 150
  xdotool windowfocus --sync "$board" 2>/dev/null || true
  for _ in $(seq "$n"); do xdotool key "$@"; sleep 1; done
}
wait_record() {  # journal pattern seconds
  for _ in $(seq $(($3 * 10))); do
    grep -q "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}
laps_of() {  # journal racer -> laps
  "$tool" --laps "$1" | awk -v k="$2" '$1 == k' | wc -l
}
journal_of() {  # heat token -> the race's journal (the dialog keeps its last class)
  compgen -G "$e2e_work/Eco-* $1 Final *.journal" | head -n 1
}

# --- Copy 1 holds the folder and runs a race ---------------------------------------------------
start_copy 1
first=$copy
board=$(wait_window "^Табло") || fail "copy 1's board did not appear"
sleep 0.5
[ "$(lock_pid)" = "$first" ] || fail "copy 1 does not hold the folder's lock: $(lock_pid)"
arm_hydro_race "$board" 7 2 0                  # five boats, shortest lap 2 s, heat 1
click_at "$board" 490 264                      # "СТАРТ!"
sleep 0.6                                      # past the shortest lap from the start
taps 4 F1 F2
journal=$(journal_of Race1)
[ -n "$journal" ] || fail "no journal for copy 1's race"
board1=$board

# --- Copy 2 on the same folder: Escape leaves without touching anything ------------------------
folder_state >"$e2e_work/state-before"
start_copy 2
answer_box Escape
end=$(wait_end_ms "$copy" 10000) || fail "copy 2 did not end after Escape"
echo "copy 2 ended $end ms after Escape"
status=0; wait "$copy" || status=$?
[ "$status" -eq 0 ] || fail "copy 2 ended with status $status"
said=$(cat "$e2e_work/copy-2.err")
grep -qF "Папка протоколов уже открыта другой копией программы (процесс $first)" <<<"$said" ||
  fail "copy 2 did not name the holder: $said"
grep -qF "$e2e_work" <<<"$said" || fail "copy 2 did not name the folder: $said"

# --- Copy 2 again: Enter opens it read-only ----------------------------------------------------
start_copy 3
answer_box Return
board2=$(wait_window "^Табло.*только просмотр") || fail "no read-only board"
sleep 0.5
if wait_window "$message_box" 2 >/dev/null; then fail "the read-only copy offered a race"; fi
click_at "$board2" 454 236                     # "Старт"
answer_box Return                              # the refusal
if wait_window "Параметры гонки" 1 >/dev/null; then fail "the read-only copy opened the parameters"; fi
click_at "$board2" 540 293                     # "Выход"
end=$(wait_end_ms "$copy" 10000) || fail "the read-only copy did not end after Exit"
status=0; wait "$copy" || status=$?
[ "$status" -eq 0 ] || fail "the read-only copy ended with status $status"
# Copy 1 went on writing meanwhile: only its journal may have grown.
folder_state | grep -vF "$(basename "$journal")" >"$e2e_work/state-after"
grep -vF "$(basename "$journal")" "$e2e_work/state-before" | diff - "$e2e_work/state-after" ||
  fail "the second copy changed the folder"
[ -f "$journal" ] || fail "copy 1's journal was renamed"
[ "$(lock_pid)" = "$first" ] || fail "the lock no longer names copy 1"

# --- Copy 1's race goes on to a correct protocol -----------------------------------------------
board=$board1
taps 6 F1 F2
wait_record "$journal" '^finish ' 60 || fail "copy 1's race did not finish by time"
sleep 0.3
xdotool key F1; sleep 0.3                      # closes boat 1
xdotool key F2; sleep 0.5                      # closes boat 2
click_at "$board" 454 236                      # "Подтвердить"
wait_record "$journal" '^protocol ' 10 || fail "copy 1's confirmation was not journalled"
protocol=${journal%.journal}.txt
results=$("$here/check_protocol.sh" "$protocol" 5 300000) || fail "protocol check"
echo "$results"
while read -r n laps place secs; do
  case $n in
    1|2) [ "$laps" -eq 11 ] && [ "$secs" -gt 0 ] || fail "racer $n: $laps laps, $secs ms after the finish" ;;
    3|4|5) [ "$laps" -eq 0 ] || fail "racer $n never crossed: $laps laps" ;;
  esac
done <<<"$results"
"$tool" "$journal" "$e2e_work/from-journal.txt" || fail "no protocol from the journal"
cmp "$protocol" "$e2e_work/from-journal.txt" || fail "the protocol differs from the journal's"
compgen -G "$e2e_work/*.journal.*" >/dev/null && fail "a journal was set aside: $(ls "$e2e_work")"

# --- Copy 1 killed in a second race: the next start takes over and restores it ------------------
arm_hydro_race "$board" 0 2 1                  # heat 2, whatever class the dialog kept
click_at "$board" 490 264                      # "СТАРТ!"
sleep 0.6                                      # past the shortest lap from the start
taps 3 F1
journal2=$(journal_of Race2)
[ -n "$journal2" ] || fail "no journal for the second race"
# A lap reaches the journal once the flush before it is done, which a busy disk can hold up:
# killed, the copy keeps what its journal holds.
for _ in $(seq 100); do [ "$(laps_of "$journal2" 1)" -ge 3 ] && break; sleep 0.1; done
kill -KILL "$first"
wait "$first" 2>/dev/null || true
[ "$(lock_pid)" = "$first" ] || fail "the killed copy's lock file is not left behind"
[ "$(laps_of "$journal2" 1)" -eq 3 ] || fail "racer 1's laps before the kill"

start_copy 4
answer_box Return                              # "Восстановить её?"
board=$(wait_window "^Табло") || fail "the restoring copy's board did not appear"
sleep 0.5
grep -q "уже открыта" "$e2e_work/copy-4.err" && fail "the stale lock was taken for a live one"
[ "$(lock_pid)" = "$copy" ] || fail "the new start did not take the stale lock over: $(lock_pid)"
compgen -G "$journal2.restored*" >/dev/null || fail "the race was not restored from its journal"
taps 2 F1
for _ in $(seq 50); do [ "$(laps_of "$journal2" 1)" -eq 5 ] && break; sleep 0.1; done
[ "$(laps_of "$journal2" 1)" -eq 5 ] || fail "the restored race did not go on: $(laps_of "$journal2" 1) laps"
echo "e2e folder lock: passed"
