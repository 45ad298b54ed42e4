#!/usr/bin/env bash
# The shared objects the scoreboard maps a second after its board is up, with every addition off
# and with each one switched on at start, each beside the bare Qt window's: what each addition
# adds. The live view listens on a free port of 127.0.0.1's; the decoder is asked for on a port
# of 127.0.0.1 where nothing listens (its module and libraries load all the same).
# Usage: libraries.sh BUILD_DIR
set -euo pipefail
build=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_work=$(mktemp -d)
start_xvfb
printf '%s\n' 'Класс;Группа;Номер;Участник;Клуб' 'Гидро;Группа 1;1;Анна;Волна' >"$e2e_work/entries.csv"

# Each run in a folder and home of its own: one run's store or remembered choice is not the next's.
maps_of() {
  local title=$1 out=$2 pid run
  shift 2
  run=$e2e_work/run-$out-$RANDOM
  mkdir -p "$run/home"
  cp "$build/ecoboard" "$run/ecoboard"
  [ "$1" = ecoboard ] && set -- "$run/ecoboard" "${@:2}"
  HOME=$run/home XDG_CONFIG_HOME=$run/home/.config "$@" >/dev/null 2>&1 &
  pid=$!
  e2e_pids+=($pid)
  wait_window "$title" >/dev/null || fail "$1: no window"
  sleep 1
  awk '$6 ~ /\.so/ {n = split($6, p, "/"); print p[n]}' "/proc/$pid/maps" | sort -u >"$e2e_work/$out"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

maps_of "Floor window" bare "$build/bench/program/minimal_window"
maps_of "Табло" off ecoboard
echo "bare window: $(wc -l <"$e2e_work/bare") shared objects"
echo "every addition off: $(wc -l <"$e2e_work/off"); beyond the bare window's:"
comm -13 "$e2e_work/bare" "$e2e_work/off" | sed 's/^/  /'
for on in "sound:--sound tones,voice" "live view:--web-port 0" "race day:--entries $e2e_work/entries.csv" \
  "decoder:--decoder tcp:127.0.0.1:9"; do
  label=${on%%:*}
  read -r -a words <<<"${on#*:}"
  maps_of "Табло" on ecoboard "${words[@]}"
  echo "$label on ($(wc -l <"$e2e_work/on")): $(comm -13 "$e2e_work/off" "$e2e_work/on" | tr '\n' ' ')"
done
