#!/usr/bin/env bash
# The program's speed and memory against its goals, measured side by side in one run:
#   1. the scripted 30-epoch run on the converted 0759 pair (read both, process, save),
#      in instructions (callgrind), against rnx2rtkp single-point on the same 30 epochs
#      and against io_floor (both files read token by token, a transcript of the same size
#      written);
#   2. reading brdc1820.10n alone (option 3), in instructions against wc -l and in wall
#      time against cat (best of many runs, from the page cache);
#   3. heap allocations of the whole 30-epoch run and of its processing (callgrind's count
#      of malloc, calloc and realloc calls, the C library's own included).
# Usage: bench/run.sh BUILD_DIR   (a build folder with app/tavorin and prep/tavorin-prep)
set -euo pipefail
build=$(cd "${1:?uso: bench/run.sh PASTA_DO_BUILD}" && pwd)
cd "$(dirname "$0")/.."
real=../shared/data/real
for file in 07590920.05o 07590920.05n brdc1820.10n; do
  if [ ! -f "$real/$file" ]; then
    echo "dados reais ausentes ($real/$file): nada a medir"
    exit 0
  fi
done
command -v valgrind >/dev/null || { echo "valgrind ausente: nada a medir"; exit 0; }
tavorin=$build/app/tavorin
source_dir=$(pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/prep/tavorin-prep" obs "$real/07590920.05o" "$work/obs.05o" >/dev/null
"$build/prep/tavorin-prep" nav "$real/07590920.05n" "$work/nav.05n" >/dev/null
cp "$real/brdc1820.10n" "$work/"
compiler=$(command -v cc || command -v gcc || command -v clang || true)
[ -z "$compiler" ] || "$compiler" -O2 -o "$work/io_floor" "$source_dir/bench/io_floor.c"
cd "$work"
printf '1 obs.05o 30\n3 nav.05n\n5 1 results.txt\n0\n' >run.txt
printf '1 obs.05o 30\n3 nav.05n\n0\n' >read.txt
printf '3 brdc1820.10n\n0\n' >nav-alone.txt
cat ./* >/dev/null  # every run reads from the page cache

instructions() {  # instructions of one run of the command, stdin from $input
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" <"${input:-/dev/null}" \
    2>&1 >/dev/null | awk '/Collected/ {print $NF}'
}
allocations() {  # heap allocations of one run, stdin from $input: calls of malloc, calloc
  # and realloc as callgrind counts them (memcheck cannot follow a static program's malloc)
  valgrind --tool=callgrind --callgrind-out-file=calls.out "$@" <"$input" >/dev/null 2>&1
  awk '/^c?fn=/ {
         called = ($0 ~ /^cfn=/)
         id = $1; sub(/^c?fn=/, "", id); name = $0; sub(/^c?fn=\([0-9]+\) ?/, "", name)
         if (name != "") names[id] = name
         if (called) current = names[id]
         next }
       /^calls=/ && (current == "malloc" || current == "calloc" || current == "realloc") {
         n = $1; sub(/^calls=/, "", n); total += n }
       END { print total + 0 }' calls.out
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
row() { printf '%-58s %14s %14s %8s %6s\n' "$@"; }

transcript=$("$tavorin" <run.txt | wc -c)
input=run.txt tav=$(input=run.txt instructions "$tavorin")
rtk=$(command -v rnx2rtkp || true)
if [ -n "$rtk" ]; then
  peer=$(instructions "$rtk" -p 0 -o peer.pos obs.05o nav.05n)
else
  peer=
fi
floor=
[ ! -x io_floor ] || floor=$(instructions ./io_floor obs.05o nav.05n "$transcript")
nav=$(input=nav-alone.txt instructions "$tavorin")
wcl=$(instructions wc -l brdc1820.10n)

# Wall time: the best of many runs of each, interleaved so that both see the same machine.
wall=$(python3 - "$tavorin" <<'PY'
import subprocess, sys, time
tavorin = sys.argv[1]
def once(args, stdin):
    with open(stdin, "rb") as source:
        start = time.perf_counter()
        subprocess.run(args, stdin=source, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return time.perf_counter() - start
best = {"tavorin": 1e9, "cat": 1e9}
for _ in range(200):
    best["tavorin"] = min(best["tavorin"], once([tavorin], "nav-alone.txt"))
    best["cat"] = min(best["cat"], once(["cat", "brdc1820.10n"], "/dev/null"))
print("%.6f %.6f" % (best["tavorin"], best["cat"]))
PY
)
tav_wall=${wall% *}
cat_wall=${wall#* }
all_allocs=$(input=run.txt allocations "$tavorin")
read_allocs=$(input=read.txt allocations "$tavorin")

echo "tavorin, $(uname -m), $(nproc) CPUs ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //'))"
row "medida" "tavorin" "referencia" "razao" "meta"
if [ -n "$peer" ]; then
  row "30 epocas 0759, instrucoes, contra rnx2rtkp -p 0" "$tav" "$peer" "$(ratio "$tav" "$peer")" "0.3"
fi
if [ -n "$floor" ]; then
  row "30 epocas 0759, instrucoes, contra io_floor ($transcript bytes)" "$tav" "$floor" \
    "$(ratio "$tav" "$floor")" "1.5"
fi
row "brdc1820.10n (opcao 3), instrucoes, contra wc -l" "$nav" "$wcl" "$(ratio "$nav" "$wcl")" "10"
row "brdc1820.10n (opcao 3), segundos, contra cat" "$tav_wall" "$cat_wall" \
  "$(ratio "$tav_wall" "$cat_wall")" "1.3"
row "alocacoes da execucao de 30 epocas (meta: no maximo)" "$all_allocs" "-" "-" "30"
row "alocacoes da opcao 5 (so o FILE e o buffer do arquivo de resultados)" \
  "$((all_allocs - read_allocs))" "-" "-" "2"
