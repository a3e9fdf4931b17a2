#!/usr/bin/env bash
# A whole session on the example data through standard input: load both files, list them,
# process, save the results, exit. Then the results file and the distance of each epoch's
# position from the true one.
#
#   scripts/demo.sh [--log FILE]
#
# Runs build/app/tavorin (built first when missing) or the program named by $TAVORIN. The
# session's console output goes to the screen, or to FILE with --log. The session runs in a
# scratch folder, so examples/ stays as committed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

log=""
if [ "${1:-}" = "--log" ]; then
  log="${2:?--log needs a file name}"
elif [ $# -gt 0 ]; then
  echo "usage: $0 [--log FILE]" >&2
  exit 2
fi

program="${TAVORIN:-$root/build/app/tavorin}"
if [ ! -x "$program" ]; then
  (cd "$root" && cmake -S . -B build && cmake --build build -j2)
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp "$root/examples/exem1370.23o" "$root/examples/exem1370.23n" "$work/"

# Option 1: file and 30 epochs; 2: list; 3: file; 4: list; 5: process, save (1) as
# resultado.txt; 0: exit.
session='1 exem1370.23o 30\n2\n3 exem1370.23n\n4\n5\n1 resultado.txt\n0\n'
if [ -n "$log" ]; then
  (cd "$work" && printf "$session" | "$program") >"$log"
  echo "Session written to $log"
else
  (cd "$work" && printf "$session" | "$program")
fi

if [ ! -f "$work/resultado.txt" ]; then
  echo "The session wrote no results file." >&2
  exit 1
fi
printf '\n== resultado.txt\n'
python3 "$root/tools/compare_results.py" --print "$work/resultado.txt" "$root/examples/truth.txt"
