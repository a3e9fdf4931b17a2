#!/usr/bin/env bash
# Times tavorin-prep on a whole day of 1 s epochs against wc -l on the same file.
# Usage: prep/bench/run.sh BUILD_DIR   (a build folder with tavorin-prep and make_synthetic_day)
set -euo pipefail
build=${1:?uso: prep/bench/run.sh PASTA_DO_BUILD}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/prep/make_synthetic_day" "$work/day.11o" 86400 10
echo "entrada: $(wc -l < "$work/day.11o") linhas, $(du -h "$work/day.11o" | cut -f1)"
sync "$work/day.11o"              # on disk now, not written back while the runs read it
cat "$work/day.11o" > /dev/null  # all runs read from the page cache

best() {  # best wall time in seconds of five runs of the command
  local best=""
  for _ in 1 2 3 4 5; do
    # Each run writes a new file: replacing the last run's file makes some file systems
    # (ext4) write it to disk first, a cost a new file does not pay.
    rm -f "$work/copy.11o" "$work/out.o"
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}

count=$(best wc -l "$work/day.11o")
copy=$(best cp "$work/day.11o" "$work/copy.11o")
convert=$(best "$build/prep/tavorin-prep" obs --epocas todas "$work/day.11o" "$work/out.o")
echo "wc -l:             $count s"
echo "cp (le e grava):   $copy s"
echo "tavorin-prep obs:  $convert s"
echo "razao:             $(echo "$convert $count" | awk '{printf "%.2f", $1 / $2}') (meta: ate 3)"
