#!/usr/bin/env bash
# Builds everything and runs every test, each where it finds something: the engine under
# ThreadSanitizer, the Qt-free core built for Windows and run under Wine, the fuzzers, every unit
# and widget test under AddressSanitizer and UndefinedBehaviorSanitizer, and in the plain build
# what the sanitizers cannot or should not run: the end-to-end tests of the real program under
# Xvfb (side by side), the package and its install. Prints the time of each stage at the end.
# "quick": the plain build alone with every test but the end-to-end ones, a developer's loop.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-all}
case $mode in
  all | quick) ;;
  *) echo "usage: $0 [quick]" >&2; exit 2 ;;
esac
jobs=${BUILD_JOBS:-$(nproc)}
# The end-to-end tests mostly wait for windows and for their sped-up clocks, so more of them run
# at once than there are cores: at least 4, at most 8 (as many as were tried for flakiness).
e2e_jobs=${E2E_JOBS:-$((jobs < 4 ? 4 : jobs > 8 ? 8 : jobs))}

# Every build compiles through ccache. The paths are taken relative to the checkout and the
# working folder is left out of the hash, so a clone in another folder finds the same entries.
launcher=()
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$here CCACHE_NOHASHDIR=1
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# The cache's hits and misses of this run, from its counters before and after.
ccache_counts() {
  ccache --print-stats 2>/dev/null | awk -F'\t' '
    $1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { hits += $2 }
    $1 == "cache_miss" { misses += $2 }
    END { print hits + 0, misses + 0 }'
}
[ ${#launcher[@]} -eq 0 ] || read -r ccache_hits0 ccache_misses0 < <(ccache_counts)

# The sanitizer builds at -O1 with line tables only, as the sanitizers advise: their reports keep
# function, file and line, and they compile in about two thirds of the time of -O2 -g.
sanitizer_flags=("-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG")

# The time table: each stage's wall time, printed at the end, and the stage that failed.
stage_names=() stage_times=() stage_now="" stage_t0=0
stage() {  # name, command...
  stage_now=$1; shift
  stage_t0=$EPOCHREALTIME
  "$@"
  stage_names+=("$stage_now")
  stage_times+=("$(elapsed "$stage_t0")")
  stage_now=""
}
elapsed() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }'; }
script_t0=$EPOCHREALTIME
time_table() {
  local status=$? i
  echo
  echo "Stage times (s):"
  for i in "${!stage_names[@]}"; do printf '  %-34s %8s\n' "${stage_names[$i]}" "${stage_times[$i]}"; done
  [ -n "$stage_now" ] && printf '  %-34s %8s  FAILED\n' "$stage_now" "$(elapsed "$stage_t0")"
  printf '  %-34s %8s\n' "total" "$(elapsed "$script_t0")"
  if [ "$status" -ne 0 ]; then
    echo "FAILED${stage_now:+ in stage \"$stage_now\"} (status $status)"
  fi
  if [ ${#launcher[@]} -gt 0 ]; then
    local hits misses
    read -r hits misses < <(ccache_counts)
    echo "ccache: $((hits - ccache_hits0)) hits, $((misses - ccache_misses0)) misses"
  fi
}
trap time_table EXIT

build() {  # dir, cmake options...
  local dir=$1; shift
  cmake -S "$here" -B "$here/$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$here/$dir" -j "$jobs"
}
in_dir() { (cd "$here/$1" && shift && "$@"); }
with_clang() { CXX=clang++ "$@"; }  # a command, a function too, that configures with clang
fuzz() {  # target, libFuzzer options...
  local target=$1; shift
  in_dir build-fuzz bash -c '"$@" 2>&1 | tail -n 2' fuzz "tests/fuzz/$target" "$@"
}

# The Windows core's tests under one Wine server kept up through the whole run: left to itself it
# ends a moment after the last program, and a program starting just then loses its connection to
# it ("wine client error: recvmsg: Connection reset by peer"), a failure that is no test's.
wine_tests() {
  local prefix=$here/build-mingw/wineprefix status=0
  local server=${ECOBOARD_WINESERVER:-/usr/lib/wine/wineserver64}
  mkdir -p "$prefix"
  WINEPREFIX=$prefix "$server" -p                         # before any program, so theirs is it
  ECOBOARD_WINEPREFIX=$prefix "$here/cmake/wine-run.sh"  # the prefix, made once
  in_dir build-mingw ctest --output-on-failure -j "$jobs" || status=$?
  WINEPREFIX=$prefix "$server" -k || true
  return "$status"
}

stage "packages (apt)" "$here/scripts/deps.sh" test

if [ "$mode" = quick ]; then
  stage "build: plain" build build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECOBOARD_UNIT_TESTS=ON
  stage "tests: plain, all but e2e" in_dir build ctest --output-on-failure -j "$jobs" -LE e2e
  exit 0
fi

# The browser tests' puppeteer-core, exactly as its lock file has it.
stage "npm ci" in_dir tests/e2e/live_view npm ci --no-audit --no-fund --silent

stage "build: thread" build build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitizer_flags[@]}" \
  -DECOBOARD_CORE_ONLY=ON -DECOBOARD_SANITIZE=thread
stage "tests: thread" in_dir build-tsan env TSAN_OPTIONS="halt_on_error=1" \
  ctest --output-on-failure -j "$jobs"

# The Qt-free core for Windows (MinGW-w64), every test under Wine in a prefix made afresh.
rm -rf "$here/build-mingw/wineprefix"
stage "build: windows" build build-mingw -DCMAKE_TOOLCHAIN_FILE="$here/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECOBOARD_CORE_ONLY=ON -DECOBOARD_BENCH=OFF
stage "tests: windows (wine)" wine_tests

stage "build: fuzz" with_clang build build-fuzz -DECOBOARD_CORE_ONLY=ON -DECOBOARD_TESTS=OFF \
  -DECOBOARD_BENCH=OFF -DECOBOARD_FUZZ=ON -DECOBOARD_SANITIZE=address,undefined,fuzzer-no-link
# Each fuzzer for a bounded time: the shortest-lap parsing against an independent reading, the
# journal's reader and replay on arbitrary bytes, the race day's entries import with its export
# read back, the live view's request targets, the decoder's messages read whole and in pieces.
stage "fuzz: min_lap (60 s)" fuzz min_lap_fuzz -max_total_time=60
stage "fuzz: journal (45 s)" fuzz journal_fuzz -max_total_time=45 -max_len=4096
stage "fuzz: entries_csv (30 s)" fuzz entries_csv_fuzz -max_total_time=30 -max_len=2048
stage "fuzz: web_routes (30 s)" fuzz web_routes_fuzz -max_total_time=30 -max_len=1024
stage "fuzz: decoder (20 s)" fuzz decoder_fuzz -max_total_time=20 -max_len=512

# Every unit and widget test, and the end-to-end tests that check what only a sanitizer sees
# (label "sanitize": leaks at exit).
stage "build: address,undefined" build build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo "${sanitizer_flags[@]}" \
  -DECOBOARD_SANITIZE=address,undefined
asan_env=(env ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1")
stage "tests: address,undefined" in_dir build-asan "${asan_env[@]}" \
  ctest --output-on-failure -j "$jobs" -LE 'e2e|packaging|bench'
stage "tests: address,undefined, e2e" in_dir build-asan "${asan_env[@]}" \
  ctest --output-on-failure -j "$e2e_jobs" -L sanitize

# The plain build: the end-to-end tests, the package and its install, the files as written. Its
# unit tests are not even compiled here (the sanitizer build has run them), so it has a folder of
# its own: "build" stays a whole build for the quick loop and for work by hand.
stage "build: plain" build build-plain -DCMAKE_BUILD_TYPE=RelWithDebInfo -DECOBOARD_UNIT_TESTS=OFF
stage "tests: plain (e2e, packaging)" in_dir build-plain ctest --output-on-failure -j "$e2e_jobs" \
  -L 'e2e|packaging|bench'
