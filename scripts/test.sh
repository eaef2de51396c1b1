#!/usr/bin/env bash
# Runs every test suite: the C++ suites through CTest, then each suite script in tests.d/
# (UI unit tests, browser tests, end-to-end runs of the real program), in name order.
set -euo pipefail
cd "$(dirname "$0")/.."
# The end-to-end suites open real windows: give them a virtual display when there is none.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
BUILD_DIR=${BUILD_DIR:-build}
# The programs under test play sound where there is no sound server (root gets no PulseAudio
# of its own), so GStreamer tries every output it has, JACK's and OpenAL's (which opens JACK)
# among them. Every JACK client takes one lock in /dev/shm/jack_db-0; a program killed while it
# holds it (tests end programs) leaves it held, and from then on every page hangs at its first
# sound. The suites keep both outputs out: the sound goes nowhere, and the tracks still play.
export GST_PLUGIN_FEATURE_RANK="jackaudiosink:NONE,jackaudiosrc:NONE,openalsink:NONE,openalsrc:NONE${GST_PLUGIN_FEATURE_RANK:+,$GST_PLUGIN_FEATURE_RANK}"

ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" --timeout 600

status=0
for suite in scripts/tests.d/*.sh; do
  [ -e "$suite" ] || continue
  echo "== $(basename "$suite" .sh)"
  if ! BUILD_DIR="$BUILD_DIR" bash "$suite"; then
    echo "FAILED: $suite"
    status=1
  fi
done
exit $status
