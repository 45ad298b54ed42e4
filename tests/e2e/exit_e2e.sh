#!/usr/bin/env bash
# "Выход" ends the real program quickly, with status 0 and without a sanitizer report, from each
# situation in which it is enabled: right after start-up, after a cancelled race, and right after
# "Подтвердить" while the workers are still handing the final displays over. On the way, every close
# request a window manager would send is refused, twice, in every situation, and the disabled Exit
# does nothing while a race is armed or runs.
# Usage: exit_e2e.sh PATH_TO_ecoboard [PATH_TO_x_probe PATH_TO_closable_window]
# Without the two helpers the close requests are not tried.
set -euo pipefail
exe=$(readlink -f "$1")
probe=${2:+$(readlink -f "$2")}
closable=${3:+$(readlink -f "$3")}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

# From the release of Exit to the end of the process. The sanitizer build checks for leaks at
# exit, which takes a few hundred milliseconds of this.
exit_bound_ms=${E2E_EXIT_BOUND_MS:-3000}
speed=20

e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
start_xvfb_own

prog="" board="" run_dir=""
# Starts a fresh copy of the program in its own folder (the protocol goes beside it); $1 names the run.
start_program() {
  run_dir="$e2e_work/$1"
  mkdir -p "$run_dir"
  cp "$exe" "$run_dir/ecoboard"
  shift
  "$@" "$run_dir/ecoboard" >"$run_dir/stdout" 2>"$run_dir/stderr" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "$(basename "$run_dir"): scoreboard did not appear"
  sleep 0.5
}

alive() { kill -0 "$prog" 2>/dev/null || fail "$(basename "$run_dir"): the program ended: $*"; }

no_sanitizer_report() {
  if grep -E -q 'ERROR: [A-Za-z]+Sanitizer|runtime error:' "$run_dir/stderr"; then
    cat "$run_dir/stderr" >&2
    fail "$(basename "$run_dir"): sanitizer report"
  fi
}

# Clicks Exit (after the xdotool steps in "$@", in one burst) and checks the end, timed from the
# button's release. Press and release are sent apart: xdotool's "click" idles 100 ms after them.
exit_and_check() {
  local name t0 took status=0
  name=$(basename "$run_dir")
  xdotool "$@" mousemove --window "$board" 540 293 mousedown 1 mouseup 1
  t0=$(now_ms)
  took=$(wait_end_ms "$prog" "$exit_bound_ms" "$t0") || {
    kill -KILL "$prog" 2>/dev/null || true
    fail "$name: still running ${exit_bound_ms} ms after Exit"
  }
  wait "$prog" || status=$?
  no_sanitizer_report
  [ "$status" -eq 0 ] || { cat "$run_dir/stderr" >&2; fail "$name: exit status $status"; }
  echo "$name: ended ${took} ms after the release of Exit, status 0"
}

# A click on the disabled Exit while a race is armed or runs must leave the program running.
exit_is_disabled() {
  click_at "$board" 540 293
  sleep 0.3
  alive "the disabled Exit ended it ($1)"
}

viewable() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }

# Two rounds of a close request to the scoreboard and one to the about dialog, all refused. After
# each request to the scoreboard, a click on "?" that maps the dialog shows that the scoreboard
# handled the request and is still there; the dialog's unmapping at "Закрыть" shows that it had
# stayed open.
refuses_close() {
  local situation=$1 about round
  [ -n "$probe" ] || return 0
  for round in 1 2; do
    "$probe" close "$board" || fail "$situation: the scoreboard does not take close requests"
    "$probe" map "О программе" 5000 -- xdotool mousemove --window "$board" 432 293 click 1 >/dev/null ||
      fail "$situation: close request $round closed the scoreboard or stopped it answering"
    viewable "$board" || fail "$situation: close request $round closed the scoreboard"
    about=$(wait_window "О программе") || fail "$situation: about dialog not visible"
    "$probe" close "$about" || fail "$situation: the about dialog does not take close requests"
    "$probe" unmap "О программе" 5000 -- xdotool mousemove --window "$about" 179 296 click 1 \
      >/dev/null || fail "$situation: close request $round closed the about dialog"
  done
  viewable "$board" || fail "$situation: the scoreboard is gone"
  alive "after close requests ($situation)"
  echo "$situation: close requests refused"
}

# Arms a race of twelve in the parameters dialog. The class list keeps its choice between races;
# a fresh program starts at "Стандарт, 8 мин" and three down gives "Гидро, 5 мин".
arm_race() {
  local dialog
  click_at "$board" 454 236                    # "Старт"
  dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
  click_at "$dialog" 230 90
  xdotool key Down Down Down
  click_at "$dialog" 170 138                   # shortest lap: 2 s
  xdotool key ctrl+a
  xdotool type "2"
  click_at "$dialog" 100 176                   # "Начать гонку"
  wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"
}

# The refusals must mean something: the same request closes a Qt window that does not refuse it.
if [ -n "$probe" ]; then
  "$closable" >/dev/null 2>&1 &
  closable_pid=$!
  e2e_pids+=($closable_pid)
  window=$(wait_window "Closable window") || fail "the closable window did not appear"
  "$probe" close "$window" || fail "the closable window does not take close requests"
  wait_end_ms "$closable_pid" 5000 >/dev/null || fail "a close request does not reach a Qt window"
fi

# 1. Right after start-up.
start_program idle
refuses_close "idle"
exit_and_check

# 2. Armed, started, stopped, cancelled.
start_program cancelled
arm_race
refuses_close "armed"
exit_is_disabled "armed"
click_at "$board" 490 264                      # "СТАРТ!"
xdotool key F1 F2 F3
refuses_close "running"
exit_is_disabled "running"
click_at "$board" 454 236                      # "СТОП"
refuses_close "stopped"
exit_is_disabled "stopped"
click_at "$board" 531 236                      # "Отменить"
refuses_close "cancelled"
exit_and_check

# 3. A whole race of twelve on a clock twenty times faster, finished by time; Exit is clicked in the
# same burst as "Подтвердить", so it arrives while the workers hand over the final panels and places.
fast_clock "$speed"
start_program confirmed "${fast_clock_cmd[@]}"
arm_race
click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)
keys=(F1 F2 F3 F4 F5 F6 F7 F8 F9 F10 F11 F12)
refuses_close "running on the fast clock"
while [ $(($(now_ms) - start)) -lt $((300000 / speed - 1000)) ]; do
  xdotool key --delay 15 "${keys[@]}"
  sleep 0.1
done
while [ $(($(now_ms) - start)) -lt $((300000 / speed + 1000)) ]; do sleep 0.1; done
refuses_close "finished"
exit_is_disabled "finished"
xdotool key "${keys[@]}"                       # the closing crossings
sleep 0.5
exit_and_check mousemove --window "$board" 454 236 mousedown 1 mouseup 1
protocols=("$run_dir"/*.txt)
[ -f "${protocols[0]}" ] || fail "no protocol was written before Exit"
"$here/check_protocol.sh" "${protocols[0]}" 12 300000 >"$run_dir/results" ||
  fail "the protocol written before Exit is incomplete"
while read -r n laps _ secs; do
  [ "$laps" -ge 5 ] && [ "$secs" -gt 0 ] || fail "racer $n: $laps laps, $secs ms after the finish"
done <"$run_dir/results"
echo "e2e exit: passed"
