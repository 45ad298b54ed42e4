#!/usr/bin/env bash
# Double clicks (xdotool click --repeat 2 --delay 120) on the real program under Xvfb: a double
# click on "СТОП" stops the race and keeps its laps, where the second click would have been
# "Рестарт"; a single click a moment later restarts as asked. A double click on "Подтвердить"
# confirms and writes the protocol without opening the parameters dialog. The program's clock runs
# at the real rate, so the double-click interval is what the operator has; it jumps forward by
# five minutes to end the race.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"

lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$lib" ] || fail "libfaketime not found (Debian package faketime)"
offset="$e2e_work/offset"
echo "+0" >"$offset"
env -u FAKETIME "LD_PRELOAD=$lib" "FAKETIME_TIMESTAMP_FILE=$offset" FAKETIME_CACHE_DURATION=1 \
  "$e2e_work/ecoboard" >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5

# Racer 1's lap counter (LCDLabel1), as the board shows it.
counter_1() { import -window "$board" -crop 90x62+8+16 +repage rgb:- | md5sum; }
double_click() { xdotool mousemove --window "$board" "$1" "$2" click --repeat 2 --delay 120 1; }

arm_hydro_race "$board" 0 1                     # the preset count, shortest lap 1 s
zero=$(counter_1)
click_at "$board" 490 264                      # "СТАРТ!"
for _ in 1 2 3; do xdotool key F1; sleep 1.2; done
sleep 0.5
laps=$(counter_1)
[ "$laps" != "$zero" ] || fail "racer 1's laps did not show"

double_click 454 236                           # "СТОП", twice
sleep 1
[ "$(counter_1)" = "$laps" ] || fail "a double click on СТОП cleared the race"
kill -0 "$prog" 2>/dev/null || fail "the program ended"
echo "double click on СТОП: stopped, laps kept"

click_at "$board" 454 236                      # "Рестарт", on its own
sleep 0.5
[ "$(counter_1)" = "$zero" ] || fail "a single click on Рестарт did not restart the race"
echo "single click on Рестарт: restarted"

# Past the finish of the restarted race ("Гидро, 5 мин"), then racer 1's closing crossing.
echo "+400" >"$offset"
sleep 3
xdotool key F1
sleep 0.5
double_click 454 236                           # "Подтвердить", twice
if wait_window "Параметры гонки" 2 >/dev/null; then
  fail "a double click on Подтвердить opened the parameters dialog"
fi
for _ in $(seq 50); do compgen -G "$e2e_work/*.txt" >/dev/null && break; sleep 0.1; done
compgen -G "$e2e_work/*.txt" >/dev/null || fail "no protocol after the confirmation"
echo "double click on Подтвердить: confirmed, no dialog"

click_at "$board" 540 293                      # "Выход": enabled only once confirmed
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e double click: passed"
