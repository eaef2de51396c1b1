#!/usr/bin/env bash
# Runs the player walk for KAVUN_SIM_STEPS steps with seed KAVUN_SIM_SEED in the real window
# (under Xvfb when there is no display). A failing walk prints its seed and steps.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
echo "player walk: ${KAVUN_SIM_STEPS:-150} steps, seed ${KAVUN_SIM_SEED:-21}"
run=("$BUILD_DIR/host/tests/kavun_e2e_tests" --gtest_filter='PlayerWalkTest.*')
if [ -n "${DISPLAY:-}" ]; then
  exec "${run[@]}"
fi
exec xvfb-run -a -s "-screen 0 1920x1080x24" "${run[@]}"
