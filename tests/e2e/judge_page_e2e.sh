#!/usr/bin/env bash
# A judge's page in headless Chromium on a phone's width against the view's server alone: its
# buttons, a tap waiting then counted, a refusal shown, taps made offline sent once the
# server is back, kept across a reload, the take-over and the revocation. Exits 77 (skipped)
# where Chromium or the npm packages are missing.
# Usage: judge_page_e2e.sh PATH_TO_judge_page_fixture
set -euo pipefail
fixture=$(readlink -f "$1")
here=$(cd "$(dirname "$0")" && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
[ -n "$browser" ] || { echo "SKIP: no chromium"; exit 77; }
[ -d "$here/live_view/node_modules/puppeteer-core" ] ||
  { echo "SKIP: run npm ci in $here/live_view"; exit 77; }
profile=$(mktemp -d)
trap 'rm -rf "$profile"' EXIT
node "$here/live_view/judge_page_check.mjs" "$fixture" "$browser" "$profile" "${JUDGE_PAGE_SHOT:-}"
echo "e2e judge page: passed"
