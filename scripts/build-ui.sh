#!/usr/bin/env bash
# Builds the web UI into ../out (relative to host/), the folder the host embeds.
set -euo pipefail
cd "$(dirname "$0")/../ui"
npm run --silent build
