#!/usr/bin/env bash
# The board comes back where the official left it: moved and resized, then the program killed (no
# Exit, as in a crash), the next run shows it at the same place and size; moved once more and
# ended through "Выход", the run after that again.
# Usage: window_place_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

e2e_work=$(mktemp -d)
cp "$exe" "$e2e_work/ecoboard"
start_xvfb_own

place_of() {
  xdotool getwindowgeometry "$1" | awk '/Position:/ {p=$2} /Geometry:/ {g=$2} END {print p " " g}'
}
start_board() {
  "$e2e_work/ecoboard" >/dev/null 2>&1 &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "scoreboard did not appear"
  sleep 0.3
}
# Moves and resizes the board and waits until it stands there; prints where it stands.
place_board() {
  local x=$1 y=$2 w=$3 h=$4 got=""
  # The board answers a new size with the width of its proportions; a move that comes before that
  # answer can be undone by it, so the move is asked again until the board stands there.
  xdotool windowsize "$board" "$w" "$h"
  for i in $(seq 50); do
    [ $((i % 5)) -eq 1 ] && xdotool windowmove "$board" "$x" "$y"
    sleep 0.1
    got=$(place_of "$board")
    [ "${got%% *}" = "$x,$y" ] && [ "${got#* }" != "579x315" ] && break
  done
  [ "${got%% *}" = "$x,$y" ] || fail "the board did not move to $x,$y: $got"
  wait_remembered "$got"
  echo "$got"
}
# Waits until the board's settings hold the place $1 ("x,y wxh", as place_of prints it; no window
# manager, so no frame around it). The board writes a place once the window has rested there a
# moment, on a loaded machine well after it stands there: a kill before that loses it, rightly.
wait_remembered() {
  local pos=${1%% *} size=${1#* } conf=$XDG_CONFIG_HOME/ecoboard/board.conf
  local rect="frame=@Rect(${pos%,*} ${pos#*,} ${size%x*} ${size#*x})"
  for _ in $(seq 100); do
    grep -qxF "$rect" "$conf" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the place $1 was not remembered: $(grep '^frame=' "$conf" 2>/dev/null)"
}

start_board
left=$(place_board 120 90 579 400)
kill -9 "$prog"
wait "$prog" 2>/dev/null || true
start_board
again=$(place_of "$board")
[ "$again" = "$left" ] || fail "after a killed run the board stands at $again, left at $left"
echo "after a killed run: $again"

left=$(place_board 300 200 579 350)
size=${left#* }
click_at "$board" $((${size%x*} - 38)) $((${size#*x} - 21))   # "Выход", anchored bottom right
for _ in $(seq 50); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
start_board
again=$(place_of "$board")
[ "$again" = "$left" ] || fail "after Exit the board stands at $again, left at $left"
echo "after Exit: $again"
echo "window place e2e: passed"
