#!/usr/bin/env bash
# The about dialog's contact address is a build setting: the default is the placeholder, a club's
# own address reaches the generated header, and an address that would break the C string is
# refused at configuration.
# Usage: contact_address_test.sh SOURCE_DIR
set -euo pipefail
src=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

configure() {  # build folder, then extra arguments
  local dir=$1; shift
  cmake -S "$src" -B "$work/$dir" -DECOBOARD_TESTS=OFF -DECOBOARD_BENCH=OFF "$@" >"$work/$dir.log" 2>&1
}
header() { cat "$work/$1/board/generated/board/contact_address.h"; }

configure default || fail "the default configuration failed: $(cat "$work/default.log")"
header default | grep -qx '#define ECOBOARD_CONTACT_ADDRESS "ecoboard@example.org"' ||
  fail "the default address is not the placeholder: $(header default)"

configure club -DECOBOARD_CONTACT_ADDRESS=klub@lodki.example || fail "a club address was refused"
header club | grep -qx '#define ECOBOARD_CONTACT_ADDRESS "klub@lodki.example"' ||
  fail "the club address did not reach the header: $(header club)"

for bad in 'a"b@example.org' 'a\b@example.org' ''; do
  if configure bad -DECOBOARD_CONTACT_ADDRESS="$bad"; then fail "the address [$bad] was accepted"; fi
  grep -q ECOBOARD_CONTACT_ADDRESS "$work/bad.log" || fail "no message names the setting for [$bad]"
  rm -rf "$work/bad"
done
echo "contact address: passed"
