#!/usr/bin/env bash
# Formatting and static checks: clang-format on the C++ sources, then the UI's tsc and eslint.
# With --fix (`make format`) the C++ sources are rewritten in clang-format's style and eslint
# applies its fixes instead.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=false
[ "${1:-}" = --fix ] && fix=true
mapfile -t sources < <(git ls-files -- 'common/*.cpp' 'common/*.hpp' 'host/*.cpp' 'host/*.hpp' 'services/*.cpp' 'services/*.hpp' 'fuzz/*.cpp' 'fuzz/*.hpp')
if [ ${#sources[@]} -gt 0 ]; then
  if $fix; then
    clang-format -i "${sources[@]}"
  else
    clang-format --dry-run --Werror "${sources[@]}"
  fi
fi
if [ -f ui/package.json ]; then
  if $fix; then
    (cd ui && npx --no-install eslint . --fix)
  else
    (cd ui && npm run --silent typecheck && npm run --silent lint)
  fi
fi
if $fix; then echo "format: done"; else echo "lint: clean"; fi
