#!/usr/bin/env bash
# The real program under load: a race of twelve in "Гидро, 5 мин" on a clock sped up SPEED times,
# with xdotool tapping F1..F12 as fast as it can and holding each key in turn so that it
# auto-repeats, from the start to past the finish. Meanwhile it measures how quickly the about dialog
# is mapped after a click on "?" and unmapped after "Закрыть" (the same clicks on the idle program
# first, for comparison) and samples the program's resident memory every second. Then it confirms
# the race, checks the protocol and exits.
# Usage: load.sh BUILD_DIR [SPEED] [IDLE_ROUNDS] [MEMORY_BOUND_KIB] [TAP_DELAY_MS]
# BUILD_DIR holds ecoboard and tests/e2e/x_probe.
set -euo pipefail
build=$(readlink -f "$1")
speed=${2:-20}
idle_rounds=${3:-20}
memory_bound=${4:-1024}
tap_delay=${5:-0}
here=$(cd "$(dirname "$0")" && pwd)
e2e="$here/../../tests/e2e"
source "$e2e/lib.sh"
trap e2e_cleanup EXIT
probe="$build/tests/e2e/x_probe"
[ -x "$probe" ] || fail "build $probe first (target x_probe)"

race_ms=300000
min_lap_s=1
e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
start_xvfb_own -ardelay 250 -arinterval 25
cp "$build/ecoboard" "$e2e_work/ecoboard"

fast_clock "$speed"
"${fast_clock_cmd[@]}" "$e2e_work/ecoboard" >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5
about_name="О программе"

# One round: "?" until the dialog is mapped, "Закрыть" until it is unmapped, and what xdotool's
# own click costs; each in microseconds, appended to the files of the phase.
about=""
measure_round() {
  local phase=$1 us
  if us=$("$probe" map "$about_name" 5000 -- xdotool mousemove --window "$board" 432 293 click 1); then
    echo "$us" >>"$e2e_work/$phase.map"
  else
    echo "timeout" >>"$e2e_work/$phase.map"
  fi
  [ -n "$about" ] || about=$(wait_window "$about_name") || fail "about dialog did not appear"
  sleep 0.05
  if us=$("$probe" unmap "$about_name" 5000 -- xdotool mousemove --window "$about" 179 296 click 1); then
    echo "$us" >>"$e2e_work/$phase.unmap"
  else
    echo "timeout" >>"$e2e_work/$phase.unmap"
    wait_window_gone "$about_name" 5 || fail "about dialog did not close"
  fi
  sleep 0.05
  "$probe" floor 5000 -- xdotool mousemove --window {} 5 5 click 1 >>"$e2e_work/$phase.floor" ||
    echo "timeout" >>"$e2e_work/$phase.floor"
  sleep 0.05
}

for _ in $(seq "$idle_rounds"); do measure_round idle; done

# Arm: three down in the class list gives "Гидро, 5 мин"; the count list starts at 12.
click_at "$board" 454 236                      # "Старт"
dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
click_at "$dialog" 230 90
xdotool key Down Down Down
click_at "$dialog" 170 138
xdotool key ctrl+a
xdotool type "$min_lap_s"
click_at "$dialog" 100 176                     # "Начать гонку"
wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"

rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$prog/status"; }
cpu_ms() { awk -v t="$(getconf CLK_TCK)" '{print int(($14 + $15) * 1000 / t)}' "/proc/$prog/stat"; }
(while kill -0 "$prog" 2>/dev/null; do rss_kib >>"$e2e_work/rss" 2>/dev/null || true; sleep 1; done) &
e2e_pids+=($!)

click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)
cpu_start=$(cpu_ms)
finish_at=$((start + race_ms / speed))
load_until=$((finish_at + 1000))

