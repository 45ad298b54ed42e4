#!/usr/bin/env bash
# A season of two race days with the real program under Xvfb: on each day (a clock of its own,
# sped up) the roster from --entries, one final of three boats raced with F-keys and confirmed,
# then Exit. The season's table must rank the two days as the cup's rule gives it (a tie on points
# settled by the last day), and ecoboard-sheets must find every file as the program wrote it, then
# the season's table edited by hand.
# Usage: season_e2e.sh PATH_TO_ecoboard PATH_TO_ecoboard-sheets
set -euo pipefail
exe=$(readlink -f "$1")
sheets=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"

roster=$e2e_work/roster.csv
printf '%s\n' 'Класс;Группа;Номер;Участник;Клуб' \
  'Гидро;Финал;1;Анна;Волна' 'Гидро;Финал;2;Борис;Парус' 'Гидро;Финал;3;Вера;Волна' >"$roster"
# Sped up 30 times: the shortest lap of a second still lasts 33 ms, which a loaded machine does not
# lose between two rounds of keys.
speed=30

# One day: the program started on the day's clock, the final armed ("Гидро, 5 мин", three boats,
# the shortest lap of one second), boat k tapping ${k}'s laps before the finish and boats 1 and 2
# once more after it, confirmed, and the program left with "Выход".
race_day() {
  local date=$1 round keys start dialog board prog
  local laps=(0 "$2" "$3" "$4")
  env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=@$date 10:00:00 x$speed" "$e2e_work/ecoboard" \
    --entries "$roster" 2>"$e2e_work/stderr" &
  prog=$!
  e2e_pids+=($prog)
  board=$(wait_window "Табло") || fail "$date: scoreboard did not appear"
  local d=${date:8:2}-${date:5:2}-${date:0:4} journal counted=0
  # The count list is preset from the roster once the race day has kept it (its entries' file
  # beside the store is written then) and read it back: on a loaded machine well after the board
  # is up.
  for _ in $(seq 100); do [ -f "$e2e_work/Участники $d.csv" ] && break; sleep 0.1; done
  [ -f "$e2e_work/Участники $d.csv" ] || fail "$date: the roster was not kept"
  sleep 0.5
  click_at "$board" 454 236                    # "Старт"
  dialog=$(wait_window "Параметры гонки") || fail "$date: parameters dialog did not appear"
  click_at "$dialog" 230 90; for _ in $(seq 3); do xdotool key Down; done   # class
  # The count comes from the roster: three boats entered in the final.
  click_at "$dialog" 170 138; xdotool key ctrl+a; xdotool type 1            # shortest lap
  click_at "$dialog" 100 176                   # "Начать гонку"
  wait_window_gone "Параметры гонки" || fail "$date: parameters dialog did not close"
  click_at "$board" 490 264                    # "СТАРТ!"
  start=$(now_ms)
  for round in $(seq 1 8); do
    keys=""
    for k in 1 2 3; do [ "${laps[$k]}" -ge "$round" ] && keys="$keys F$k" && counted=$((counted + 1)); done
    [ -n "$keys" ] && xdotool key $keys
    # Each round counted before the next, so that a program held up a moment by a loaded machine
    # cannot stamp two rounds' keys within the shortest lap.
    for _ in $(seq 200); do
      journal=$(compgen -G "$e2e_work/Eco-hydro Race1 Final $d *.journal" | head -n 1) || true
      [ -n "$journal" ] && [ "$(grep -c '^lap ' "$journal")" -ge "$counted" ] && break
      sleep 0.01
    done
    sleep 0.3
  done
  while [ $(($(now_ms) - start)) -lt $((300000 / speed + 100)) ]; do sleep 0.02; done
  xdotool key F1; sleep 0.15
  xdotool key F2; sleep 0.2
  click_at "$board" 454 236                    # "Подтвердить"
  for _ in $(seq 100); do
    [ -f "$e2e_work/Итоги Eco-hydro $d.html" ] && compgen -G "$e2e_work/Сезон Eco-hydro *.csv" >/dev/null &&
      grep -q "$d" "$e2e_work/Сезон Eco-hydro ${date:0:4}.csv" && break
    sleep 0.1
  done
  grep -q "$d" "$e2e_work/Сезон Eco-hydro ${date:0:4}.csv" || fail "$date: the season's table lacks the day"
  click_at "$board" 540 293                    # "Выход"
  for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$prog" 2>/dev/null && fail "$date: the program did not end after Exit"
  wait "$prog" || fail "$date: the program ended with status $?"
  local protocol
  protocol=$(compgen -G "$e2e_work/Eco-hydro Race1 Final $d *.txt") || fail "$date: no protocol"
  iconv -f CP1251 -t UTF-8 "$protocol" | grep -q "Количество участников: 3" || fail "$date: the race was not one of three boats"
}

# Day 1: Анна 9 laps, Вера 7, Борис 6; day 2: Борис 9, Вера 6, Анна 5. Анна and Борис have 182
# points each, one win each: the last day puts Борис ahead.
race_day 2026-05-17 8 5 7
race_day 2026-06-21 4 8 6
season="$e2e_work/Сезон Eco-hydro 2026.csv"
expected=$(printf '%s\n' \
  'Место,Участник,Клуб,"17-05-2026, место","17-05-2026, очки","21-06-2026, место","21-06-2026, очки",Очки' \
  '1,Борис,Парус,3,82,1,100,182' '2,Анна,Волна,1,100,3,82,182' '3,Вера,Волна,2,90,2,90,180')
[ "$(head -c 3 "$season" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "the season's table has no byte-order mark"
diff <(echo "$expected") <(tail -c +4 "$season" | tr -d '\r') || fail "the season's table differs from the cup's rule"
for ext in html xlsx; do [ -s "$e2e_work/Сезон Eco-hydro 2026.$ext" ] || fail "no season .$ext"; done

# Every file the program wrote is what the journals and stores give.
"$sheets" --check "$e2e_work" >"$e2e_work/check.out" 2>&1 || fail "ecoboard-sheets --check: $(cat "$e2e_work/check.out")"
grep -q "Проверено файлов: 15," "$e2e_work/check.out" || fail "unexpected check: $(cat "$e2e_work/check.out")"
printf '4,Я,,,,,,1\r\n' >>"$season"
set +e
"$sheets" --check "$e2e_work" >"$e2e_work/check.out" 2>&1
status=$?
set -e
[ "$status" -eq 1 ] || fail "an edited season table: exit $status, not 1"
grep -q "отличается: Сезон Eco-hydro 2026.csv" "$e2e_work/check.out" || fail "the edited table not named: $(cat "$e2e_work/check.out")"
"$sheets" "$e2e_work" >/dev/null || fail "ecoboard-sheets did not rewrite the folder"
diff <(echo "$expected") <(tail -c +4 "$season" | tr -d '\r') || fail "the rewritten season's table differs"
"$sheets" --check "$e2e_work" >/dev/null || fail "the rewritten folder does not check"
echo "e2e season: passed"
