#!/usr/bin/env bash
# The race day switched on later in a running program, its module loaded then and not at start:
# a program started in a folder without a race day's store and without --entries maps neither the
# module nor SQLite; a race run and confirmed there is put on the day's sheet all the same (the
# race day comes on at the confirmation). Started again there, Ctrl+U during the next race opens
# the entries window, "Итоги дня…" from the board's menu the standings, the keys meanwhile
# counted as ever, and the second race's confirmation puts both on the sheet. The judges' set-up
# kept by one run (the race day switched on to keep it) is served by the next.
# Usage: race_day_later_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"

# Five minutes of race time in 15 s: room for the windows opened during the second race.
speed=20
d=17-05-2026
sheet_page="$e2e_work/Итоги Eco-hydro $d.html"
final_table="$e2e_work/Итоги Eco-hydro Final $d.csv"

start_program() {
  env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=@2026-05-17 10:00:00 x$speed" "$e2e_work/ecoboard" \
    2>>"$e2e_work/stderr" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  sleep 0.5
}
mapped() { grep -q "$1" "/proc/$prog/maps"; }
program_windows() { xdotool search --onlyvisible --class ecoboard 2>/dev/null | wc -l; }
exit_program() {
  for w in $(xdotool search --onlyvisible --name '^(Итоги дня|Участники)$' 2>/dev/null); do
    xdotool windowunmap "$w" || true
  done
  click_at "$board" 540 293                    # "Выход"
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
  wait "$prog" || fail "the program ended with status $?"
}
# Laps in the journal of heat $1.
journal_laps() {
  local journal
  journal=$(compgen -G "$e2e_work/Eco-hydro Race$1 Final $d *.journal" | head -n 1) || { echo 0; return; }
  grep -c '^lap ' "$journal" || true
}
# Taps boats 1..3, boat k ${k} times over $1's rounds, each round counted before the next.
tap_rounds() {
  local heat=$1 from=$2 to=$3 round keys counted
  shift 3
  local laps=(0 "$@")
  for round in $(seq "$from" "$to"); do
    keys=""
    counted=$(journal_laps "$heat")
    for k in 1 2 3; do [ "${laps[$k]}" -ge "$round" ] && keys="$keys F$k" && counted=$((counted + 1)); done
    [ -n "$keys" ] && xdotool key $keys
    for _ in $(seq 200); do [ "$(journal_laps "$heat")" -ge "$counted" ] && break; sleep 0.01; done
    [ "$(journal_laps "$heat")" -ge "$counted" ] || fail "heat $heat, round $round: keys not counted"
    sleep 0.05
  done
}
finish_and_confirm() {
  local heat=$1
  for _ in $(seq 600); do
    grep -qs '^finish ' "$e2e_work/Eco-hydro Race$heat Final $d "*.journal && break
    sleep 0.05
  done
  grep -qs '^finish ' "$e2e_work/Eco-hydro Race$heat Final $d "*.journal || fail "heat $heat did not finish"
  # A click right after the caption became "Подтвердить" is taken for a double click and dropped.
  sleep 0.5
  click_at "$board" 454 236                    # "Подтвердить"
  for _ in $(seq 100); do
    compgen -G "$e2e_work/Eco-hydro Race$heat Final $d *.txt" >/dev/null && return 0
    sleep 0.1
  done
  fail "no protocol of heat $heat"
}
# The final's table: "boat laps-of-heat-1 [laps-of-heat-2]" of boats 1..3 (after the boat's
# group every column is a number).
heat_laps() {
  tail -c +4 "$final_table" | tr -d '\r' | tail -n +2 | sed -E 's/^.*,Финал,//' |
    awk -F, -v heats="$1" '$1 <= 3 { print $1, $2 (heats == 2 ? " " $4 : "") }' | sort -n
}

