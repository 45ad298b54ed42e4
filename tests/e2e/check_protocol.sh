#!/usr/bin/env bash
# Checks a race protocol file: Windows-1251, CR LF after every line, no byte-order mark, the racer
# count, each racer's laps against its lap grid, lap times adding up to the race time plus the
# seconds after the finish, and places ranked densely by laps and then seconds.
# Usage: check_protocol.sh FILE RACER_COUNT RACE_DURATION_MS
# Prints one line per racer: number laps place seconds_ms.
set -euo pipefail
file=$1 count=$2 duration=$3
fail() { echo "FAIL: $*" >&2; exit 1; }

[ "$(head -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "the file must begin with an empty line, no byte-order mark"
[ "$(tail -c 2 "$file" | od -An -tx1 | tr -d ' ')" = "0d0a" ] || fail "the last line must end with CR LF"
lf=$(tr -cd '\n' <"$file" | wc -c)
crlf=$(grep -c $'\r$' "$file" || true)
[ "$lf" -eq "$crlf" ] || fail "$lf line ends, of which only $crlf are CR LF"

text=$(iconv -f WINDOWS-1251 -t UTF-8 "$file" | tr -d '\r')
grep -qx "Количество участников: $count" <<<"$text" || fail "no Windows-1251 racer count line for $count"

to_ms() { # "12,34" -> 12340; " >99 " -> 99999
  local t=${1// /}
  [ "$t" = ">99" ] && { echo 99999; return; }
  echo $(( 10#${t%,*} * 1000 + 10#${t#*,} * 10 ))
}

rows=$(grep -E '^ [0-9]{2}     [0-9]{2}      [0-9]+      ' <<<"$text" || true)
[ "$(wc -l <<<"$rows")" -eq "$count" ] || fail "summary table must have $count rows"

declare -A laps place secs
while read -r num pl lp sc; do
  n=$((10#$num)); laps[$n]=$lp; place[$n]=$((10#$pl)); secs[$n]=$(to_ms "$sc")
done <<<"$rows"

# Each racer section: the lap grid's cells and the laps line must agree with the summary.
for n in $(seq 1 "$count"); do
  section=$(awk -v n="$n" '/^Номер гонщика: /{on=($3==n)} on' <<<"$text")
  [ -n "$section" ] || fail "no section for racer $n"
  cells=$(grep '^|' <<<"$section" | tr '|' '\n' | grep -v '^ *$' || true)
  ncells=0; sum=0; over=0
  if [ -n "$cells" ]; then
    while IFS= read -r c; do
      ncells=$((ncells + 1)); sum=$((sum + $(to_ms "$c")))
      [ "${c// /}" = ">99" ] && over=1
    done <<<"$cells"
  fi
  [ "$ncells" -eq "${laps[$n]}" ] || fail "racer $n: $ncells lap cells, ${laps[$n]} laps"
  grep -qx "Количество кругов: ${laps[$n]}" <<<"$section" || fail "racer $n: laps line"
  grep -qx "Место в гонке: $(printf %02d "${place[$n]}")" <<<"$section" || fail "racer $n: place line"
  # Hundredths are truncated per lap, and the finish is noticed a little after the race time.
  slack=$((1000 + 10 * ${laps[$n]}))
  if [ "${secs[$n]}" -gt 0 ]; then
    expect=$((duration + secs[$n]))
    # A lap shown as >99 only says it took at least 99 999 ms.
    [ $((sum - expect)) -le "$slack" ] && { [ "$over" -eq 1 ] || [ $((expect - sum)) -le "$slack" ]; } ||
      fail "racer $n: laps add up to $sum ms, expected about $expect"
  else
    [ "$sum" -le $((duration + slack)) ] || fail "racer $n: $sum ms of laps without a closing crossing"
  fi
done

# Dense ranking by laps, then seconds.
for a in $(seq 1 "$count"); do
  for b in $(seq 1 "$count"); do
    if [ "${laps[$a]}" -gt "${laps[$b]}" ] || { [ "${laps[$a]}" -eq "${laps[$b]}" ] && [ "${secs[$a]}" -lt "${secs[$b]}" ]; }; then
      [ "${place[$a]}" -lt "${place[$b]}" ] || fail "racer $a must rank ahead of racer $b"
    elif [ "${laps[$a]}" -eq "${laps[$b]}" ] && [ "${secs[$a]}" -eq "${secs[$b]}" ]; then
      [ "${place[$a]}" -eq "${place[$b]}" ] || fail "racers $a and $b must share a place"
    fi
  done
done
max=0
for n in $(seq 1 "$count"); do [ "${place[$n]}" -gt "$max" ] && max=${place[$n]}; done
for p in $(seq 1 "$max"); do
  found=0
  for n in $(seq 1 "$count"); do [ "${place[$n]}" -eq "$p" ] && found=1; done
  [ "$found" -eq 1 ] || fail "place $p is missing: places must follow densely"
done

for n in $(seq 1 "$count"); do echo "$n ${laps[$n]} ${place[$n]} ${secs[$n]}"; done
