#!/usr/bin/env bash
# The shipped catalogue files are exactly what the generator writes for the default media
# address (their forms are checked by the UI unit tests through the catalogue loader).
set -euo pipefail
cd "$(dirname "$0")/../.."
node scripts/catalogue/generate.mjs check
