#!/usr/bin/env bash
# UI unit tests (Vitest): service clients against a local HTTP server, catalogue loader,
# settings storage rules, title bar components, sign-in rules.
set -euo pipefail
cd "$(dirname "$0")/../../ui"
npx --no-install vitest run
