#!/usr/bin/env bash
# Playback in the real program beside Chromium in app mode and MiniBrowser on the same UI and
# the same local stack: click to sound (uncached and cached), the gap between tracks, and total
# memory once a track plays, after 10 and after 200 tracks. Takes ports 8787 and 3001 while it
# runs; a few minutes per browser.
set -euo pipefail
cd "$(dirname "$0")/../.."
build="${BUILD_DIR:-build}"
node scripts/catalogue/generate.mjs media --dir "$build/media" >/dev/null
exec node scripts/bench/player-bench.mjs "$build" out
