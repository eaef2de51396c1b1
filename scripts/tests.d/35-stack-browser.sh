#!/usr/bin/env bash
# The local stack in Chromium: kavun-services with the development sign-in and the demo media,
# the Firebase Auth emulator and the built UI: sign-in and a playlist kept across a reload,
# catalogue media, playback (the feed, track ends, resuming, the first cloud playlist), the
# library panel (playlists, search, links, publishing) and the video feeds. Takes ports 8787 and
# 9099 while it runs.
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
