#!/usr/bin/env bash
# The results page as a reader sees it. A short race with the real program under Xvfb, confirmed:
# the page and the table must stand beside the protocol under its name, written by the results'
# module the board loads at that first confirmation (nothing of it, of Qt Svg or of the workbook's
# libraries is mapped before), the table must hold each
# racer's laps and place as the protocol has them, and headless Chromium renders the page to a PNG
# that must show the charts' colours. Exits 77 (skipped) where Chromium is missing.
# Usage: results_page_e2e.sh PATH_TO_ecoboard [OUT_DIR]   (OUT_DIR keeps the PNG to look at)
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
trap e2e_cleanup EXIT

browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium to render the page"; exit 77; }

e2e_work=$(mktemp -d)
out=${2:-$e2e_work}
mkdir -p "$out"
cp "$exe" "$e2e_work/ecoboard"
start_xvfb

# Sixty times faster: the five minutes of "Гидро, 5 мин" pass in five seconds.
env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=+0 x60" "$e2e_work/ecoboard" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
sleep 0.5

# Whether a library whose file name matches the pattern is mapped into the program.
mapped() { grep -qE "/$1[^/]*\$" "/proc/$prog/maps"; }
# At idle nothing of the page and the table: no module, no charts, no workbook. The workbook's
# libraries may come with the race day's sheets (the day's store and sheet), not otherwise.
for lib in 'ecoboard-results\.so' 'libresults\.so' 'libQt6Svg\.so'; do
  if mapped "$lib"; then fail "$lib mapped at idle"; fi
done
if ! mapped 'libevent\.so' && ! mapped 'libseason\.so'; then
  for lib in 'libxlsxwriter\.so' 'libminizip\.so'; do
    if mapped "$lib"; then fail "$lib mapped at idle"; fi
  done
fi

arm_hydro_race "$board" 7 2                     # five boats, shortest lap 2 s
click_at "$board" 490 264                      # "СТАРТ!"
start=$(now_ms)

# Boats 1 to 4 at their own paces (racer 5 never crosses), about 15 to 25 race seconds a lap.
for i in $(seq 1 16); do
  keys="F1"
  [ $((i % 4)) -ne 0 ] && keys="$keys F2"
  [ $((i % 3)) -ne 0 ] && keys="$keys F3"
  [ $((i % 2)) -eq 0 ] && keys="$keys F4"
  xdotool key $keys
  sleep 0.25
done
while [ $(( $(now_ms) - start )) -lt $(( 300000 / 60 + 800 )) ]; do sleep 0.1; done
xdotool key F2; sleep 0.1
xdotool key F1; sleep 0.1
xdotool key F3; sleep 0.3
click_at "$board" 454 236                      # "Подтвердить"

# The workbook is the last of the files written after the protocol; on a loaded machine it can
# come seconds after the table.
for _ in $(seq 200); do
  compgen -G "$e2e_work/*.xlsx" >/dev/null && break
  sleep 0.1
done
protocols=("$e2e_work"/*.txt)
[ -f "${protocols[0]}" ] || fail "no protocol beside the executable"
stem=${protocols[0]%.txt}
page="$stem.html" table="$stem.csv"
[ -s "$page" ] || fail "no results page beside the protocol"
[ -s "$table" ] || fail "no results table beside the protocol"
[ "$(head -c 2 "$stem.xlsx")" = "PK" ] || fail "no workbook beside the protocol"
for lib in 'ecoboard-results\.so' 'libresults\.so' 'libQt6Svg\.so' 'libxlsxwriter\.so' 'libminizip\.so'; do
  mapped "$lib" || fail "$lib not mapped after the confirmation"
done

# The table against the protocol: one row per lap (one for a racer without laps), the same place.
results=$("$here/check_protocol.sh" "${protocols[0]}" 5 300000) || fail "protocol check"
[ "$(head -c 3 "$table" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "the table must begin with a UTF-8 byte-order mark"
iconv -f UTF-8 -t UTF-8 "$table" >/dev/null || fail "the table is not UTF-8"
iconv -f UTF-8 -t UTF-8 "$page" >/dev/null || fail "the page is not UTF-8"
while read -r n laps place _; do
  rows=$(grep -cE "^\"[^\"]*\",$n,$((10#$place))," "$table" || true)
  want=$laps
  [ "$laps" -eq 0 ] && want=1
  [ "$rows" -eq "$want" ] || fail "racer $n: $rows rows in the table at place $place, the protocol has $laps laps"
done <<<"$results"

# As a reader sees it: rendered offline, nothing fetched.
png="$out/results-page.png"
profile=$(mktemp -d -p "$e2e_work")
sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
timeout 120 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
  --screenshot="$png" --window-size=1000,2600 "file://$page" >/dev/null 2>&1 ||
  fail "chromium could not render the page"
[ -s "$png" ] || fail "no picture of the page"
size=$(identify -format "%wx%h" "$png")
[ "$size" = "1000x2600" ] || fail "picture of $size"
# The charts draw each racer in a colour of its own: a blank or unstyled page has no saturated pixel.
saturated=$(convert "$png" -colorspace HSL -channel G -separate +channel -threshold 50% \
  -format "%[fx:mean]" info:)
awk -v s="$saturated" 'BEGIN { exit !(s > 0.001) }' || fail "no colour in the picture ($saturated)"
echo "page picture: $png"
# On a phone 390 px wide: the narrow charts, in colour too (kept to look at).
phone="$out/results-page-390.png"
timeout 120 "$browser" --headless --disable-gpu --no-first-run --disable-background-networking \
  --disable-component-update --disable-sync --user-data-dir="$profile" "${sandbox[@]}" \
  --hide-scrollbars --screenshot="$phone" --window-size=390,2600 "file://$page" >/dev/null 2>&1 ||
  fail "chromium could not render the page at 390 px"
[ "$(identify -format "%wx%h" "$phone")" = "390x2600" ] || fail "phone picture of another size"
saturated=$(convert "$phone" -colorspace HSL -channel G -separate +channel -threshold 50% \
  -format "%[fx:mean]" info:)
awk -v s="$saturated" 'BEGIN { exit !(s > 0.001) }' || fail "no colour in the phone picture ($saturated)"
echo "phone picture: $phone"

click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e results page: passed"
