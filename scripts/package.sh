#!/usr/bin/env bash
# Builds the Debian package of the program alone (no tests, no benchmarks) and prints its path:
# build-package/ecoboard_VERSION_ARCH.deb, to install with apt-get install ./FILE.deb.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" run
cmake -S "$here" -B "$here/build-package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DECOBOARD_TESTS=OFF -DECOBOARD_BENCH=OFF >/dev/null
cmake --build "$here/build-package" -j "${BUILD_JOBS:-$(nproc)}"
(cd "$here/build-package" && cpack -G DEB >/dev/null)
ls "$here"/build-package/ecoboard_*.deb
