#!/usr/bin/env bash
# A race counted by a transponder decoder beside the keys: the real program under Xvfb with
# --decoder tcp:127.0.0.1:PORT against a decoder the test plays (decoder_sim.py), on a clock
# sped up twenty times. Boats 1 and 2 carry transponders, boat 3 is keyed; one crossing of boat 2
# the decoder misses and the operator keys. The protocol's laps are the decoder's moments.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"
# The boats' transponders, as the decoder window remembers them.
mkdir -p "$XDG_CONFIG_HOME/ecoboard"
printf '[decoder]\nboats=1A=1 2B=2\n' >"$XDG_CONFIG_HOME/ecoboard/ecoboard.conf"

speed=20
# Boat 1 every 20 s, its closing crossing 10 s after the finish; boat 2 every 25 s but at 75 s,
# closing 12 s after; an unknown transponder now and then.
schedule=()
for s in $(seq 20 20 280); do schedule+=("1A:$((s * 1000))"); done
for s in $(seq 25 25 275); do [ "$s" -ne 75 ] && schedule+=("2B:$((s * 1000))"); done
schedule+=("1A:310000" "2B:312000" "3C:33000" "3C:133000")
python3 "$here/decoder_sim.py" "$speed" "$e2e_work/port" "$e2e_work/heard" "${schedule[@]}" &
e2e_pids+=($!)
for _ in $(seq 100); do [ -s "$e2e_work/port" ] && break; sleep 0.1; done
port=$(cat "$e2e_work/port") || fail "the decoder did not start"

env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x$speed" "$e2e_work/ecoboard" \
  --decoder "tcp:127.0.0.1:$port" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5
for _ in $(seq 50); do grep -q '%C&' "$e2e_work/heard" 2>/dev/null && break; sleep 0.1; done
grep -q '%C&' "$e2e_work/heard" || fail "the program did not greet the decoder"

arm_hydro_race "$board" 9 2                    # three boats, shortest lap 2 s
click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)
at() { # waits for race time $1 s (wall clock, sped up)
  while [ $(($(now_ms) - start)) -lt $(($1 * 1000 / speed)) ]; do sleep 0.02; done
}
at 30; xdotool key F3
at 60; xdotool key F3
at 76; xdotool key F2                          # the crossing the decoder missed
at 90; xdotool key F3
at 301                                         # the finish, by time
at 315; xdotool key F3                         # boat 3's closing crossing
at 330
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

# Each racer's lap cells in ms, in order.
text=$(iconv -f WINDOWS-1251 -t UTF-8 "$protocol" | tr -d '\r')
laps_of() {
  awk -v n="$1" '/^Номер гонщика: /{on=($3==n)} on' <<<"$text" | grep '^|' | tr '|' '\n' |
    grep -v '^ *$' | tr -d ' ' | awk -F, '/>99/ {print 99999; next} {print $1 * 1000 + $2 * 10}'
}
mapfile -t one < <(laps_of 1)
mapfile -t two < <(laps_of 2)
mapfile -t three < <(laps_of 3)
echo "boat 1: ${one[*]}"; echo "boat 2: ${two[*]}"; echo "boat 3: ${three[*]}"
[ "${#one[@]}" -eq 15 ] || fail "boat 1: ${#one[@]} laps, the decoder reported 15"
# The first lap runs from the start the program told the decoder; the rest are its own moments.
[ "${one[0]}" -ge 19900 ] && [ "${one[0]}" -le 20100 ] || fail "boat 1's first lap: ${one[0]}"
for i in $(seq 1 13); do [ "${one[$i]}" -eq 20000 ] || fail "boat 1's lap $((i + 1)): ${one[$i]}"; done
[ "${one[14]}" -eq 30000 ] || fail "boat 1's closing lap: ${one[14]}"
[ "${#two[@]}" -eq 12 ] || fail "boat 2: ${#two[@]} laps, 10 reported, 1 keyed, 1 closing"
[ "${two[1]}" -eq 25000 ] || fail "boat 2's lap 2: ${two[1]}"
# The keyed crossing splits 50 s of the decoder's moments.
keyed=$((two[2] + two[3]))
[ "$keyed" -ge 49990 ] && [ "$keyed" -le 50000 ] || fail "boat 2's laps around the key: $keyed"
# xdotool's latency, twenty times over, puts the key some seconds after 75 s.
[ "${two[2]}" -gt 25000 ] && [ "${two[2]}" -lt 45000 ] || fail "boat 2's keyed lap: ${two[2]}"
for i in $(seq 4 10); do [ "${two[$i]}" -eq 25000 ] || fail "boat 2's lap $((i + 1)): ${two[$i]}"; done
[ "${two[11]}" -eq 37000 ] || fail "boat 2's closing lap: ${two[11]}"
[ "${#three[@]}" -eq 4 ] || fail "boat 3: ${#three[@]} laps, keyed 4 times (the unknown transponder counts for none)"

for _ in $(seq 50); do grep -q '%F&' "$e2e_work/heard" && break; sleep 0.1; done
[ "$(cat "$e2e_work/heard")" = "%C&%I&%F&" ] || fail "the decoder was told: $(cat "$e2e_work/heard")"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e decoder: passed"
