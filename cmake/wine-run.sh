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
# Wine itself now and then fails around a program rather than in it, more often with many
# programs at once: the program never starts (its address space laid out so that Wine cannot map
# what it needs, "failed to map the shared user data", or its server's connection reset), and
# then it has not written a line, where every test program writes its first line at once; or
# Wine's loader asserts as the program ends ("Inconsistency detected by ld.so"). Such a run says
# nothing of the program: it is run again, at most twice, and said so.
for attempt in 1 2 3; do
  status=0
  "$wine" "$@" >"$out" 2>"$err" || status=$?
  [ "$status" -eq 0 ] && break
  if [ -s "$out" ] && ! grep -q 'Inconsistency detected by ld.so' "$err"; then
    break
  fi
  [ "$attempt" -lt 3 ] && echo "wine-run: Wine failed around $1 (status $status), run again" >&2
done
cat "$out"
cat "$err" >&2
[ "$status" -eq 0 ] || echo "wine-run: $1 ended with status $status" >&2
exit "$status"
