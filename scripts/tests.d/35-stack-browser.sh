#!/usr/bin/env bash
# The local stack in Chromium: kavun-services with the development sign-in and the demo media,
# the Firebase Auth emulator and the built UI (signs in, makes a playlist, reloads, finds it;
# fetches catalogue media). Takes ports 8787 and 9099 while it runs.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD
build="$root/${BUILD_DIR:-build}"
if [ ! -f out/index.html ] || [ ! -f out/data/music/background-music.json ]; then
  (cd ui && npm run --silent build)
fi
node scripts/catalogue/generate.mjs media --dir "$build/media"
cd ui
KAVUN_SERVICES_BIN="$build/kavun-services" KAVUN_MEDIA_DIR="$build/media" \
  node --test --test-concurrency=1 tests/stack/*.test.mjs