# --- Off at start, on at the confirmation ------------------------------------------------------
start_program
mapped ecoboard-race_day && fail "the race day's module is loaded at start"
mapped libsqlite3 && fail "SQLite is mapped at start"
mapped ecoboard-season && fail "the season's module is loaded at start"
arm_hydro_race "$board" 0 1                    # three boats of the final, the shortest lap 1 s
click_at "$board" 490 264                      # "СТАРТ!"
tap_rounds 1 1 6 6 3 5
mapped ecoboard-race_day && fail "the race day's module is loaded before the confirmation"
finish_and_confirm 1
for _ in $(seq 100); do [ -f "$final_table" ] && [ -f "$sheet_page" ] && break; sleep 0.1; done
[ -f "$final_table" ] || fail "the confirmed race is not on the day's sheet: no $final_table"
diff <(printf '%s\n' '1 6' '2 3' '3 5') <(heat_laps 1) || fail "the day's sheet differs from the keys pressed"
mapped ecoboard-race_day || fail "the race day's module is not loaded after the confirmation"
mapped libsqlite3 || fail "SQLite is not mapped with the race day on"
[ -f "$e2e_work/race-day.sqlite" ] && fail "the sheet of a day without entries made a store"
exit_program

# --- Started again there: Ctrl+U and the board's menu in a running race ------------------------
start_program
mapped ecoboard-race_day && fail "the race day's module is loaded at a start without a store"
arm_hydro_race "$board" 0 1 1                  # heat 2
click_at "$board" 490 264                      # "СТАРТ!"
tap_rounds 2 1 2 5 5 5
click_at "$board" 5 5
xdotool key ctrl+u
entries=$(wait_window '^Участники$') || fail "Ctrl+U opened no entries window"
mapped ecoboard-race_day || fail "the entries window opened without the race day's module"
xdotool windowunmap "$entries"
xdotool windowactivate --sync "$board" 2>/dev/null || true
click_at "$board" 5 5
tap_rounds 2 3 4 5 5 5
before=$(program_windows)
xdotool mousemove --window "$board" 454 236 click 3   # the board's menu, on "Старт"
for _ in $(seq 50); do [ "$(program_windows)" -gt "$before" ] && break; sleep 0.1; done
[ "$(program_windows)" -gt "$before" ] || fail "no board menu opened"
sleep 0.2
xdotool key Down Return                        # "Итоги дня…", the section's first item
standings=$(wait_window '^Итоги дня$') || fail "the board's menu opened no standings window"
xdotool windowunmap "$standings"
click_at "$board" 5 5
tap_rounds 2 5 5 5 5 5
finish_and_confirm 2
# Both heats on the sheet: the first's laps and the second's, every key after the windows too.
expected=$(printf '%s\n' '1 6 5' '2 3 5' '3 5 5')
for _ in $(seq 100); do
  grep -q 'Заезд 2' "$final_table" && [ "$(heat_laps 2)" = "$expected" ] && break
  sleep 0.1
done
diff <(echo "$expected") <(heat_laps 2) || fail "the sheet does not hold both heats as keyed"
exit_program

# --- The judges' set-up kept in the day's store, which the race day comes on for ---------------
# A first run with --judge saves the set-up (the race day switched on to keep it); the next run,
# without --judge, serves the kept judge's page.
rm -f "$e2e_work/race-day.sqlite"
"$e2e_work/ecoboard" --web-port 0 --judge 1,2 >"$e2e_work/stdout" 2>>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
for _ in $(seq 100); do grep -q '^Судья ' "$e2e_work/stdout" && break; sleep 0.1; done
link=$(sed -nE 's|^Судья 1 \(лодки 1, 2\): http://[^/]+(/judge/[0-9a-f]{32})$|\1|p' "$e2e_work/stdout")
[ -n "$link" ] || fail "no judge's link on standard output: $(cat "$e2e_work/stdout")"
for _ in $(seq 100); do [ -f "$e2e_work/race-day.sqlite" ] && break; sleep 0.1; done
[ -f "$e2e_work/race-day.sqlite" ] || fail "the judges' set-up made no store"
exit_program
"$e2e_work/ecoboard" --web-port 0 >"$e2e_work/stdout" 2>>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
mapped ecoboard-race_day || fail "the race day is off at a start beside its store"
for _ in $(seq 100); do grep -q '^http' "$e2e_work/stdout" && break; sleep 0.1; done
port=$(sed -nE 's|^http://[^/]+:([0-9]+)/$|\1|p' "$e2e_work/stdout")
[ -n "$port" ] || fail "no address on standard output: $(cat "$e2e_work/stdout")"
code=""
for _ in $(seq 50); do
  code=$(curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$port$link")
  [ "$code" = 200 ] && break
  sleep 0.1
done
[ "$code" = 200 ] || fail "the kept judge's page answers $code"
exit_program
echo "e2e race day switched on later: passed"
