#!/usr/bin/env bash
# The host against WebKitGTK's MiniBrowser + nginx on the same bundle: start-up to first
# page load, memory once loaded, and the local UI server's throughput and latency.
set -euo pipefail
cd "$(dirname "$0")/../.."
exec node scripts/bench/host-bench.mjs "${BUILD_DIR:-build}/kavun-music" out
