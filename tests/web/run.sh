#!/usr/bin/env bash
# Runs the browser reader's tests in headless Chromium (tests/web/reader_test.mjs) against the
# sites scripts/build-web made. Fails, never skips, when Chromium or Node's WebSocket is missing.
# Environment: QM_WEB_BUILD, QM_WEB_HOST_BUILD (as scripts/build-web), QM_UPDATE_BASELINES=1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

command -v chromium >/dev/null || { echo "web tests: chromium not found (scripts/install-deps test)" >&2; exit 1; }
# The driver talks to Chromium through Node's own WebSocket (Node 20.10 and later, behind a flag).
if ! node --experimental-websocket -e 'process.exit(typeof WebSocket === "function" ? 0 : 1)' 2>/dev/null; then
  echo "web tests: this Node ($(node --version)) has no WebSocket; Node 20.10 or later is needed" >&2
  exit 1
fi
cd "$root"
# A hung browser must not hold ./test: the whole run has ten minutes.
exec timeout 600 node --experimental-websocket --no-warnings --test --test-concurrency=1 --test-reporter=spec \
  tests/web/reader_test.mjs
