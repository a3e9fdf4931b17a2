#!/usr/bin/env bash
# Longer fuzz runs: builds the fuzz targets with clang in build-fuzz, then fuzzes each for
# a given time on a corpus kept in the build folder, and prints the figures of every run.
#
#   scripts/fuzz-long.sh [SECONDS_PER_TARGET] [TARGET ...]
#
# Findings (crash, leak and timeout inputs) go to build-fuzz/fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -DTAVORIN_FUZZ=ON -DTAVORIN_TESTS=OFF \
  -DTAVORIN_BENCHMARKS=OFF >/dev/null
cmake --build "$build" -j2 --target fuzz_targets >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$build"/fuzz/fuzz_*; do
    [ -x "$binary" ] && [ -f "$binary" ] && targets+=("$(basename "$binary")")
  done
fi

export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
summary=()
status=0
for target in "${targets[@]}"; do
  corpus="$build/fuzz/corpus/$target"
  findings="$build/fuzz/findings/$target"
  log="$build/fuzz/$target.log"
  mkdir -p "$corpus" "$findings"
  echo "== $target: ${seconds} s"
  # The fuzzer stops at its first finding; rc 0 means none in the time given.
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -max_len=65536 \
    -dict=fuzz/rinex.dict -close_fd_mask=3 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" "$build/fuzz/seeds/$target" >"$log" 2>&1
  rc=$?
  set -e
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")
  found=$(find "$findings" -type f | wc -l)
  summary+=("$(printf '%-26s runs %-9s exec/s %-6s cov %-5s ft %-6s corpus %-12s findings %s' \
    "$target" "${runs:-?}" "${speed:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found")")
  if [ $rc -ne 0 ]; then
    status=1
    grep -E 'ERROR|SUMMARY|fuzz check failed|Test unit written' "$log" | head -5 || true
  fi
done

echo
printf '%s\n' "${summary[@]}"
exit $status
