#!/usr/bin/env bash
# The command line a Debian user expects, with no display at all: --help and --version answer on
# standard output and exit 0, and the manual page reads as one, names every option --help names.
# Usage: command_line_test.sh ECOBOARD MANPAGE_GZ VERSION
set -uo pipefail
program=$1 page=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# No display, no window system, no platform chosen; a home of its own.
run() { env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 "$program" "$@" >"$work/out" 2>"$work/err"; }

for help in --help -h "--web-port http --help" "--fullscreen -h"; do
  # shellcheck disable=SC2086
  run $help
  rc=$?
  [ "$rc" -eq 0 ] || fail "'$help' exited $rc: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "'$help' wrote to standard error: $(cat "$work/err")"
  head -n1 "$work/out" | grep -q '^Использование: ecoboard' || fail "'$help' printed no usage line"
  cp "$work/out" "$work/help"
done
options=$(grep -oE '^  (-h, )?--[a-z-]+' "$work/help" | sed 's/.*--/--/' | sort -u)
[ "$(wc -l <<<"$options")" -eq 7 ] || fail "--help names other options than the seven: $options"
for o in --entries --web-port --sound --decoder --judge --help --version; do
  line=$(grep -E "^  (-h, )?$o( |$)" "$work/help")
  [ "$(grep -c . <<<"$line")" -eq 1 ] || fail "--help has no one line for $o"
  grep -qP '\p{Cyrillic}' <<<"$line" || fail "the line of $o is not in Russian: $line"
done

run --version
rc=$?
[ "$rc" -eq 0 ] || fail "--version exited $rc: $(cat "$work/err")"
[ "$(cat "$work/out")" = "ecoboard $version" ] || fail "--version printed '$(cat "$work/out")'"
[ -s "$work/err" ] && fail "--version wrote to standard error"

# A refused line: exit 2 and why, in Russian, since Qt's texts are installed before it is read.
env -i PATH=/usr/bin:/bin HOME="$work" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen \
  XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work" "$program" --fullscreen >"$work/out" 2>"$work/err"
rc=$?
[ "$rc" -eq 2 ] || fail "--fullscreen exited $rc"
grep -q '^ecoboard: Неизвестный параметр «fullscreen»' "$work/err" ||
  fail "--fullscreen was refused otherwise: $(cat "$work/err")"

# The page: gzip as Debian keeps it (no file name, no time), read by man without a warning.
gzip -t "$page" || fail "the manual page is no whole gzip file"
[ "$(od -An -tu1 -j3 -N1 "$page" | tr -d ' ')" = 0 ] || fail "the gzip header keeps a name"
[ "$(od -An -tu4 -j4 -N4 "$page" | tr -d ' ')" = 0 ] || fail "the gzip header keeps a time"
MANWIDTH=80 LANG=C.UTF-8 man --warnings=all -l "$page" >"$work/man" 2>"$work/man_err" ||
  fail "man could not read the page"
[ -s "$work/man_err" ] && fail "man warned: $(cat "$work/man_err")"
grep -q 'ECOBOARD(1)' "$work/man" || fail "the page has no heading"
grep -q "ecoboard $version" "$work/man" || fail "the page does not name the version"
lexgrog "$page" | grep -q 'ecoboard - табло подсчёта кругов' || fail "lexgrog found no name line"
for o in $options -h; do
  grep -qe "$o" "$work/man" || fail "the page does not describe $o"
done

if [ "$failures" -eq 0 ]; then echo "command line and manual page: ok"; fi
exit $((failures > 0))
