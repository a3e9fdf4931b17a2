#!/usr/bin/env bash
# What the per-epoch table costs: tavorin-lab with the table against --resumo (the summary
# alone) on the whole USNO day at 30 s and on the synthetic day at 1 s, both models, the
# table sent to /dev/null; best of 20 runs each (hyperfine), and callgrind's instructions.
# Usage: lab/bench/table_cost.sh BUILD_DIR   (a build folder with tavorin-lab and make_lab_day)
set -euo pipefail
build=${1:?uso: lab/bench/table_cost.sh PASTA_DO_BUILD}
cd "$(dirname "$0")/../.."
real=../shared/data/real
if [ ! -f "$real/usno0200.05o" ] || [ ! -f "$real/brdc0200.05n" ]; then
  echo "dados reais ausentes ($real): nada a medir"
  exit 0
fi
lab=$build/lab/tavorin-lab
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/lab/make_lab_day" "$real/brdc0200.05n" "$work/day.05o" 2005 1 20 \
  1112189.9031 -4842955.0319 3985352.2376 86400
cp "$real/usno0200.05o" "$real/brdc0200.05n" "$work/"
cat "$work"/* > /dev/null

best() {  # best wall time in seconds of 20 runs
  hyperfine -N -w 2 -r 20 --export-json "$work/t.json" "$*" > /dev/null 2>&1
  python3 -c 'import json,sys; print(min(json.load(open(sys.argv[1]))["results"][0]["times"]))' \
    "$work/t.json"
}

instructions() {  # callgrind's instruction count of one run
  valgrind --tool=callgrind --callgrind-out-file="$work/cg.out" "$@" > /dev/null 2>&1
  awk '/^summary:/ {print $2}' "$work/cg.out"
}

printf '%-14s %-9s %10s %10s %7s %14s %14s %7s\n' dia modelo tabela resumo razao \
  "instr. tabela" "instr. resumo" razao
for name in usno0200.05o day.05o; do
  for model in didatico completo; do
    run=("$lab" "$work/$name" "$work/brdc0200.05n" --modelo "$model")
    table=$(best "${run[@]}")
    summary=$(best "${run[@]}" --resumo)
    if command -v valgrind > /dev/null && [ "$name" = usno0200.05o ]; then
      itable=$(instructions "${run[@]}")
      isummary=$(instructions "${run[@]}" --resumo)
    else
      itable=nan
      isummary=nan
    fi
    printf '%-14s %-9s %10.4f %10.4f %7.3f %14s %14s %7s\n' "$name" "$model" "$table" \
      "$summary" "$(echo "$table $summary" | awk '{print $1 / $2}')" "$itable" "$isummary" \
      "$(echo "$itable $isummary" | awk '$1 == "nan" {print "-"; next} {printf "%.3f", $1 / $2}')"
  done
done
