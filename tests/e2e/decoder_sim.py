#!/usr/bin/env python3
"""A transponder decoder on 127.0.0.1 for the end-to-end test: takes one connection, answers
the greeting, starts its race clock at "%I&" and reports the crossings of its schedule each at
its race time (run `speed` times faster than the wall clock), stamped with that time. Writes what
the program sent it to `heard` and ends at "%F&" after the reports, or after a bounded wait.

Usage: decoder_sim.py SPEED PORT_FILE HEARD_FILE TRANSPONDER:MS...
"""
import select
import socket
import sys
import time

speed = float(sys.argv[1])
port_file, heard_file = sys.argv[2], sys.argv[3]
schedule = sorted((int(ms), t) for t, ms in (a.split(":") for a in sys.argv[4:]))

server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
server.bind(("127.0.0.1", 0))
server.listen(1)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.getsockname()[1]))
import os
os.replace(port_file + ".tmp", port_file)

server.settimeout(30)
peer, _ = server.accept()
peer.setblocking(False)
heard = b""
deadline = time.monotonic() + 120
t0 = None


def read(wait):
    global heard
    ready, _, _ = select.select([peer], [], [], max(wait, 0))
    if ready:
        data = peer.recv(4096)
        if not data:
            raise SystemExit("the program closed the line")
        heard += data
        with open(heard_file, "wb") as f:
            f.write(heard)


while t0 is None and time.monotonic() < deadline:
    read(0.05)
    if b"%C&" in heard and b"%A&" not in heard[-3:]:
        pass
    if heard.count(b"%C&") == 1 and not getattr(read, "answered", False):
        peer.sendall(b"%A&")
        read.answered = True
    if b"%I&" in heard:
        t0 = time.monotonic()

peer.sendall(b"noise")  # counted as skipped, nothing else
for ms, transponder in schedule:
    due = t0 + ms / 1000.0 / speed
    while time.monotonic() < due:
        read(due - time.monotonic())
    peer.sendall(("%%L%s,%X&" % (transponder, ms)).encode())

while b"%F&" not in heard and time.monotonic() < deadline:
    read(0.1)
