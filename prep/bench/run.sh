#!/usr/bin/env bash
# Times tavorin-prep obs on a synthetic whole day of 1 s epochs and on the real USNO day
# (plain and gzip-compressed), each against wc -l and cp on the same file, in one run.
# Usage: prep/bench/run.sh BUILD_DIR   (a build folder with tavorin-prep and make_synthetic_day)
# Wall times are the best of several runs (hyperfine when installed); instructions per byte
# come from valgrind's callgrind when installed. The real file is looked for in
# ../shared/data/real beside the repository; without it that part is skipped with a message.
set -euo pipefail
build=${1:?uso: prep/bench/run.sh PASTA_DO_BUILD}
root=$(cd "$(dirname "$0")/../.." && pwd)
real="$root/../shared/data/real/usno0200.05o"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prep="$build/prep/tavorin-prep"

"$build/prep/make_synthetic_day" "$work/day.11o" 86400 10
inputs=("$work/day.11o")
if [[ -f "$real" ]]; then
  cp "$real" "$work/usno0200.05o"
  inputs+=("$work/usno0200.05o")
  if command -v gzip > /dev/null; then
    gzip -c "$real" > "$work/usno0200.05o.gz"
    inputs+=("$work/usno0200.05o.gz")
  fi
else
  echo "usno0200.05o ausente (../shared/data/real): o dia real nao foi medido"
fi
sync "${inputs[@]}"                  # on disk now, not written back while the runs read them
cat "${inputs[@]}" > /dev/null        # all runs read from the page cache

# Best wall time in seconds of the command. Each run writes a new file: replacing the last
# run's file makes some file systems (ext4) write it to disk first, a cost a new file does
# not pay.
best() {
  if command -v hyperfine > /dev/null; then
    hyperfine -N -w 3 -r 20 --prepare "rm -f $work/copy $work/out.o" \
      --export-json "$work/time.json" "$*" > /dev/null 2>&1
    python3 -c 'import json,sys; print(min(json.load(open(sys.argv[1]))["results"][0]["times"]))' \
      "$work/time.json"
    return
  fi
  local fastest=""
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    rm -f "$work/copy" "$work/out.o"
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    fastest=$(echo "$start $end ${fastest:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$fastest"
}

# Instructions of the conversion per byte of input (callgrind), or "-" without valgrind.
perByte() {
  if ! command -v valgrind > /dev/null; then
    echo "-"
    return
  fi
  rm -f "$work/out.o"
  local total
  total=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null "$prep" obs --epocas todas \
    "$1" "$work/out.o" 2>&1 > /dev/null | awk '/Collected/ {print $NF}')
  echo "$total $(stat -c %s "$1")" | awk '{printf "%.1f", $1 / $2}'
}

milliseconds() { echo "$1" | awk '{printf "%.1f ms", 1000 * $1}'; }
ratio() { echo "$1 $2" | awk '{printf "%.2f", $1 / $2}'; }

for input in "${inputs[@]}"; do
  name=$(basename "$input")
  convert=$(best "$prep" obs --epocas todas "$input" "$work/out.o")
  echo "$name: $(du -h "$input" | cut -f1)"
  if [[ "$input" == *.gz ]]; then
    # Compressed input: against its decompression alone (gzip -t inflates without writing),
    # the floor of any reader of it.
    unpack=$(best gzip -t "$input")
    echo "  gzip -t:           $(milliseconds "$unpack")"
    echo "  tavorin-prep obs:  $(milliseconds "$convert") ($(perByte "$input") instrucoes por byte comprimido)"
    echo "  razao a gzip -t:   $(ratio "$convert" "$unpack")"
    continue
  fi
  count=$(best wc -l "$input")
  copy=$(best cp "$input" "$work/copy")
  echo "  wc -l:             $(milliseconds "$count") ($(wc -l < "$input") linhas)"
  echo "  cp (le e grava):   $(milliseconds "$copy")"
  echo "  tavorin-prep obs:  $(milliseconds "$convert") ($(perByte "$input") instrucoes por byte)"
  echo "  razao a wc -l:     $(ratio "$convert" "$count") (meta: ate 2)"
  echo "  razao a cp:        $(ratio "$convert" "$copy") (meta: ate 1.3)"
done
