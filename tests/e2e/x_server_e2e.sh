#!/usr/bin/env bash
# The X server the scripts start keeps a client that is still connecting when the last connected
# one goes: a program started just as the one before it was killed must find its display. A
# client connects and holds back its setup, the only other client is killed, and then the setup
# must be answered. (A server that resets when its last client leaves drops the first one here.)
# Usage: x_server_e2e.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
command -v python3 >/dev/null || { echo "SKIP: no python3"; exit 77; }
command -v xprop >/dev/null || { echo "SKIP: no xprop (Debian package x11-utils)"; exit 77; }
trap e2e_cleanup EXIT
e2e_work=$(mktemp -d)
start_xvfb

for round in 1 2 3; do
  # The only connected client: it prints the root window's properties once it is.
  xprop -root -spy >"$e2e_work/other.out" 2>/dev/null &
  other=$!
  e2e_pids+=($other)
  for _ in $(seq 200); do
    [ -s "$e2e_work/other.out" ] && break
    sleep 0.05
  done
  [ -s "$e2e_work/other.out" ] || fail "xprop did not connect"
  # Connected and setup pending; once the server has taken it, the other client is killed.
  answer=$(python3 - "${DISPLAY#:}" "$other" <<'EOF'
import os, signal, socket, struct, sys, time
display, other = sys.argv[1], int(sys.argv[2])
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.connect("/tmp/.X11-unix/X" + display)
time.sleep(0.5)  # accepted by now
os.kill(other, signal.SIGKILL)
time.sleep(1)    # its leaving handled
s.settimeout(10)
try:
    s.sendall(b"l\0" + struct.pack("<HHHH", 11, 0, 0, 0) + b"\0\0")
    head = s.recv(8)
except OSError as e:
    head = b""
print("accepted" if head[:1] == b"\1" else "dropped" if not head else "refused")
EOF
  )
  wait "$other" 2>/dev/null || true
  [ "$answer" = accepted ] || fail "round $round: a client connecting as the last one left was $answer"
done
echo "x server e2e: passed"
