#!/usr/bin/env bash
# The live page in headless Chromium against the view's server alone, a finished race of twelve
# with long names: it fits a phone, names wrapping at spaces only. Exits 77 (skipped) where
# Chromium or the npm packages are missing.
# Usage: live_view_layout_e2e.sh PATH_TO_live_page_fixture
set -euo pipefail
fixture=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium"; exit 77; }
[ -d "$here/live_view/node_modules/puppeteer-core" ] ||
  { echo "SKIP: run npm ci in $here/live_view"; exit 77; }
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
node "$here/live_view/layout_check.mjs" "$fixture" "$browser" "$profile"
echo "e2e live view layout: passed"
