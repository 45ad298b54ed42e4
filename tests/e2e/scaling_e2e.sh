#!/usr/bin/env bash
# The scoreboard keeps its proportions in a real X window: a size whose width does not belong to
# its height snaps back to the width that does, a corner scales the whole board, and the creation
# size comes back exactly. Sizes are client sizes; the board counts its outer size with an 8 x 34
# frame, so an outer height H gives the outer width round(587 * H / 349).
# Usage: scaling_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

e2e_work=$(mktemp -d)
cp "$exe" "$e2e_work/ecoboard"
start_xvfb_own
"$e2e_work/ecoboard" >/dev/null 2>&1 &
e2e_pids+=($!)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
xdotool windowmove "$board" 0 0
sleep 0.5

size_of() { xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'; }

# Asks for a client size and waits until the window settles on the expected one.
expect_size() {
  local ask=$1 want=$2 got=""
  xdotool windowsize "$board" "${ask%x*}" "${ask#*x}"
  for _ in $(seq 50); do
    got=$(size_of "$board")
    [ "$got" = "$want" ] && { echo "asked $ask, got $got"; return 0; }
    sleep 0.1
  done
  fail "asked $ask: the window is $got, expected $want"
}

expect_size 579x315 579x315
# Outer height 500 belongs to outer width 841 (840.97 rounded).
expect_size 579x466 833x466
# Only the width changed: it snaps back to the width of the same height.
expect_size 1000x466 833x466
expect_size 700x466 833x466
# Twice the creation size, through a corner.
expect_size 1166x664 1166x664
# Back to the creation size.
expect_size 579x315 579x315
# Far beyond the 1280 x 1024 screen: the largest board it shows, outer 1280 x 761 (the width
# binds: 1280 / 587 < 1024 / 349), never the 55 112-pixel-wide window the height asks for.
expect_size 579x32767 1272x727
expect_size 579x315 579x315

# A move that ends within 10 px of the screen's edges stands at them once the window rests.
position_of() { xdotool getwindowgeometry "$1" | awk '/Position:/ {print $2}'; }
expect_position() {
  local to=$1 want=$2 got=""
  xdotool windowmove "$board" "${to%,*}" "${to#*,}"
  sleep 0.6  # past the pause after which the window counts as at rest
  for _ in $(seq 50); do
    got=$(position_of "$board")
    [ "$got" = "$want" ] && { echo "moved to $to, stands at $got"; return 0; }
    sleep 0.1
  done
  fail "moved to $to: the window stands at $got, expected $want"
}
expect_position 7,9 0,0
expect_position 300,200 300,200
# The right and bottom edges. Without a window manager there is no frame: 1280 - 579 = 701,
# 1024 - 315 = 709.
expect_position 695,703 701,709
expect_position 686,694 686,694
echo "e2e scaling: passed"
