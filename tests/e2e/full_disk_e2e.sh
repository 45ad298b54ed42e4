#!/usr/bin/env bash
# The real program on a disk that is full when the race is confirmed: the failure is reported, no
# partial or temporary file is left beside the program (the race journal stands there already),
# and after space is freed the answer Yes to "try again" writes the whole protocol. Needs the right
# to mount a tmpfs (root); exits with 77 (skipped) without it.
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"

e2e_work=$(mktemp -d)
disk="$e2e_work/disk"
mkdir -p "$disk"
size_k=$(( $(stat -c %s "$exe") / 1024 + 256 ))
if ! mount -t tmpfs -o "size=${size_k}k" tmpfs "$disk" 2>/dev/null; then
  echo "SKIP: cannot mount a tmpfs here"
  rm -rf "$e2e_work"
  exit 77
fi
# Stops what the script started as e2e_cleanup does (a pid of a program that has ended may be
# another test's by now), then unmounts the disk before the folder goes.
cleanup() {
  local keep=${E2E_KEEP:-}
  E2E_KEEP=1 e2e_cleanup
  umount -l "$disk" 2>/dev/null || true
  [ -z "$keep" ] && rm -rf "$e2e_work"
  return 0
}
trap cleanup EXIT
cp "$exe" "$disk/ecoboard"
start_xvfb

# The clock runs at the real rate and jumps forward to end the race.
lib=$(ls /usr/lib/*/faketime/libfaketime.so.1 2>/dev/null | head -n 1)
[ -n "$lib" ] || fail "libfaketime not found (Debian package faketime)"
offset="$e2e_work/offset"
echo "+0" >"$offset"
env -u FAKETIME "LD_PRELOAD=$lib" "FAKETIME_TIMESTAMP_FILE=$offset" FAKETIME_CACHE_DURATION=1 \
  "$disk/ecoboard" >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5

arm_hydro_race "$board" 7 ""                    # five boats, the preset shortest lap
click_at "$board" 490 264                      # "СТАРТ!"
echo "+400" >"$offset"                         # past the finish
sleep 3

dd if=/dev/zero of="$disk/filler" bs=4k 2>/dev/null || true
click_at "$board" 454 236                      # "Подтвердить"

# The box with the failure (the program's name is its title), then the question.
box_id() {
  local not=${1:-} id
  for _ in $(seq 100); do
    id=$(xdotool search --onlyvisible --name "$message_box" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && [ "$id" != "$not" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}
answer() { xdotool windowfocus --sync "$1" key Return; }

failure=$(box_id) || fail "no failure was reported on the full disk"
# The race's journal stands beside the program from the arming on, and the lock by which the
# running program holds the folder; nothing else may.
left=$(cd "$disk" && ls -A | grep -v -e '\.journal$' -e '^\.ecoboard\.lock$' | sort | tr '\n' ' ')
[ "$left" = "ecoboard filler " ] || fail "the failure left files behind: $left"
answer "$failure"
question=$(box_id "$failure") || fail "no question whether to try again"
echo "full disk: reported, nothing left behind, asked to try again"

rm -f "$disk/filler"
answer "$question"                             # Yes, the default
for _ in $(seq 50); do compgen -G "$disk/*.txt" >/dev/null && break; sleep 0.1; done
protocols=("$disk"/*.txt)
[ -f "${protocols[0]}" ] || fail "no protocol after the second attempt"
[ ${#protocols[@]} -eq 1 ] || fail "more than one protocol: ${protocols[*]}"
text=$(iconv -f WINDOWS-1251 -t UTF-8 "${protocols[0]}" | tr -d '\r')
grep -qx "Количество участников: 5" <<<"$text" || fail "the protocol has no racer count"
[ "$(grep -c '^Номер гонщика: ' <<<"$text")" -eq 5 ] || fail "the protocol lacks racer sections"
[ "$(tail -c 2 "${protocols[0]}" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "the protocol is cut"
sleep 0.5
xdotool search --onlyvisible --name "$message_box" >/dev/null 2>&1 &&
  fail "a box is still open after the second attempt"
echo "retry after freeing space: the whole protocol"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e full disk: passed"
