#!/usr/bin/env bash
# The race day's saves against a store that another program holds locked, with the real program
# under Xvfb: twenty changes of "Засчитывать заездов" made in "Итоги дня" while a Python process
# holds race-day.sqlite in an exclusive transaction, then F-keys pressed through the ten seconds
# those saves wait. Every key must be in the journal with its wall time within a quarter of a
# second of the moment it was sent (a save waiting on the board's thread held keys for half a
# second each), the saves must be refused with a message once the store's wait is over, and one
# made after the lock is gone must be kept.
# Usage: race_day_lock_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT
command -v python3 >/dev/null || { echo "python3 missing: skipped"; exit 77; }

e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
cp "$exe" "$e2e_work/ecoboard"
start_xvfb
bound_ms=250

roster=$e2e_work/roster.csv
printf '%s\n' 'Класс;Группа;Номер;Участник' 'Гидро;Финал;1;Анна' 'Гидро;Финал;2;Борис' \
  'Гидро;Финал;3;Вера' >"$roster"
"$e2e_work/ecoboard" --entries "$roster" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
store=$e2e_work/race-day.sqlite
for _ in $(seq 100); do [ -f "$store" ] && break; sleep 0.1; done
[ -f "$store" ] || fail "the roster made no store"
sleep 0.5

# Three boats (the count taken from the roster), the shortest lap one second; the race runs on the
# real clock.
arm_hydro_race "$board" 0 1
click_at "$board" 490 264                        # "СТАРТ!"
started=$(now_ms)

# "Итоги дня": the day list has the focus, Tab goes to "Засчитывать заездов".
xdotool key ctrl+i
standings=$(wait_window "Итоги дня") || fail "Ctrl+I opened no standings window"
sleep 0.5
click_at "$standings" 8 8
xdotool key Tab

# The other program's lock, held until the stop file appears (at most 60 s).
python3 - "$store" "$e2e_work/locked" "$e2e_work/unlock" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=30)
db.execute("BEGIN EXCLUSIVE")
open(sys.argv[2], "w").close()
end = time.time() + 60
while not os.path.exists(sys.argv[3]) and time.time() < end:
    time.sleep(0.05)
db.execute("COMMIT")
db.close()
PY
holder=$!
e2e_pids+=($holder)
for _ in $(seq 100); do [ -f "$e2e_work/locked" ] && break; sleep 0.1; done
[ -f "$e2e_work/locked" ] || fail "the other program did not lock the store"

# Twenty saves, each waiting on the race day's thread for the lock; the board must not notice.
for _ in $(seq 10); do xdotool key Up Down; done
while [ $(($(now_ms) - started)) -lt 1200 ]; do sleep 0.05; done
sent=()
for round in $(seq 8); do
  for k in 1 2 3; do
    sent+=("$k $(now_ms)")
    xdotool key "F$k"
    sleep 0.4
  done
done
touch "$e2e_work/unlock"
wait "$holder" || fail "the other program's lock ended badly"

# The refusals are said once the store's wait is over.
box=$(wait_window "$message_box" 15) || fail "no message said the saves were refused"

journal=$(ls "$e2e_work"/*.journal | head -n 1)
[ -f "$journal" ] || fail "no journal"
mapfile -t laps < <(grep '^lap ' "$journal" | awk '{ print $5, $4 }')
[ "${#laps[@]}" -eq "${#sent[@]}" ] ||
  fail "${#sent[@]} keys sent, ${#laps[@]} laps in the journal"
worst=0
for i in "${!sent[@]}"; do
  read -r k at <<<"${sent[$i]}"
  read -r racer wall <<<"${laps[$i]}"
  [ "$racer" = "$k" ] || fail "key $i was F$k, the journal's lap is racer $racer"
  late=$((wall - at))
  [ "$late" -gt "$worst" ] && worst=$late
  [ "$late" -lt "$bound_ms" ] || fail "F$k reached the journal $late ms after it was sent"
done
echo "the latest key reached the journal $worst ms after it was sent (bound $bound_ms ms)"

# Once the message is answered, a save with the lock gone is kept.
for _ in $(seq 5); do
  box=$(xdotool search --onlyvisible --name "$message_box" 2>/dev/null | tail -n 1 || true)
  [ -z "$box" ] && break
  click_at "$box" 8 8
  xdotool key Return
  sleep 0.3
done
click_at "$standings" 8 8
xdotool key Up
want=""
for _ in $(seq 50); do
  want=$(python3 -c 'import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute("SELECT count(*) FROM best_of").fetchone()[0])' "$store" 2>/dev/null || true)
  [ "$want" = "1" ] && break
  sleep 0.1
done
[ "$want" = "1" ] || fail "the save after the lock was not kept"
kill -0 "$prog" || fail "the program ended"
echo "e2e race day against a locked store: passed"
