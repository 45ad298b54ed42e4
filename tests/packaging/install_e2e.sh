#!/usr/bin/env bash
# The Debian package as an operator gets it: built with cpack, unpacked into a scratch root, checked
# for its desktop files, and its program run under Xvfb through a short race to the confirmation
# with a scratch HOME: the protocol must land in that HOME's documents and nothing beside the
# program, whether the install's folder may be written (root may write anywhere, so the first run
# is by whoever runs this, root on CI, with the tree writable) or not (the second run, by an
# unprivileged user behind the permission bits). A copy of the same program run from a writable
# folder must still write beside itself.
# Usage: install_e2e.sh BUILD_FOLDER (configured and built; holds CPackConfig.cmake)
set -euo pipefail
build=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../e2e/lib.sh"

app_id=org.example.ecoboard
speed=20
e2e_work=$(mktemp -d)
echo "work folder: $e2e_work"
root=$e2e_work/root
cleanup() {
  E2E_KEEP=1 e2e_cleanup
  [ -d "$root" ] && chmod -R u+w "$root"
  [ -z "${E2E_KEEP:-}" ] && rm -rf "$e2e_work"
  return 0
}
trap cleanup EXIT

# The package, with its library dependencies computed from the executable.
(cd "$e2e_work" && cpack --config "$build/CPackConfig.cmake" -G DEB -B "$e2e_work/package" >/dev/null) ||
  fail "cpack could not build the package"
