#!/usr/bin/env bash
# Starts the app on its embedded local defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
exec "${BUILD_DIR:-build}/kavun-music" "$@"
