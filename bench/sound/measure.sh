#!/usr/bin/env bash
# The sound's benchmarks against a PulseAudio server of their own on a null sink, and the key
# to panel with the sound on beside off.  Usage: bench/sound/measure.sh BUILD_FOLDER
set -euo pipefail
build=$(readlink -f "${1:-build}")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../tests/e2e/lib.sh"
trap e2e_cleanup EXIT
e2e_work=$(mktemp -d)
start_pulse "$e2e_work/pulse"
export XDG_CONFIG_HOME="$e2e_work/config"
"$build/bench/sound/bench_sound"
"$build/bench/board/bench_board" --benchmark_filter=KeyToPanel
