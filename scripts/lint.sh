#!/usr/bin/env bash
# Formatting and static checks: clang-format on the C++ sources, then the UI's tsc and eslint.
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t sources < <(git ls-files -- 'common/*.cpp' 'common/*.hpp' 'host/*.cpp' 'host/*.hpp' 'services/*.cpp' 'services/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp')
if [ ${#sources[@]} -gt 0 ]; then
  clang-format --dry-run --Werror "${sources[@]}"
fi
if [ -f ui/package.json ]; then
  (cd ui && npm run --silent typecheck && npm run --silent lint)
fi
echo "lint: clean"
