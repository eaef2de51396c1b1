#!/usr/bin/env bash
# Benchmarks: each script in bench.d/ prints its figures beside a reference run. Nothing is
# asserted; the figures are for reading. Runs under a virtual display when none is set.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
export BUILD_DIR=${BUILD_DIR:-build}
for bench in scripts/bench.d/*.sh; do
  [ -e "$bench" ] || continue
  echo "== $(basename "$bench" .sh)"
  bash "$bench" || echo "(bench $(basename "$bench") failed)"
done
