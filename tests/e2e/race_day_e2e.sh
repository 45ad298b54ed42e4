#!/usr/bin/env bash
# A race day with the real program under Xvfb: the roster given by --entries, three heats of two
# groups armed through the parameters dialog, raced with F-keys on a clock sped up a hundred times
# and confirmed, a penalty added in "Итоги дня" with the keyboard; the day's sheet must equal the
# standings worked out here from the protocols alone, the penalty applied.
# Usage: race_day_e2e.sh PATH_TO_ecoboard
set -euo pipefail
exe=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
e2e_open "$exe"
echo "work folder: $e2e_work"

# Boat 3 of group 2 has no entry: the sheet names it by its boat and group.
roster=$e2e_work/roster.csv
printf '%s\n' 'Класс;Группа;Номер;Участник;Клуб' \
  'Гидро;Группа 1;1;Анна;Волна' 'Гидро;Группа 1;2;=Борис;' 'Гидро;Группа 1;3;Вера;Волна' \
  'Гидро;Группа 2;1;Глеб;Клуб, "Юнга"' 'Гидро;Группа 2;2;Дина;' >"$roster"

# Five minutes of race time pass in two seconds, on a day that stays the same day.
speed=150
env "LD_PRELOAD=$(faketime_lib)" "FAKETIME=@2026-05-17 10:00:00 x$speed" "$e2e_work/ecoboard" --entries "$roster" \
  2>"$e2e_work/stderr" &
prog=$!
e2e_pids+=($prog)
board=$(wait_window "Табло") || fail "scoreboard did not appear"
# The count list is preset from the roster once the race day has kept it (its entries' file beside
# the store is written then) and read it back: on a loaded machine well after the board is up.
for _ in $(seq 100); do
  [ -f "$e2e_work/Участники 17-05-2026.csv" ] && break
  grep -qs entries "$e2e_work/stderr" && break
  sleep 0.1
done
sleep 0.5
[ -s "$e2e_work/stderr" ] && grep -q entries "$e2e_work/stderr" && fail "the roster was refused: $(cat "$e2e_work/stderr")"
[ -f "$e2e_work/Участники 17-05-2026.csv" ] || fail "the roster was not kept"

# Moves a list of the open dialog by $2 steps (negative: up), clicking it at $1 first.
move_list() {
  local at=$1 steps=$2 key=Down
  [ "$steps" -eq 0 ] && return 0
  [ "$steps" -lt 0 ] && { key=Up; steps=$((-steps)); }
  click_at "$dialog" $at
  for _ in $(seq "$steps"); do xdotool key "$key"; done
}

# Arms the next heat: group list moved by $1, heat list by $2, then the count list by $3; the
# first also sets the class ("Гидро, 5 мин") and the shortest lap of one second. Picking a group
# sets the count to the roster's highest number in it: three boats in group 1, two in group 2,
# where the operator adds the boat without an entry by one step up.
first=1
arm_heat() {
  click_at "$board" 454 236                    # "Старт"
  dialog=$(wait_window "Параметры гонки") || fail "parameters dialog did not appear"
  if [ "$first" = 1 ]; then
    move_list "230 90" 3                       # class
    click_at "$dialog" 170 138                 # shortest lap
    xdotool key ctrl+a
    xdotool type 1
    first=0
  fi
  move_list "60 42" "$1"                       # group
  move_list "60 90" "$2"                       # heat
  move_list "230 42" "${3:-0}"                 # count
  click_at "$dialog" 100 176                   # "Начать гонку"
  wait_window_gone "Параметры гонки" || fail "parameters dialog did not close"
}

# Races the armed heat: boat k taps ${laps[k]} times before the finish, boats 1 and 2 cross once
# more after it, then "Подтвердить"; waits for the protocol of group $1, heat $2.
race_heat() {
  local group=$1 heat=$2; shift 2
  local laps=(0 "$@") round keys start
  click_at "$board" 490 264                    # "СТАРТ!"
  start=$(now_ms)
  for round in $(seq 1 8); do
    keys=""
    for k in 1 2 3; do [ "${laps[$k]}" -ge "$round" ] && keys="$keys F$k"; done
    [ -n "$keys" ] && xdotool key $keys
    sleep 0.05
  done
  # Soon after the finish, so that the seconds stay below the protocol's 99.99: as soon as the
  # journal has it (a loaded machine can finish the race well after its time).
  local finished=""
  while [ $(($(now_ms) - start)) -lt $((300000 / speed + 30000)) ]; do
    grep -qs '^finish ' "$e2e_work/Eco-hydro Race$heat Group$group "*.journal && { finished=1; break; }
    sleep 0.02
  done
  [ -n "$finished" ] || fail "group $group, heat $heat did not finish by time"
  xdotool key F1; sleep 0.15
  xdotool key F2; sleep 0.2
  click_at "$board" 454 236                    # "Подтвердить"
  for _ in $(seq 100); do
    if compgen -G "$e2e_work/Eco-hydro Race$heat Group$group *.txt" >/dev/null; then
      # A click on "Старт" within the double-click interval of this one would be its double
      # click, and ignored as such.
      sleep 0.5
      return 0
    fi
    sleep 0.1
  done
  fail "no protocol of group $group, heat $heat"
}

