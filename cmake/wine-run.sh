#!/usr/bin/env bash
# Runs a Windows program under Wine, headless, in a prefix of the build's own
# (ECOBOARD_WINEPREFIX, or wineprefix/ in the current build folder). The first
# start makes the prefix, under a lock, so that parallel tests wait for it
# instead of each making one. Without a program it only makes the prefix.
set -euo pipefail
wine=${ECOBOARD_WINE:-/usr/lib/wine/wine64}
if [ -z "${ECOBOARD_WINEPREFIX:-}" ]; then
  # ctest runs each test in its build folder; find the build's top by its cache.
  top=$PWD
  while [ "$top" != / ] && [ ! -f "$top/CMakeCache.txt" ]; do top=$(dirname "$top"); done
  [ "$top" = / ] && top=$PWD
  ECOBOARD_WINEPREFIX=$top/wineprefix
fi
export WINEPREFIX=$ECOBOARD_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
# No display, no Mono or Gecko installers: the tests are console programs.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winex11.drv=}
unset DISPLAY WAYLAND_DISPLAY

if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    "$wine" wineboot.exe --init </dev/null >/dev/null 2>&1 9>&-
    touch "$WINEPREFIX/.ready"
  fi
  exec 9>&-
fi
[ $# -eq 0 ] && exit 0

# Wine's server and the helper processes it starts outlive the program by a few seconds and
# hold on to the output they were started with; ctest waits for the end of a test's output.
# So the program writes into files of its own, passed on once it has ended.
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
status=0
"$wine" "$@" >"$out" 2>"$err" || status=$?
cat "$out"
cat "$err" >&2
exit "$status"
