#!/usr/bin/env bash
# Builds everything and runs every test: the plain build, the tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, the engine under ThreadSanitizer, and the
# Qt-free core built for Windows and run under Wine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/deps.sh" test
jobs=${BUILD_JOBS:-$(nproc)}
# The browser test's puppeteer-core, exactly as its lock file has it.
(cd "$here/tests/e2e/live_view" && npm ci --no-audit --no-fund >/dev/null)

build() {  # dir, cmake options...
  local dir=$1; shift
  cmake -S "$here" -B "$here/$dir" -G Ninja "$@" >/dev/null
  cmake --build "$here/$dir" -j "$jobs"
}

build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECOBOARD_CORE_ONLY=ON -DECOBOARD_SANITIZE=thread
(cd "$here/build-tsan" && TSAN_OPTIONS="halt_on_error=1" ctest --output-on-failure -j "$jobs")

# The Qt-free core for Windows (MinGW-w64), every test under Wine in a prefix made afresh.
rm -rf "$here/build-mingw/wineprefix"
build build-mingw -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DECOBOARD_CORE_ONLY=ON -DECOBOARD_BENCH=OFF
(cd "$here/build-mingw" && ctest --output-on-failure -j "$jobs")

# The shortest-lap parsing, fuzzed against an independent reading for a bounded time.
CXX=clang++ build build-fuzz -DECOBOARD_CORE_ONLY=ON -DECOBOARD_TESTS=OFF -DECOBOARD_BENCH=OFF \
  -DECOBOARD_FUZZ=ON -DECOBOARD_SANITIZE=address,undefined,fuzzer-no-link
(cd "$here/build-fuzz" && tests/fuzz/min_lap_fuzz -max_total_time=60 2>&1 | tail -n 2)
# The journal's reader and replay on arbitrary bytes, for a bounded time.
(cd "$here/build-fuzz" && tests/fuzz/journal_fuzz -max_total_time=45 -max_len=4096 2>&1 | tail -n 2)
# The race day's entries import and its export read back, for a bounded time.
(cd "$here/build-fuzz" && tests/fuzz/entries_csv_fuzz -max_total_time=30 -max_len=2048 2>&1 | tail -n 2)
# The live view's request targets, for a bounded time.
(cd "$here/build-fuzz" && tests/fuzz/web_routes_fuzz -max_total_time=30 -max_len=1024 2>&1 | tail -n 2)

build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECOBOARD_SANITIZE=address,undefined
(cd "$here/build-asan" && ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1" \
   ctest --output-on-failure -j "$jobs")

build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$here/build" && ctest --output-on-failure -j "$jobs")