debs=("$e2e_work"/package/*.deb)
deb=${debs[0]}
[ -f "$deb" ] || fail "cpack made no .deb"
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6widgets6 libqt6core6 libc6 qt6-qpa-plugins fonts-liberation libqt6multimedia6 \
  libespeak-ng1 espeak-ng-data qt6-translations-l10n; do
  grep -qw "$p" <<<"$depends" || fail "Depends lacks $p: $depends"
done
grep -q "pulseaudio | pipewire-pulse" <<<"$(dpkg-deb -f "$deb" Recommends)" ||
  fail "Recommends lacks the sound server"

dpkg-deb -x "$deb" "$root"
for f in usr/bin/ecoboard usr/bin/ecoboard-sheets usr/share/applications/$app_id.desktop \
  usr/share/metainfo/$app_id.metainfo.xml usr/share/icons/hicolor/scalable/apps/$app_id.svg \
  usr/share/man/man1/ecoboard.1.gz; do
  [ -f "$root/$f" ] || fail "the package lacks /$f"
done
# Every addition's module the build made, installed beside the program's libraries.
for module in "$build"/lib/ecoboard-*.so; do
  [ -f "$root/usr/lib/ecoboard/$(basename "$module")" ] || fail "the package lacks the module $(basename "$module")"
done
for size in 16 22 24 32 48 64 128 256; do
  png=$root/usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png
  [ -f "$png" ] || fail "the package lacks the ${size} px icon"
  [ "$(identify -format '%wx%h' "$png")" = "${size}x${size}" ] || fail "the ${size} px icon has another size"
done
gzip -t "$root/usr/share/man/man1/ecoboard.1.gz" || fail "the manual page is no whole gzip file"
lexgrog "$root/usr/share/man/man1/ecoboard.1.gz" | grep -q 'ecoboard - табло' ||
  fail "the installed manual page has no name line"
desktop=$root/usr/share/applications/$app_id.desktop
exec_name=$(sed -n 's/^Exec=//p' "$desktop")
[ "$exec_name" = ecoboard ] || fail "the menu entry starts '$exec_name', not the installed program"
[ "$(sed -n 's/^Icon=//p' "$desktop")" = "$app_id" ] || fail "the menu entry names another icon"
# The metainfo together with the entry and the icon it launches.
appstreamcli validate-tree --strict --no-net "$root" >/dev/null || {
  appstreamcli validate-tree --strict --no-net "$root"; fail "the installed tree does not validate"; }

start_xvfb_own
# A scratch HOME for the user given as a setpriv command line (none: whoever runs this).
make_home() {
  local home=$1; shift
  mkdir -p "$home"
  [ $# -eq 0 ] || chown 65534:65534 "$home"
}
documents_of() { echo "$1/Documents/Протоколы гонок"; }

# A short race with the program at $1, HOME $2, the user's setpriv words after them; prints the
# protocol it wrote into folder $3 once it has been confirmed, and exits through "Выход".
run_race() {
  local exe=$1 home=$2 folder=$3 prog board start files
  shift 3
  "$@" env -u XDG_CONFIG_HOME -u XDG_DOCUMENTS_DIR -u XDG_RUNTIME_DIR HOME="$home" env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x$speed" "$exe" \
    >"$e2e_work/stdout" 2>"$e2e_work/stderr" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") ||
    fail "$exe: scoreboard did not appear (running: $(kill -0 "$prog" 2>/dev/null && echo yes || echo no); $(tail -n 5 "$e2e_work/stderr" | tr '\n' ' '))"
  sleep 0.5
  arm_hydro_race "$board" 7 2                   # five boats, shortest lap 2 s
  click_at "$board" 490 264                    # "СТАРТ!"
  start=$(now_ms)
  for _ in 1 2 3 4; do xdotool key F1 F2; sleep 0.5; done
  # The finish after 300 s of race time, then racer 1's closing crossing.
  while [ $(($(now_ms) - start)) -lt $((300000 / speed + 1000)) ]; do sleep 0.2; done
  xdotool key F1
  sleep 0.5
  click_at "$board" 454 236                    # "Подтвердить"
  for _ in $(seq 100); do
    compgen -G "$folder/*.txt" >/dev/null && break
    sleep 0.1
  done
  files=("$folder"/*.txt)
  [ -f "${files[0]}" ] || fail "$exe: no protocol in $folder"
  # The day's sheets follow the protocol on the race day's thread; an exit meanwhile may leave
  # them out on purpose (it waits for that thread only so long).
  for _ in $(seq 100); do
    compgen -G "$folder/Итоги *.xlsx" >/dev/null && compgen -G "$folder/Итоги *.html" >/dev/null &&
      compgen -G "$folder/Итоги *.csv" >/dev/null && break
    sleep 0.1
  done
  click_at "$board" 540 293                    # "Выход"
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$prog" 2>/dev/null && fail "$exe: the program did not end after Exit"
  wait "$prog" || fail "$exe: the program ended with status $?"
  echo "${files[0]}"
}

# The installed program's race: its protocol, journal, results page and table in the documents,
# and the install's tree exactly as unpacked.
race_installed() {
  local who=$1 home=$2 protocol results laps secs tree suffix
  shift 2
  tree=$(find "$root" | sort)
  protocol=$(run_race "$root/usr/bin/ecoboard" "$home" "$(documents_of "$home")" "$@")
  case "$(basename "$protocol")" in
    "Eco-hydro Race1 Final "[0-9][0-9]-[0-9][0-9]-[0-9][0-9][0-9][0-9]" "[0-9][0-9]-[0-9][0-9].txt) ;;
    *) fail "$who: unexpected protocol name: $(basename "$protocol")" ;;
  esac
  results=$("$here/../e2e/check_protocol.sh" "$protocol" 5 300000) || fail "$who: protocol check"
  read -r _ laps _ secs <<<"$(head -n 1 <<<"$results")"
  [ "$laps" -ge 4 ] && [ "$secs" -gt 0 ] || fail "$who: racer 1: $laps laps, $secs ms after the finish"
  [ -f "${protocol%.txt}.journal" ] || fail "$who: no race journal beside the protocol in the documents"
  for suffix in html csv xlsx; do
    [ -s "${protocol%.txt}.$suffix" ] || fail "$who: no results .$suffix beside the protocol"
  done
  # The installed sheets tool finds the race's page and tables as the program wrote them.
  "$@" "$root/usr/bin/ecoboard-sheets" --check "$(dirname "$protocol")" >"$e2e_work/sheets.out" 2>&1 ||
    fail "$who: ecoboard-sheets --check: $(cat "$e2e_work/sheets.out")"
  [ "$(find "$root" | sort)" = "$tree" ] ||
    fail "$who: the installed program wrote into its install: $(diff <(echo "$tree") <(find "$root" | sort) | tail -n +2)"
  echo "installed program run by $who: $protocol"
}

# First by whoever runs this, the install's folder writable (for root on CI the case that matters).
home=$e2e_work/home
make_home "$home"
race_installed "$(id -un)" "$home"

# The installed program with the additions an option switches on at start: each one's module is
# loaded from the package's library folder. (The race above loaded the race day's and the
# results' modules at its confirmation.)
modules_home=$e2e_work/modules-home
make_home "$modules_home"
env -u XDG_CONFIG_HOME -u XDG_RUNTIME_DIR HOME="$modules_home" "$root/usr/bin/ecoboard" \
  --sound tones --web-port 0 --decoder tcp:127.0.0.1:9 >"$e2e_work/modules.out" 2>&1 &
modules_prog=$!
e2e_pids+=($modules_prog)
wait_window "Табло" >/dev/null || fail "the installed program with its modules did not start: $(tail -n 3 "$e2e_work/modules.out")"
for module in sound live_view decoder; do
  loaded=""
  for _ in $(seq 50); do
    grep -q "$root/usr/lib/ecoboard/ecoboard-$module.so" "/proc/$modules_prog/maps" && { loaded=1; break; }
    sleep 0.1
  done
  [ -n "$loaded" ] || fail "the installed program did not load ecoboard-$module.so from its package"
done
kill "$modules_prog"
wait "$modules_prog" 2>/dev/null || true

# Then by an operator whom the permission bits keep out of the install: nobody when root runs
# this, otherwise the same user with the tree made read-only.
chmod -R a-w "$root"
operator=()
if [ "$(id -u)" -eq 0 ]; then
  operator=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$e2e_work"
fi
if "${operator[@]}" touch "$root/usr/bin/probe" 2>/dev/null; then fail "the scratch root is still writable"; fi
operator_home=$e2e_work/operator-home
make_home "$operator_home" "${operator[@]}"
race_installed "an operator" "$operator_home" "${operator[@]}"
documents=$(documents_of "$operator_home")
in_documents=$(find "$documents" -type f | sort)

# The program's files copied as they are laid out (the executable finds its libraries and modules
# by their place beside it).
copy=$e2e_work/copy
mkdir -p "$copy"
cp -a "$root/usr/bin" "$root/usr/lib" "$copy/"
chmod -R u+w "$copy"
[ ${#operator[@]} -eq 0 ] || chown -R 65534:65534 "$copy"
beside=$(run_race "$copy/bin/ecoboard" "$operator_home" "$copy/bin" "${operator[@]}")
"$here/../e2e/check_protocol.sh" "$beside" 5 300000 >/dev/null || fail "protocol check of the copy"
# The copy adds nothing to the documents.
[ "$(find "$documents" -type f | sort)" = "$in_documents" ] || fail "the copy wrote into the documents too"
echo "copy in a writable folder: $beside"
echo "install e2e: passed"
