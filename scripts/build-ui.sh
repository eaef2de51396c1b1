#!/usr/bin/env bash
# Builds the web UI into ../out (relative to host/), the folder the host embeds.
#   build-ui.sh          the local profile: local services, the Firebase Auth emulator and the
#                        demo project (`make run`, `make test`)
#   build-ui.sh release  the release profile (`make package`, `make release`): production
#                        settings only; refuses the emulator's address and demo projects
set -euo pipefail
cd "$(dirname "$0")/../ui"
case "${1:-local}" in
  local) npm run --silent build ;;
  release)
    node ../scripts/check-release-settings.mjs
    npm run --silent build:release
    node ../scripts/check-release-settings.mjs --out ../out
    ;;
  *) echo "build-ui.sh: unknown profile '$1' (local or release)" >&2; exit 2 ;;
esac
