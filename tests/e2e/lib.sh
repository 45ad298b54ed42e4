# Helpers for driving the real program under Xvfb with xdotool. Sourced by the e2e scripts.

e2e_pids=()
e2e_cleanup() {
  local p
  for p in "${e2e_pids[@]}"; do kill "$p" 2>/dev/null || true; done
  for p in "${e2e_pids[@]}"; do wait "$p" 2>/dev/null || true; done
  [ -n "${e2e_work:-}" ] && [ -z "${E2E_KEEP:-}" ] && rm -rf "$e2e_work"
  return 0
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# Starts Xvfb on a free display number and exports DISPLAY.
start_xvfb() {
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    e2e_pids+=($!)
    export DISPLAY=":$n"
    for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
    fail "Xvfb did not start on :$n"
  done
  fail "no free display"
}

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
