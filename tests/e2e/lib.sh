# Helpers for driving the real program under Xvfb with xdotool. Sourced by the e2e scripts.

# A command that fails outside the scripts' own checks ends a script under set -e without a word:
# it names itself and its line, in functions and substitutions too (where it need not end it).
set -o errtrace
trap 'echo "failed (status $?): \"$BASH_COMMAND\" at ${BASH_SOURCE[0]##*/}:$LINENO" >&2' ERR

e2e_pids=()
e2e_cleanup() {
  local p
  # Only what this script started and still runs: the pid of a process that has ended may by now
  # be another test's (pids wrap around within minutes on a busy machine), even its X server.
  for p in "${e2e_pids[@]}"; do
    [ "$(parent_of "$p")" = "$BASHPID" ] && kill "$p" 2>/dev/null || true
  done
  for p in "${e2e_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${e2e_work:-}" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$e2e_work"
  return 0
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# The parent's pid of process $1, empty once it has ended (the name in /proc's stat may hold spaces).
parent_of() { sed -n 's/.*) [A-Za-z] \([0-9]*\) .*/\1/p' "/proc/$1/stat" 2>/dev/null || true; }

# Starts Xvfb and exports DISPLAY: on display number $ECOBOARD_DISPLAY when that is set (to run
# beside another X server on a number known to be free), otherwise on one the server picks itself.
start_xvfb() { start_xvfb_own "$@"; }

# The titles of the program's message boxes and questions, as a name pattern for wait_window.
message_box='^(Сообщение|Вопрос)$'

# Prints the id of the visible window whose name matches $1, waiting up to $2 seconds (default 20).
wait_window() {
  local name=$1 limit=${2:-20} id
  for _ in $(seq $((limit * 10))); do
    id=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits until no visible window matches $1.
wait_window_gone() {
  local name=$1 limit=${2:-20}
  for _ in $(seq $((limit * 10))); do
    xdotool search --onlyvisible --name "$name" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Clicks at client coordinates x y of window id.
click_at() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.2
}

# Arms a race of "Гидро, 5 мин" through the parameters dialog of the board window $1: $2 steps
# down the count list (7 gives 5 boats, 0 keeps the preset), $3 the shortest lap in seconds (""
# keeps the preset), $4 steps down the heat list (0 keeps the preset).
arm_hydro_race() {
  local board=$1 count_downs=${2:-7} min_lap=${3-2} heat_downs=${4:-0} dialog
  click_at "$board" 454 236                      # "Старт"
  dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
  click_at "$dialog" 230 90                      # class list: three down gives "Гидро, 5 мин"
  xdotool key Down Down Down
  if [ "$count_downs" -gt 0 ]; then
    click_at "$dialog" 230 42                    # count list
    for _ in $(seq "$count_downs"); do xdotool key Down; done
  fi
  if [ "$heat_downs" -gt 0 ]; then
    click_at "$dialog" 60 90                     # heat list
    for _ in $(seq "$heat_downs"); do xdotool key Down; done
  fi
  if [ -n "$min_lap" ]; then
    click_at "$dialog" 170 138                   # shortest lap
    xdotool key ctrl+a
    xdotool type "$min_lap"
  fi
  click_at "$dialog" 100 176                     # "Начать гонку"
  wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"
}

# Arguments go to Xvfb (e.g. -ardelay 250 -arinterval 25 for a faster auto-repeat). Without
# ECOBOARD_DISPLAY the server reports the display it chose once it accepts clients, so two runs
# starting at the same moment cannot end up on one display. A key repeats only when held for 10 s:
# on a loaded machine xdotool can be kept from releasing a tapped key for longer than the usual
# 660 ms, and the repeats would count as crossings. A script that holds keys on purpose passes
# its own -ardelay.
# The server never resets. Left to itself it resets whenever its last client leaves, and drops
# with it every client still in its connection setup: a program started just as the one before it
# was killed, or just as an xdotool call ended, gets "could not connect to display" from a server
# that is alive. A killed program's windows and resources go with it all the same.
start_xvfb_own() {
  set -- -noreset -ardelay 10000 "$@"
  local numfile n
  # The program's own settings (where the board was left) go into the run's work folder, never
  # into those of the user who runs the tests.
  if [ -n "${e2e_work:-}" ]; then
    mkdir -p "$e2e_work/config"
    export XDG_CONFIG_HOME=$e2e_work/config
  fi
  if [ -n "${ECOBOARD_DISPLAY:-}" ]; then
    n=${ECOBOARD_DISPLAY#:}
    # Another server there would take the test's windows and keys without a word.
    xdpyinfo -display ":$n" >/dev/null 2>&1 && fail "display :$n is already in use"
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp "$@" >/dev/null 2>&1 &
    local server=$!
    e2e_pids+=($server)
    export DISPLAY=":$n"
    for _ in $(seq 50); do
      kill -0 "$server" 2>/dev/null || fail "Xvfb could not start on :$n"
      xdpyinfo >/dev/null 2>&1 && return 0
      sleep 0.1
    done
    fail "Xvfb did not start on :$n"
  fi
  numfile=$(mktemp)
  # Servers choosing their displays at one moment can clear each other's sockets (each clears
  # what it finds on a number it tries), and a test then loses its display midway: they choose
  # one after the other, under a lock of this machine's tests.
  local lock
  exec {lock}>"${TMPDIR:-/tmp}/ecoboard-e2e-xvfb.lock"
  flock "$lock"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" 3>"$numfile" {lock}>&- >/dev/null 2>&1 &
  e2e_pids+=($!)
  for _ in $(seq 100); do
    n=$(tr -dc '0-9' <"$numfile")
    [ -n "$n" ] && break
    sleep 0.1
  done
  # Its sockets are made before it tells its number.
  exec {lock}>&-
  rm -f "$numfile"
  [ -n "$n" ] || fail "Xvfb did not report a display"
  export DISPLAY=":$n"
}

# The scripts' common opening: everything started is stopped and the work folder removed on exit;
# a work folder of the run's own ($e2e_work) with the program $1 copied into it as ecoboard; an X
# server of its own (the rest of the arguments go to start_xvfb), the program's settings in the
# work folder.
e2e_open() {
  local exe=$1
  shift
  trap e2e_cleanup EXIT
  e2e_work=$(mktemp -d)
  cp "$exe" "$e2e_work/ecoboard"
  start_xvfb "$@"
}

# Wall-clock milliseconds, for bounds measured from a script.
now_ms() { echo $(($(date +%s%N) / 1000000)); }

# Waits until process $1 has ended, at most $2 ms after the moment $3 (now_ms; default now), and
# prints the milliseconds from that moment to its end. Fails if it is still running by then.
wait_end_ms() {
  local pid=$1 limit=$2 t0=${3:-$(now_ms)}
  while kill -0 "$pid" 2>/dev/null; do
    [ $(($(now_ms) - t0)) -gt "$limit" ] && return 1
    sleep 0.01
  done
  echo $(($(now_ms) - t0))
}

# Sets the array fast_clock_cmd to an env command that runs a program on a clock $1 times faster:
# "${fast_clock_cmd[@]}" PROGRAM. The faketime wrapper forks, so its pid is not the program's;
# preloading the library directly keeps one process to time, sample and kill.
# The faketime wrapper is not used at all: killed, it leaves its semaphore in /dev/shm, and a
# later wrapper that gets the same pid refuses to start ("sem_open: File exists").
fast_clock() {
  fast_clock_cmd=(env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x$1")
}

# The path of libfaketime, to preload with FAKETIME set.
faketime_lib() {
  local lib
  lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
  [ -n "$lib" ] || fail "libfaketime not found (Debian package faketime)"
  echo "$lib"
}

# Starts a PulseAudio server of the test's own under folder $1 with one null sink, "rec", of
# signed 16-bit mono at 22050 Hz (the program's own format, so nothing is resampled), and
# exports PULSE_SERVER for the programs started after it. Clients never start a server of
# their own. Returns 77 where PulseAudio or parec is not installed.
start_pulse() {
  local dir=$1
  command -v pulseaudio >/dev/null && command -v parec >/dev/null && command -v pactl >/dev/null || return 77
  mkdir -p "$dir/run" "$dir/home"
  chmod 700 "$dir/run"
  echo "autospawn = no" >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disable-shm=yes --use-pid-file=no --log-target=stderr \
    -L "module-null-sink sink_name=rec format=s16le rate=22050 channels=1" \
    -L "module-native-protocol-unix socket=$dir/pulse.sock auth-anonymous=1" \
    2>"$dir/pulse.log" &
  e2e_pids+=($!)
  export PULSE_SERVER="unix:$dir/pulse.sock"
  local ready=""
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && { ready=1; break; }
    sleep 0.05
  done
  [ -n "$ready" ] || fail "PulseAudio did not start: $(tail -n 3 "$dir/pulse.log")"
  # A new null sink plays nothing for its first seconds; the first recorded samples say it
  # has begun.
  local first
  first=$(timeout 10 parec -d rec.monitor --raw --format=s16le --rate=22050 --channels=1 \
    --latency-msec=10 2>/dev/null | head -c 441 | wc -c || true)
  [ "$first" -gt 0 ] || fail "the null sink plays nothing"
}

# Records what the null sink plays into file $1 until stop_recording; begin_part and end_part
# cut out what was played between them.
start_recording() {
  parec -d rec.monitor --raw --format=s16le --rate=22050 --channels=1 --latency-msec=10 >"$1" &
  recording_pid=$!
  recording_file=$1
  e2e_pids+=($recording_pid)
  # The monitor's first samples take a while to come; what is played before is not recorded.
  for _ in $(seq 100); do
    [ "$(stat -c %s "$1")" -gt 0 ] && return 0
    sleep 0.05
  done
  fail "parec records nothing"
}
begin_part() {
  sleep 0.2
  part_from=$(stat -c %s "$recording_file")
}
# Writes what was recorded since begin_part into file $1.
end_part() {
  sleep 0.3
  local to
  to=$(stat -c %s "$recording_file")
  # The recorder goes on writing: cut the end first, so that no reader stops before its writer
  # (a tail cut off by head is a broken pipe, under pipefail a failure).
  head -c "$to" "$recording_file" | tail -c +$((part_from + 1)) >"$1"
}
stop_recording() {
  sleep 0.3
  kill "$recording_pid" 2>/dev/null || true
  wait "$recording_pid" 2>/dev/null || true
}

# As fast_clock, but the same sped-up clock for every program started with it: $1 times faster
# from the moment $2 (now_ms). Each start continues where that clock stands, so the wall-clock
# time between two runs counts as it would (fast_clock starts every run at the real time).
steady_fast_clock() {
  local lib offset
  lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
  [ -n "$lib" ] || fail "libfaketime not found (Debian package faketime)"
  offset=$(( ($(now_ms) - $2) * ($1 - 1) ))
  fast_clock_cmd=(env "LD_PRELOAD=$lib" "FAKETIME=+$((offset / 1000)).$(printf %03d $((offset % 1000))) x$1")
}
