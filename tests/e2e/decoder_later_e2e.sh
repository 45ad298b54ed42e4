#!/usr/bin/env bash
# The decoder switched on later in a running race: the real program started with no decoder (no
# option, none remembered) maps no library of the serial ports, the network or the device manager;
# a race is started and keyed, then the decoder's window is opened from the board's menu and
# connected to a decoder the test plays on loopback (decoder_sim.py), whose crossings count for
# the rest of the race. The address it was connected to is remembered: the next start loads the
# decoder at once.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"
# The boats' transponders, as the decoder window remembers them: no address, so no decoder.
mkdir -p "$XDG_CONFIG_HOME/ecoboard"
printf '[decoder]\nboats=1A=1 2B=2\n' >"$XDG_CONFIG_HOME/ecoboard/ecoboard.conf"

# The libraries only the decoder brings.
decoder_libs() {
  { grep -o -E 'libQt6SerialPort|libQt6Network|libudev' "/proc/$1/maps" || true; } | sort -u | tr '\n' ' '
}

speed=5
# On the decoder's own clock, which starts when it is connected: boat 1 every 20 s, boat 2 every
# 25 s, an unknown transponder once.
schedule=()
for s in $(seq 20 20 140); do schedule+=("1A:$((s * 1000))"); done
for s in $(seq 25 25 125); do schedule+=("2B:$((s * 1000))"); done
schedule+=("3C:33000")
python3 "$here/decoder_sim.py" "$speed" "$e2e_work/port" "$e2e_work/heard" "${schedule[@]}" &
e2e_pids+=($!)
for _ in $(seq 100); do [ -s "$e2e_work/port" ] && break; sleep 0.1; done
port=$(cat "$e2e_work/port") || fail "the decoder did not start"

env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x$speed" "$e2e_work/ecoboard" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5
[ -z "$(decoder_libs "$prog")" ] || fail "without a decoder the program maps $(decoder_libs "$prog")"

arm_hydro_race "$board" 9 2                    # three boats, shortest lap 2 s
click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)
race_ms() { echo $((($(now_ms) - start) * speed)); }
at() { # waits for race time $1 s (wall clock, sped up)
  while [ "$(race_ms)" -lt $(($1 * 1000)) ]; do sleep 0.02; done
}
at 10; xdotool key F1 F2 F3
at 20; xdotool key F1 F3
at 24
[ -z "$(decoder_libs "$prog")" ] || fail "a race without a decoder maps $(decoder_libs "$prog")"

# The board's menu (a right-click on its command button) and "Декодер…", the third item from its
# end (the sound's two are last).
xdotool mousemove --window "$board" 454 236 click 3
sleep 0.5
xdotool key Up Up Up Return
window=$(wait_window "^Декодер$") || fail "the decoder's window did not open from the board's menu"
sleep 0.3
click_at "$window" 313 106                     # "Порт TCP" (the address is 127.0.0.1 already)
xdotool key ctrl+a
xdotool type "$port"
click_at "$window" 54 134                      # "Подключить"
for _ in $(seq 100); do grep -q '%I&' "$e2e_work/heard" 2>/dev/null && break; sleep 0.05; done
grep -q '%I&' "$e2e_work/heard" || fail "the decoder was not started in the running race: $(cat "$e2e_work/heard" 2>/dev/null)"
connected=$(race_ms)
echo "connected at race time $connected ms"
# Its last crossing, 140 s after, must come before the finish at 300 s.
[ "$connected" -lt 150000 ] || fail "connected too late in the race to check it: $connected ms"
libs=$(decoder_libs "$prog")
for lib in libQt6SerialPort libQt6Network libudev; do
  [[ " $libs " == *" $lib "* ]] || fail "the decoder switched on, yet $lib is not mapped ($libs)"
done

# Boat 3 goes on by its key, the decoder's window open.
at 200; xdotool key F3
at 250; xdotool key F3
at 310
click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 100); do
  compgen -G "$e2e_work/*.txt" >/dev/null && break
  sleep 0.1
done
files=("$e2e_work"/*.txt)
[ -f "${files[0]}" ] || fail "no protocol file beside the executable"
protocol=${files[0]}
results=$("$here/check_protocol.sh" "$protocol" 3 300000) || fail "protocol check"
echo "$results"

text=$(iconv -f WINDOWS-1251 -t UTF-8 "$protocol" | tr -d '\r')
laps_of() {
  awk -v n="$1" '/^Номер гонщика: /{on=($3==n)} on' <<<"$text" | grep '^|' | tr '|' '\n' |
    grep -v '^ *$' | tr -d ' ' | awk -F, '/>99/ {print 99999; next} {print $1 * 1000 + $2 * 10}'
}
mapfile -t one < <(laps_of 1)
mapfile -t two < <(laps_of 2)
mapfile -t three < <(laps_of 3)
echo "boat 1: ${one[*]}"; echo "boat 2: ${two[*]}"; echo "boat 3: ${three[*]}"
# Keyed twice before the decoder, then its seven crossings at its own moments.
[ "${#one[@]}" -eq 9 ] || fail "boat 1: ${#one[@]} laps, 2 keyed and 7 from the decoder"
for i in $(seq 3 8); do [ "${one[$i]}" -eq 20000 ] || fail "boat 1's lap $((i + 1)): ${one[$i]}"; done
[ "${#two[@]}" -eq 6 ] || fail "boat 2: ${#two[@]} laps, 1 keyed and 5 from the decoder"
for i in $(seq 2 5); do [ "${two[$i]}" -eq 25000 ] || fail "boat 2's lap $((i + 1)): ${two[$i]}"; done
[ "${#three[@]}" -eq 4 ] || fail "boat 3: ${#three[@]} laps, keyed 4 times (the unknown transponder counts for none)"

for _ in $(seq 50); do grep -q '%F&' "$e2e_work/heard" && break; sleep 0.1; done
[ "$(cat "$e2e_work/heard")" = "%C&%I&%F&" ] || fail "the decoder was told: $(cat "$e2e_work/heard")"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"

# The address connected to in the window is remembered: the next start loads the decoder at once.
grep -q "^address=tcp:127.0.0.1:$port\$" "$XDG_CONFIG_HOME/ecoboard/ecoboard.conf" ||
  fail "the decoder's address was not remembered: $(cat "$XDG_CONFIG_HOME/ecoboard/ecoboard.conf")"
"$e2e_work/ecoboard" &
prog=$!
e2e_pids+=($prog)
# Nothing is chosen in this run: the decoder can only have come on at start. (The board's window
# found by name may for a moment still be the last run's.)
for _ in $(seq 200); do
  [[ " $(decoder_libs "$prog") " == *" libQt6SerialPort "* ]] && break
  kill -0 "$prog" 2>/dev/null || break
  sleep 0.1
done
[[ " $(decoder_libs "$prog") " == *" libQt6SerialPort "* ]] ||
  fail "a remembered decoder does not load the decoder at start ($(decoder_libs "$prog"))"
kill "$prog"
wait "$prog" 2>/dev/null || true
echo "e2e decoder switched on later: passed"