arm_heat 1 0;     race_heat 1 1 8 5 7
arm_heat 1 0 -1;  race_heat 2 1 6 8 4
arm_heat -1 1;    race_heat 1 2 3 8 6
arm_heat 1 0 -1;  race_heat 2 2 7 7 8
arm_heat -1 1;    race_heat 1 3 8 4 7
arm_heat 1 0 -1;  race_heat 2 3 5 8 6
[ "$(ls "$e2e_work"/*.txt | wc -l)" -eq 6 ] || fail "six protocols expected"
# Every heat was armed for exactly its three boats: the count came from the roster, not from the
# list's start or the heat before.
for f in "$e2e_work"/*.txt; do
  rows=$(iconv -f WINDOWS-1251 -t UTF-8 "$f" | tr -d '\r' | grep -cE '^ [0-9]{2}     [0-9]{2}      [0-9]+      ' || true)
  [ "$rows" -eq 3 ] || fail "$(basename "$f"): $rows boats instead of 3"
done

# The standings from the protocols alone: per boat of a group its laps and seconds after the
# finish in each heat, the best two heats counted, ranked by laps then seconds; the named by the
# roster. A penalty of one lap in heat $1 for the competitor ranked first ($2 = 1) or none.
standings() {
  local penalized_heat=$1 with_penalty=$2 f g h
  for f in "$e2e_work"/*.txt; do
    g=$(basename "$f" | sed -E 's/.* Group([0-9]) .*/\1/')
    h=$(basename "$f" | sed -E 's/.* Race([0-9]) .*/\1/')
    iconv -f WINDOWS-1251 -t UTF-8 "$f" | tr -d '\r' |
      grep -E '^ [0-9]{2}     [0-9]{2}      [0-9]+      ' |
      awk -v g="$g" -v h="$h" '$4 !~ /^[0-9]+,[0-9]+$/ { print "seconds off the protocol: " $0 > "/dev/stderr"; exit 1 }
        { s=$4; sub(",", "", s); printf "%s %s %d %d %d\n", g, h, $1, $3, s }'
  done | awk -v ph="$penalized_heat" -v wp="$with_penalty" -v roster="$roster" '
    BEGIN {
      FS = " "
      while ((getline line < roster) > 0) {
        n = split(line, f, ";")
        if (f[2] ~ /^Группа/) { grp = substr(f[2], length(f[2])); name[grp, f[3] + 0] = f[4]; club[grp, f[3] + 0] = f[5] }
      }
    }
    { key = $1 SUBSEP $3; keys[key] = 1; laps[key, $2] = $4; cs[key, $2] = $5 }
    function rank(pen_key,    k, i, j, h1, h2, t, parts, n, tmp) {
      n = 0
      for (k in keys) {
        for (i = 1; i <= 3; ++i) net[i] = laps[k, i] - ((k == pen_key && i == ph) ? 1 : 0)
        # The two best of three: drop the worst (fewest laps, then most seconds, then the latest).
        worst = 1
        for (i = 2; i <= 3; ++i)
          if (net[i] < net[worst] || (net[i] == net[worst] && cs[k, i] >= cs[k, worst])) worst = i
        tl = 0; tc = 0
        for (i = 1; i <= 3; ++i) if (i != worst) { tl += net[i]; tc += cs[k, i] }
        split(k, parts, SUBSEP)
        order[++n] = k; tlaps[k] = tl; tcs[k] = tc; grp_of[k] = parts[1]; boat_of[k] = parts[2]
      }
      for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) {
        a = order[i]; b = order[j]
        if (tlaps[b] > tlaps[a] || (tlaps[b] == tlaps[a] && (tcs[b] < tcs[a] || (tcs[b] == tcs[a] &&
            (grp_of[b] < grp_of[a] || (grp_of[b] == grp_of[a] && boat_of[b] < boat_of[a])))))) {
          tmp = order[i]; order[i] = order[j]; order[j] = tmp
        }
      }
      return n
    }
    function csv(text) {
      if (text ~ /^[=+@-]/) text = "'\''" text
      if (text ~ /[",]/) { gsub(/"/, "\"\"", text); text = "\"" text "\"" }
      return text
    }
    function sec(c) { return sprintf("%d.%02d", int(c / 100), c % 100) }
    END {
      n = rank("")
      leader = order[1]
      if (wp == 1) n = rank(leader)
      print "Место,Участник,Клуб,Группа,Номер,\"Заезд 1, круги\",\"Заезд 1, секунды\",\"Заезд 2, круги\",\"Заезд 2, секунды\",\"Заезд 3, круги\",\"Заезд 3, секунды\",\"Штраф, круги\",Круги,Секунды"
      for (i = 1; i <= n; ++i) {
        k = order[i]
        place = (i > 1 && tlaps[k] == tlaps[order[i - 1]] && tcs[k] == tcs[order[i - 1]]) ? place : i
        g = grp_of[k]; b = boat_of[k]
        nm = ((g, b) in name) ? name[g, b] : "Гонщик " b ", Группа " g
        line = place "," csv(nm) "," csv(club[g, b]) ",Группа " g "," b
        for (h = 1; h <= 3; ++h) line = line "," laps[k, h] "," sec(cs[k, h])
        line = line "," ((wp == 1 && k == leader) ? 1 : 0) "," tlaps[k] "," sec(tcs[k])
        print line
      }
    }'
}

