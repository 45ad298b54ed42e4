#!/usr/bin/env bash
# A whole race with the real program under Xvfb: arm it in the parameters dialog, start it, press
# F-keys (some held down so they auto-repeat), let it end by time on a clock sped up twenty times,
# let boats cross after the finish, confirm, check the protocol beside the executable, exit.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe" -ardelay 660 -arinterval 40        # the server's usual auto-repeat, for the held keys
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
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
start=$(now_ms)

# Racers 1 and 3 tap every half second (10 s of race time), racer 2 only in the first half,
# racer 5 taps every one and a half seconds and holds its key for a second now and then,
# racer 4 never crosses.
for i in $(seq 1 24); do
  keys="F1 F3"
  [ "$i" -le 12 ] && keys="$keys F2"
  [ $((i % 3)) -eq 1 ] && keys="$keys F5"
  xdotool key $keys
  if [ $((i % 9)) -eq 0 ]; then
    xdotool keydown F5; sleep 1; xdotool keyup F5
  else
    sleep 0.5
  fi
done
# Wait for the finish (300 s of race time after the start), then the closing crossings.
while [ $(( $(now_ms) - start )) -lt $(( 300000 / speed + 1000 )) ]; do sleep 0.2; done
xdotool key F1; sleep 0.3
xdotool key F3; sleep 0.3
xdotool keydown F5; sleep 0.3; xdotool keyup F5
xdotool key F1 F3 F5                         # after their closing crossings: ignored
sleep 0.5

click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 100); do
  compgen -G "$e2e_work/*.txt" >/dev/null && break
  sleep 0.1
done
files=("$e2e_work"/*.txt)
[ -f "${files[0]}" ] || fail "no protocol file beside the executable"
protocol=${files[0]}
case "$(basename "$protocol")" in
  "Eco-hydro Race1 Final "[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]" "[0-9][0-9]-[0-9][0-9].txt) ;;
  *) fail "unexpected protocol name: $(basename "$protocol")" ;;
esac
results=$("$here/check_protocol.sh" "$protocol" 5 300000) || fail "protocol check"
echo "$results"
while read -r n laps place secs; do
  case $n in
    1|3) [ "$laps" -ge 20 ] && [ "$secs" -gt 0 ] || fail "racer $n: $laps laps, $secs ms after the finish" ;;
    2) [ "$laps" -ge 8 ] && [ "$secs" -eq 0 ] || fail "racer 2 stopped before the finish: $laps laps, $secs ms" ;;
    4) [ "$laps" -eq 0 ] || fail "racer 4 never crossed: $laps laps" ;;
    5) [ "$laps" -ge 4 ] && [ "$secs" -gt 0 ] || fail "racer 5 held its key: $laps laps, $secs ms" ;;
  esac
done <<<"$results"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e race: passed"
