#!/usr/bin/env bash
# UI browser tests: Debian's Chromium (through playwright-core) on the built bundle in out/,
# with the Firebase Auth emulator as the sign-in peer. UI_BASE_URL may point the tests at a
# running local UI server instead of the static server they start over out/.
set -euo pipefail
cd "$(dirname "$0")/../../ui"
if [ ! -f ../out/index.html ]; then
  npm run --silent build
fi
node --test --test-concurrency=1 tests/browser/*.test.mjs
