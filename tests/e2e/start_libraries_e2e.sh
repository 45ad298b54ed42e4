#!/usr/bin/env bash
# With every addition off, the scoreboard maps no library of the sound, the network, the store or
# the sheets: the libraries it maps once its window is up are those a bare Qt Widgets window maps,
# the program's own (not its additions' modules) and the Windows-1251 codec's Qt module, nothing
# else. With the sound switched on at start, its module and the synthesiser come, which shows the
# check sees a library that is loaded later.
# Usage: start_libraries_e2e.sh ECOBOARD MINIMAL_WINDOW
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
exe=$1
bare=$2
e2e_open "$exe"
echo "work folder: $e2e_work"
export HOME=$e2e_work/home
mkdir -p "$HOME"
lib_folder=$(dirname "$(ldd "$exe" | awk '/libboard\.so/ {print $3}')")
[ -d "$lib_folder" ] || fail "the program's own library folder is not found"

# The shared objects process $1 maps, one path each, sorted.
mapped() {
  awk '$6 ~ /\.so/ {print $6}' "/proc/$1/maps" | sort -u
}

# Starts $1 (title $2, the rest its arguments), waits for its window and a moment of its idle
# (timers set at start have run), writes what it maps to $e2e_work/$3, and stops it.
maps_of() {
  local prog title=$2 out=$3 pid
  prog=$1
  shift 3
  "$prog" "$@" >"$e2e_work/$out.stdout" 2>"$e2e_work/$out.stderr" &
  pid=$!
  e2e_pids+=($pid)
  wait_window "$title" >/dev/null || fail "$prog: no window '$title' ($(tail -n 3 "$e2e_work/$out.stderr"))"
  sleep 1
  mapped "$pid" >"$e2e_work/$out"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
}

maps_of "$bare" "Floor window" bare
maps_of "$e2e_work/ecoboard" "Табло" board_off
# The same file names as the bare window's, wherever the system keeps them.
basename -a $(cat "$e2e_work/bare") | sort -u >"$e2e_work/bare.names"
unexpected=()
while read -r path; do
  name=$(basename "$path")
  case "$path" in
    "$lib_folder"/ecoboard-*) unexpected+=("$path (an addition's module)"); continue ;;
    "$lib_folder"/lib*.so) continue ;;
  esac
  case "$name" in
    # The protocol's codec; the C library's own pieces that libraries linked with threads name.
    libQt6Core5Compat.so* | libpthread.so* | libdl.so* | librt.so*) continue ;;
  esac
  grep -qxF "$name" "$e2e_work/bare.names" || unexpected+=("$path")
done <"$e2e_work/board_off"
if [ ${#unexpected[@]} -gt 0 ]; then
  printf '  %s\n' "${unexpected[@]}" >&2
  fail "with every addition off the scoreboard maps ${#unexpected[@]} libraries a bare window does not"
fi
# Named, so the check's failure says what came back.
for absent in libsqlite3 libxlsxwriter libminizip libQt6Network libQt6SerialPort libudev \
  libQt6Multimedia libpulse libespeak-ng libqrencode libQt6Svg libgssapi_krb5 libcrypto; do
  grep -q "/$absent\.so" "$e2e_work/board_off" && fail "with every addition off $absent is mapped"
done
echo "every addition off: $(wc -l <"$e2e_work/board_off") shared objects, the bare window $(wc -l <"$e2e_work/bare")"

# The sound on this run: its module and its libraries are mapped, so the check above can see them.
maps_of "$e2e_work/ecoboard" "Табло" board_sound --sound tones
for present in "$lib_folder/ecoboard-sound.so" libespeak-ng libQt6Multimedia; do
  grep -q "$present" "$e2e_work/board_sound" || fail "with the sound on $present is not mapped"
done
echo "start libraries e2e: passed"
