#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang (AddressSanitizer + UndefinedBehaviorSanitizer)
# in their own folder, then runs each for FUZZ_SECONDS seconds, starting from its seed corpus in
# fuzz/corpus/<target>/. Stops at the first finding: the input that found it is saved under
# build-fuzz/fuzz/findings/ and the script fails.
#
#   FUZZ_SECONDS   seconds per target (default 20)
#   FUZZ_TARGETS   space-separated target names to run (default: all, see fuzz/CMakeLists.txt)
#   FUZZ_BUILD_DIR build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
build_dir="${FUZZ_BUILD_DIR:-build-fuzz}"
jobs="${JOBS:-$(nproc)}"

CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVUN_FUZZ=ON >/dev/null
# Only the targets and the libraries they link: the GTK parts and the test programs are left out.
nice -n 10 cmake --build "$build_dir" --target kavun_fuzz_targets -j "$jobs"

if [[ -n "${FUZZ_TARGETS:-}" ]]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  targets=()
  for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done
fi

out="$build_dir/fuzz"
mkdir -p "$out/findings" "$out/logs"
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

summary=()
for target in "${targets[@]}"; do
  # New inputs the run finds go to a working corpus; the seeds in the repository stay as they are.
  corpus="$out/corpus/$target"
  mkdir -p "$corpus"
  log="$out/logs/$target.log"
  echo "== $target: ${seconds}s"
  if ! nice -n 10 "$out/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$out/findings/$target-" \
      "$corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "FUZZ FINDING in $target: input saved as $(ls -t "$out/findings/$target-"* 2>/dev/null | head -n 1)"
    echo "Reproduce: $out/fuzz_$target <that file>"
    exit 1
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  summary+=("$(printf '%-24s %10s runs  %6s execs/s' "$target" "${runs:-?}" "${speed:-?}")")
done

echo "== no findings"
printf '%s\n' "${summary[@]}"
