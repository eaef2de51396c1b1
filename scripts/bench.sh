#!/usr/bin/env bash
# Benchmarks: each script in bench.d/ prints its figures beside a reference run. The figures are
# not asserted; they are for reading. A benchmark that cannot run (it ends non-zero, or says it
# skipped or cannot run) is named at the end and `make bench` fails. Runs under a virtual
# display when none is set.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" bash "$0" "$@"
fi
export BUILD_DIR=${BUILD_DIR:-build}
output=$(mktemp -t kavun-bench.XXXXXX)
trap 'rm -f "$output"' EXIT
failed=()
for bench in scripts/bench.d/*.sh; do
  [ -e "$bench" ] || continue
  name=$(basename "$bench" .sh)
  echo "== $name"
  status=0
  bash "$bench" 2>&1 | tee "$output" || status=$?
  if [ "$status" != 0 ]; then
    failed+=("$name (exit status $status)")
  elif grep -qiE '^(skipped|cannot run)' "$output"; then
    failed+=("$name ($(grep -iE '^(skipped|cannot run)' "$output" | head -n 1))")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "== benchmarks that did not run:"
  printf '  %s\n' "${failed[@]}"
  exit 1
fi