# One keyboard, so taps and holds take turns: a held key stops repeating once another is pressed.
# A third of a second of F1..F12 TAP_DELAY_MS apart (0: as fast as xdotool goes), over and over, then one key held for 0.6 s
# (about fifteen auto-repeats at the server's 250 ms delay and 25 ms interval), the next key each time.
(taps=0 holds=0 k=0
while [ "$(now_ms)" -lt "$load_until" ]; do
  burst_end=$(($(now_ms) + 300))
  while [ "$(now_ms)" -lt "$burst_end" ]; do
    xdotool key --delay "$tap_delay" F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12
    taps=$((taps + 12))
  done
  key=F$((k % 12 + 1))
  xdotool keydown "$key"; sleep 0.6; xdotool keyup "$key"
  holds=$((holds + 1)) k=$((k + 1))
done
echo "$taps" >"$e2e_work/taps"; echo "$holds" >"$e2e_work/holds") &
e2e_pids+=($!)

while [ "$(now_ms)" -lt $((finish_at - 300)) ]; do measure_round load; done
while [ ! -f "$e2e_work/holds" ]; do sleep 0.1; done
cpu_race=$(($(cpu_ms) - cpu_start))
race_real=$(($(now_ms) - start))

# Closing crossings for everyone, then confirm.
xdotool key F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12
sleep 0.5
echo confirm >>"$e2e_work/rss"
click_at "$board" 454 236                      # "Подтвердить"
for _ in $(seq 100); do compgen -G "$e2e_work/*.txt" >/dev/null && break; sleep 0.1; done
sleep 2
files=("$e2e_work"/*.txt)
[ -f "${files[0]}" ] || fail "no protocol"
results=$("$e2e/check_protocol.sh" "${files[0]}" 12 "$race_ms") || fail "protocol check"

click_at "$board" 540 293                      # "Выход"
wait_end_ms "$prog" 5000 >/dev/null || fail "the program did not end after Exit"
status=0
wait "$prog" || status=$?
[ "$status" -eq 0 ] || fail "the program ended with status $status"

# median and max in ms of a file of microseconds; timeouts counted apart.
stats() {
  local file=$1 values
  values=$(grep -v timeout "$file" | sort -n)
  awk -v lost="$(grep -c timeout "$file" || true)" '
    { v[NR] = $1 }
    END { printf "%4d  %7.2f  %7.2f  %s\n", NR, v[int((NR + 1) / 2)] / 1000, v[NR] / 1000, lost }' \
    <<<"$values"
}

echo
echo "race: 12 racers, ${race_ms} ms of race time on a clock x${speed}, shortest lap ${min_lap_s} s"
echo "load: $(cat "$e2e_work/taps") tapped keystrokes, $(cat "$e2e_work/holds") keys held 0.6 s, over ${race_real} ms"
echo "laps counted: $(awk '{s += $2} END {print s}' <<<"$results") ($(awk '{printf "%s%s", sep, $2; sep=" "}' <<<"$results"))"
echo "processor time of the program during the race: ${cpu_race} ms in ${race_real} ms"
echo
echo "response, ms:   n   median      max  timeouts"
for phase in idle load; do
  echo "$phase  $(stats "$e2e_work/$phase.map")  \"?\" to the about dialog mapped"
  echo "$phase  $(stats "$e2e_work/$phase.unmap")  \"Закрыть\" to the dialog unmapped"
  echo "$phase  $(stats "$e2e_work/$phase.floor")  xdotool's click alone (floor)"
done
echo
# Samples up to the confirmation cover the race; the confirmation itself loads the protocol's
# encoder once, so the last samples show that apart.
read -r rss_start rss_finish rss_peak rss_end rss_n < <(awk '
  /confirm/ { race = 0; next }
  NR == 1 { s = $1; race = 1 }
  { if ($1 > p) p = $1; if (race) f = $1; e = $1; n++ }
  END { print s, f, p, e, n }' "$e2e_work/rss")
echo "resident memory, KiB ($rss_n samples, one a second, from arming to exit):"
echo "  start $rss_start, at the finish $rss_finish, peak $rss_peak, end (after confirming) $rss_end"
echo "  samples: $(tr '\n' ' ' <"$e2e_work/rss")"
if [ $((rss_finish - rss_start)) -le "$memory_bound" ]; then
  echo "memory during the race: flat (finish - start = $((rss_finish - rss_start)) KiB, bound $memory_bound KiB)"
else
  echo "memory during the race: GROWS (finish - start = $((rss_finish - rss_start)) KiB, bound $memory_bound KiB)"
fi
echo "protocol: $(basename "${files[0]}"), check passed; exit status 0"
