#!/usr/bin/env bash
# Start-up to the first mapped window, processor time and wake-ups by thread while idle and peak
# memory of the real scoreboard beside a minimal Qt Widgets program, both under Xvfb; then the
# scoreboard's processor time and wake-ups by thread over the same period of a running race.
# With "day" as SETTINGS the scoreboard starts as on a race day: the sound's two switches, the
# live view (any free port) and the decoder (on 127.0.0.1, where nothing answers) remembered on,
# and the day's store already in its folder, with PulseAudio (a null sink) to play into.
# Usage: measure.sh BUILD_DIR [IDLE_SECONDS] [RUNS] [SETTINGS]
set -euo pipefail
build=$(readlink -f "$1")
idle=${2:-60}
runs=${3:-5}
settings=${4:-off}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_work=$(mktemp -d)
start_xvfb
ticks=$(getconf CLK_TCK)

now_us() { echo $(( $(date +%s%N) / 1000 )); }

# x_probe sees the window's MapNotify itself; xdotool's --sync polls twice a second, which
# rounds every start-up up to the next half second.
probe="$build/tests/e2e/x_probe"

# Median start-up in ms: from exec to the window being mapped and visible.
startup_ms() {
  local exe=$1 name=$2 times=() t0 pid us state
  for _ in $(seq "$runs"); do
    if [ -x "$probe" ]; then
      read -r us pid < <("$probe" launch "$name" 20000 -- "$exe") || fail "$exe: no window"
      times+=($((us / 1000)))
      # Not our child: once ended it waits, a zombie, for init to collect it.
      kill "$pid"
      while state=$(awk '/^State:/ {print $2}' "/proc/$pid/status" 2>/dev/null) &&
        [ -n "$state" ] && [ "$state" != Z ]; do
        sleep 0.05
      done
      continue
    fi
    t0=$(now_us)
    "$exe" >/dev/null 2>&1 & pid=$!
    xdotool search --sync --onlyvisible --name "$name" >/dev/null 2>&1
    times+=($(( ($(now_us) - t0) / 1000 )))
    kill "$pid"; wait "$pid" 2>/dev/null || true
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(( (runs + 1) / 2 ))p"
}

# Context switches of each thread: "tid name count", the count being how often it slept and woke.
switches() {
  local t
  for t in /proc/"$1"/task/*; do
    echo "${t##*/} $(tr ' ' '_' <"$t/comm") $(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")"
  done
}

# Arms a race with the dialog's preset entries (eight minutes: IDLE_SECONDS stays below that) and starts
# it, so that the clock runs.
start_race_on() {
  local board dialog
  board=$(wait_window "$1") || fail "scoreboard did not appear"
  click_at "$board" 454 236                      # "Старт"
  dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
  click_at "$dialog" 100 176                     # "Начать гонку"
  wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"
  click_at "$board" 490 264                      # "СТАРТ!"
}

# Processor ms used over the measured period, and the peak resident memory in KiB. Wake-ups per
# second of each thread over the same period go to $e2e_work/LABEL.wakeups. With "race" as the
# fourth argument the period is one of a running race, otherwise one of idle.
thread_cost() {
  local exe=$1 name=$2 label=$3 phase=${4:-idle} pid before after
  "$exe" >/dev/null 2>&1 & pid=$!
  e2e_pids+=($pid)
  wait_window "$name" >/dev/null || fail "$exe: no window"
  [ "$phase" = race ] && start_race_on "$name"
  sleep 1
  switches "$pid" >"$e2e_work/before"
  before=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  sleep "$idle"
  after=$(awk '{print $14 + $15}' "/proc/$pid/stat")
  switches "$pid" >"$e2e_work/after"
  join "$e2e_work/before" "$e2e_work/after" |
    awk -v s="$idle" '{printf "  %-18s %8.1f\n", $2, ($5 - $3) / s}' >"$e2e_work/$label.wakeups"
  echo "$(( (after - before) * 1000 / ticks )) $(awk '/VmHWM/ {print $2}' "/proc/$pid/status")"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

cp "$build/ecoboard" "$e2e_work/ecoboard"
if [ "$settings" = day ]; then
  start_pulse "$e2e_work/pulse" || fail "no PulseAudio for the race day's sound"
  mkdir -p "$e2e_work/config/ecoboard"
  printf '%s\n' '[sound]' 'tones=true' 'voice=true' '[live_view]' 'on=true' 'port=0' \
    '[decoder]' 'address=tcp:127.0.0.1:9' >"$e2e_work/config/ecoboard/ecoboard.conf"
  # The day's store comes with its first entries.
  printf '%s\n' 'Класс;Группа;Номер;Участник;Клуб' 'Гидро;Группа 1;1;Анна;Волна' >"$e2e_work/entries.csv"
  "$e2e_work/ecoboard" --entries "$e2e_work/entries.csv" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do [ -f "$e2e_work/race-day.sqlite" ] && break; sleep 0.1; done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -f "$e2e_work/race-day.sqlite" ] || fail "the race day's store was not made"
fi
board_start=$(startup_ms "$e2e_work/ecoboard" "Табло")
floor_start=$(startup_ms "$build/bench/program/minimal_window" "Floor window")
text_start=$(startup_ms "$build/bench/program/text_window" "Text window")
read -r board_cpu board_mem < <(thread_cost "$e2e_work/ecoboard" "Табло" board)
read -r floor_cpu floor_mem < <(thread_cost "$build/bench/program/minimal_window" "Floor window" floor)
read -r _ text_mem < <(thread_cost "$build/bench/program/text_window" "Text window" text)
read -r race_cpu _ < <(thread_cost "$e2e_work/ecoboard" "Табло" race race)

printf '%-40s %10s %10s %8s\n' "figure" "scoreboard" "floor" "ratio"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
printf '%-40s %10s %10s %8s\n' "start-up to mapped window, ms" "$board_start" "$floor_start" "$(ratio "$board_start" "$floor_start")"
printf '%-40s %10s %10s %8s\n' "processor time over ${idle} s idle, ms" "$board_cpu" "$floor_cpu" "$(ratio "$board_cpu" "$floor_cpu")"
printf '%-40s %10s %10s %8s\n' "processor time over ${idle} s of a race, ms" "$race_cpu" "-" "-"
printf '%-40s %10s %10s %8s\n' "peak resident memory (idle), KiB" "$board_mem" "$floor_mem" "$(ratio "$board_mem" "$floor_mem")"
echo "the floor with the board's faces drawn (text_window):"
printf '%-40s %10s %10s %8s\n' "start-up to mapped window, ms" "$board_start" "$text_start" "$(ratio "$board_start" "$text_start")"
printf '%-40s %10s %10s %8s\n' "peak resident memory (idle), KiB" "$board_mem" "$text_mem" "$(ratio "$board_mem" "$text_mem")"
echo
echo "wake-ups per second over the ${idle} s idle, by thread (voluntary and forced context switches):"
echo "scoreboard:"; cat "$e2e_work/board.wakeups"
echo "floor:"; cat "$e2e_work/floor.wakeups"
echo "wake-ups per second over ${idle} s of a running race, by thread:"
echo "scoreboard:"; cat "$e2e_work/race.wakeups"
