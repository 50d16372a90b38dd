#!/usr/bin/env bash
# Runs the browser reader's tests in headless Chromium (tests/web/reader_test.mjs) against the
# sites scripts/build-web made. Fails, never skips, when Chromium or a WebSocket for Node is
# missing.
# Environment: QM_WEB_BUILD, QM_WEB_HOST_BUILD (as scripts/build-web), QM_UPDATE_BASELINES=1.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

command -v chromium >/dev/null || { echo "web tests: chromium not found (scripts/install-deps test)" >&2; exit 1; }
# The driver talks to Chromium through Node's own WebSocket: Node 22 has it, Node 20 behind a
# flag that older Nodes refuse. Debian 12's Node 18 has none; the driver then takes the ws
# module of Debian's node-ws, which lives in Debian's own module folder.
node_options=(--no-warnings)
if node --experimental-websocket -e '' 2>/dev/null; then
  node_options+=(--experimental-websocket)
fi
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
if ! node "${node_options[@]}" -e 'typeof WebSocket === "function" || require("ws")'; then
  echo "web tests: this Node ($(node --version)) has no WebSocket and no ws module (node-ws)" >&2
  exit 1
fi
cd "$root"
# A hung browser must not hold ./test: the whole run has ten minutes. The tests of the one file
# run one after another.
exec timeout 600 node "${node_options[@]}" --test --test-reporter=tap tests/web/reader_test.mjs
