#!/usr/bin/env bash
# The day's sheet page in headless Chromium: folded on a phone, as before on a wide screen.
# Exits 77 (skipped) where Chromium or the npm packages are missing.
# Usage: sheet_page_phone_e2e.sh PATH_TO_sheet_page_fixture
set -euo pipefail
fixture=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium"; exit 77; }
[ -d "$here/live_view/node_modules/puppeteer-core" ] ||
  { echo "SKIP: run npm ci in $here/live_view"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$fixture" "$work/sheet.html"
node "$here/live_view/sheet_layout_check.mjs" "$work/sheet.html" "$browser" "$work/profile"
echo "e2e sheet page on a phone: passed"