sheet="$e2e_work/Итоги Eco-hydro 17-05-2026.csv"
sheet_text() { tail -c +4 "$sheet" | tr -d '\r'; }
expected=$(standings 1 0)
# The sheet of the earlier heats is there before the last confirmation has been read: wait for
# the last heat's, not for any.
for _ in $(seq 100); do [ -f "$sheet" ] && [ "$(sheet_text)" = "$expected" ] && break; sleep 0.1; done
[ -f "$sheet" ] || fail "no sheet of the day beside the protocols"
for ext in html xlsx; do
  [ -s "$e2e_work/Итоги Eco-hydro 17-05-2026.$ext" ] || fail "no .$ext of the day"
done
[ "$(head -c 3 "$sheet" | od -An -tx1 | tr -d ' ')" = "efbbbf" ] || fail "the sheet's table has no byte-order mark"
diff <(echo "$expected") <(sheet_text) || fail "the day's sheet differs from the protocols' standings"
echo "$expected"

# "Итоги дня" with Ctrl+I; the leader's first heat is the current cell: the menu key opens its
# menu, whose first item is "Штраф: минус круг…"; the reason typed, Enter.
click_at "$board" 5 5
xdotool key ctrl+i
standings_window=$(wait_window "Итоги дня") || fail "Ctrl+I opened no standings window"
sleep 0.5
click_at "$standings_window" 8 8               # into the window (no window manager gives focus)
xdotool key Menu; sleep 0.4
xdotool key Down Return                       # a menu opened by the keyboard has no item chosen yet
question=$(wait_window "Штраф: минус круг" 5) || fail "no question for the penalty's reason"
click_at "$question" 8 8
xdotool type "buoy 3"; sleep 0.2
xdotool key Return

# Every change writes the sheet again.
expected=$(standings 1 1)
for _ in $(seq 50); do
  cmp -s <(echo "$expected") <(sheet_text) && break
  sleep 0.1
done
diff <(echo "$expected") <(sheet_text) || fail "the sheet does not show the penalty as the protocols give it"
grep -q "минус круг — buoy 3" "$e2e_work/Итоги Eco-hydro 17-05-2026.html" || fail "the page does not give the penalty's reason"
[ -f "$e2e_work/race-day.sqlite" ] || fail "no store of the day beside the protocols"

# E2E_SHOTS=FOLDER keeps the window's picture (the README's, race-day-standings.png).
if [ -n "${E2E_SHOTS:-}" ]; then sleep 0.5; import -window "$standings_window" "$E2E_SHOTS/race-day-standings.png"; fi
xdotool windowraise "$board"; sleep 0.3          # the standings window lies over it
click_at "$board" 540 293                      # "Выход"
for _ in $(seq 100); do kill -0 "$prog" 2>/dev/null || break; sleep 0.1; done
kill -0 "$prog" 2>/dev/null && fail "the program did not end after Exit"
wait "$prog" || fail "the program ended with status $?"
echo "e2e race day: passed"
