#!/usr/bin/env bash
# Builds the scoreboard alone (no tests, no benchmarks) and starts it; BUILD_JOBS limits the
# build's parallel jobs (default: the processor count).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" run
cmake -S "$here" -B "$here/build-run" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DECOBOARD_TESTS=OFF -DECOBOARD_BENCH=OFF >/dev/null
cmake --build "$here/build-run" --target ecoboard -j "${BUILD_JOBS:-$(nproc)}"
exec "$here/build-run/ecoboard"
