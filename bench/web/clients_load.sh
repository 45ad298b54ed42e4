#!/usr/bin/env bash
# The real program's memory and processor time over a whole race of "Гидро, 5 мин" (on a clock
# sped up SPEED times) with PAGES live pages connected on 127.0.0.1, beside the same race with
# the view off: resident memory sampled every second, processor time over the race. xdotool
# presses F1 to F5 in turn all race long.
# Usage: clients_load.sh BUILD_DIR [PAGES] [SPEED]
set -euo pipefail
build=$(readlink -f "$1")
pages=${2:-100}
speed=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_work=$(mktemp -d)
start_xvfb
ticks=$(getconf CLK_TCK)
race_s=$((300 / speed))

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_kib() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status"; }

# One race: "with" or "without" the view; prints the line of figures.
race() {
  local mode=$1 args=() prog board port="" t0 c0 c1 samples=() clients=""
  [ "$mode" = with ] && args=(--web-port 0)
  # Each race in a folder of its own, so the first one's journal is no race to restore.
  mkdir -p "$e2e_work/$mode"
  cp "$build/ecoboard" "$e2e_work/$mode/ecoboard"
  fast_clock "$speed"
  XDG_CONFIG_HOME="$e2e_work/$mode/config" \
    "${fast_clock_cmd[@]}" "$e2e_work/$mode/ecoboard" "${args[@]}" >"$e2e_work/stdout.$mode" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  if [ "$mode" = with ]; then
    for _ in $(seq 100); do grep -q '^http://' "$e2e_work/stdout.$mode" && break; sleep 0.1; done
    port=$(sed -nE 's|^http://[^/]+:([0-9]+)/$|\1|p' "$e2e_work/stdout.$mode")
    [ -n "$port" ] || fail "no address on standard output"
    "$build/bench/web/live_clients" "$port" "$pages" $((race_s + 8)) >"$e2e_work/clients" &
    clients=$!
    e2e_pids+=($clients)
  fi
  sleep 1
  arm_hydro_race "$board" 7 1
  click_at "$board" 490 264                    # "СТАРТ!"
  c0=$(cpu_ticks "$prog")
  t0=$(now_ms)
  local k=1 next=$t0
  while [ $(( $(now_ms) - t0 )) -lt $((race_s * 1000)) ]; do
    xdotool key "F$k"
    k=$((k % 5 + 1))
    if [ $(( $(now_ms) - next )) -ge 1000 ]; then samples+=("$(rss_kib "$prog")"); next=$(now_ms); fi
    sleep 0.05
  done
  c1=$(cpu_ticks "$prog")
  local first=${samples[0]} last=${samples[${#samples[@]}-1]} max=0 s
  for s in "${samples[@]}"; do [ "$s" -gt "$max" ] && max=$s; done
  echo "$mode view: processor $(( (c1 - c0) * 1000 / ticks )) ms over ${race_s} s," \
    "resident memory first ${first} KiB, last ${last} KiB, peak ${max} KiB"
  if [ -n "$clients" ]; then
    wait "$clients" || fail "live_clients failed"
    echo "  $(cat "$e2e_work/clients")"
  fi
  kill "$prog"; wait "$prog" 2>/dev/null || true
}

race without
race with
