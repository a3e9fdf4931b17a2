#!/usr/bin/env bash
# tavorin-lab's peak memory on a synthetic multi-GNSS day at 1 s: bench/make_gnss_day.py
# writes 86 400 epochs of GPS, GLONASS, Galileo and BeiDou ranges for ESBC's position from
# the ESBC day's navigation file (into a temporary folder, removed at the end), then the lab
# runs the corrected model with every system over the first hour, six hours and the whole
# day (--fim), and shows each run's epochs, peak resident memory and time. Flat memory: the
# peak does not grow with the span. Exits 77 without the peer corpus or /usr/bin/time.
# Usage: bench/memory.sh BUILD_DIR [SYSTEMS]   (SYSTEMS: G,R,E,C by default)
set -euo pipefail
build=$(cd "${1:?uso: bench/memory.sh PASTA_DO_BUILD [SISTEMAS]}" && pwd)
systems=${2:-G,R,E,C}
cd "$(dirname "$0")/.."
nav=../shared/data/peer/files/ESBC00DNK_R_20201770000_01D_MN.rnx.gz
[ -f "$nav" ] || { echo "dados ausentes ($nav): nada a medir"; exit 77; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time ausente (pacote time): nada a medir"; exit 77; }
lab=$build/lab/tavorin-lab
[ -x "$lab" ] || { echo "falta $lab"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
start=$(date +%s)
python3 bench/make_gnss_day.py "$nav" "$work/day.rnx"
echo "dia sintetico: $(grep -c '^>' "$work/day.rnx") epocas, $(wc -l <"$work/day.rnx") linhas," \
  "$(($(wc -c <"$work/day.rnx") / 1000000)) MB, gerado em $(($(date +%s) - start)) s"
printf '%-8s %-22s %8s %8s %12s %9s\n' "trecho" "ultima epoca" "epocas" "ok" "pico (KiB)" "tempo (s)"
for span in 1 6 24; do
  last=$(printf '2020-06-25T%02d:59:59' $((span - 1)))
  /usr/bin/time -f '%M %e' -o "$work/time" "$lab" "$work/day.rnx" "$nav" --modelo completo \
    --sistemas "$systems" --resumo --fim "$last" >"$work/out" 2>"$work/err" || {
    echo "tavorin-lab falhou:"; head -3 "$work/err"; exit 1; }
  read -r peak seconds <"$work/time"
  epochs=$(sed -n 's/^Resumo: \([0-9]*\) epocas.*/\1/p' "$work/out")
  ok=$(sed -n 's/^Estados: ok \([0-9]*\),.*/\1/p' "$work/out")
  printf '%-8s %-22s %8s %8s %12s %9s\n' "${span} h" "$last" "$epochs" "$ok" "$peak" "$seconds"
done
