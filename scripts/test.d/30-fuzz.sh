#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time, starting from
# its seed corpus and regression fixtures. Any crash, leak, sanitizer report,
# broken property or input slower than the per-input limit fails the stage;
# the input that caused it is kept under build/fuzz/findings/.
# TAVLO_FUZZ_SECONDS sets the time per target (default 60).
set -euo pipefail
cd "$(dirname "$0")/../.."
seconds=${TAVLO_FUZZ_SECONDS:-60}
build=build/fuzz

# The dialog's integer entry is fuzzed too, so its platform library is built.
cmake --preset fuzz -DTAVLO_BUILD_APP=ON >/dev/null
cmake --build --preset fuzz --target process_run_fuzzer integer_entry_fuzzer \
  difference_path_fuzzer

export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
findings=$build/findings
mkdir -p "$findings"

# target | longest input in bytes
targets=("process_run|4096" "integer_entry|64" "difference_path|1024")
failed=0
for row in "${targets[@]}"; do
  IFS='|' read -r target max_len <<<"$row"
  work=$(mktemp -d)
  dirs=("$work" "tests/fuzz/corpus/$target")
  [ -d "tests/fuzz/regressions/$target" ] && dirs+=("tests/fuzz/regressions/$target")
  dict=()
  [ -f "tests/fuzz/$target.dict" ] && dict=(-dict="tests/fuzz/$target.dict")
  echo "-- $target: ${seconds}s"
  if ! "$build/tests/fuzz/${target}_fuzzer" -max_total_time="$seconds" -timeout=10 \
      -max_len="$max_len" -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$findings/$target-" "${dict[@]}" "${dirs[@]}" >"$work.log" 2>&1; then
    failed=1
    grep -E 'ERROR|SUMMARY|property violated|runtime error|Test unit written' "$work.log" || tail -40 "$work.log"
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work.log" || true
  rm -rf "$work" "$work.log"
done
exit $failed
