#!/usr/bin/env bash
# tavorin-lab's whole ESBC day on every constellation (the corrected model, --sistemas
# G,R,E,C,J, --resumo) against rnx2rtkp single point with the same systems on the same data:
# the day unpacked to plain RINEX (rnx2rtkp reads no Hatanaka), both programs reading those
# files, the elevation mask and the codes of scripts/compare_systems.py. Wall time by
# hyperfine (-w 1 -r 5) when installed, else the best of five runs; the goal is the lab at
# most a tenth of rnx2rtkp's time. Peak memory of each beside. Exits 77 without the peer
# corpus or rnx2rtkp (package rtklib).
# Usage: bench/systems.sh BUILD_DIR [SYSTEMS]   (SYSTEMS: G,R,E,C,J by default)
set -euo pipefail
build=$(cd "${1:?uso: bench/systems.sh PASTA_DO_BUILD [SISTEMAS]}" && pwd)
systems=${2:-G,R,E,C,J}
cd "$(dirname "$0")/.."
lab=$build/lab/tavorin-lab
[ -x "$lab" ] || { echo "falta $lab"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/esbc_day.sh

navsys=0
for s in ${systems//,/ }; do
  case $s in
    G) navsys=$((navsys + 1)) ;; R) navsys=$((navsys + 4)) ;; E) navsys=$((navsys + 8)) ;;
    J) navsys=$((navsys + 16)) ;; C) navsys=$((navsys + 32)) ;;
    *) echo "sistema desconhecido: $s"; exit 2 ;;
  esac
done
cat >"$work/single.conf" <<EOF
pos1-posmode=single
pos1-elmask=10
pos1-ionoopt=brdc
pos1-tropopt=saas
pos1-sateph=brdc
pos1-navsys=$navsys
misc-rnxopt1=-GL1C -RL1C -EL1C -CL2I -JL1C
EOF
lab_run=("$lab" "$work/esbc.rnx" "$work/esbc.nav" --modelo completo --sistemas "$systems"
  --mascara 10 --resumo)
peer_run=(rnx2rtkp -k "$work/single.conf" -e -o "$work/esbc.pos" "$work/esbc.rnx" "$work/esbc.nav")
if ! "${lab_run[@]}" >"$work/lab.txt" 2>&1; then
  echo "tavorin-lab recusou a execucao:"; head -3 "$work/lab.txt"; exit 1
fi
"${peer_run[@]}" 2>/dev/null
cat "$work"/esbc.* >/dev/null  # every run reads from the page cache

quote() { printf '%q ' "$@"; }
if command -v hyperfine >/dev/null; then
  hyperfine -N -w 1 -r 5 --export-json "$work/times.json" \
    -n tavorin-lab "$(quote "${lab_run[@]}")" -n rnx2rtkp "$(quote "${peer_run[@]}")" >/dev/null 2>&1
  read -r lab_time peer_time < <(python3 -c '
import json, sys
r = {x["command"]: x for x in json.load(open(sys.argv[1]))["results"]}
print(r["tavorin-lab"]["median"], r["rnx2rtkp"]["median"])' "$work/times.json")
  how="hyperfine -w 1 -r 5, mediana"
else
  best() {
    python3 - "$@" <<'PY'
import subprocess, sys, time
best = 1e9
for _ in range(5):
    start = time.perf_counter()
    subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    best = min(best, time.perf_counter() - start)
print(best)
PY
  }
  lab_time=$(best "${lab_run[@]}")
  peer_time=$(best "${peer_run[@]}")
  how="melhor de 5"
fi
peak() { /usr/bin/time -f %M -o "$work/peak" "$@" >/dev/null 2>&1; cat "$work/peak"; }
if [ -x /usr/bin/time ]; then
  lab_peak="$(peak "${lab_run[@]}") KiB"
  peer_peak="$(peak "${peer_run[@]}") KiB"
else
  lab_peak=- peer_peak=-
fi
epochs() { grep -m1 '^Resumo' "$work/lab.txt" | sed 's/Resumo: //; s/,.*//'; }
echo "dia ESBC ($(epochs)), sistemas $systems, mascara 10 graus, modelo completo ($how):"
awk -v l="$lab_time" -v p="$peer_time" -v lm="$lab_peak" -v pm="$peer_peak" 'BEGIN {
  printf "  tavorin-lab %8.3f s   pico %s\n", l, lm
  printf "  rnx2rtkp    %8.3f s   pico %s\n", p, pm
  printf "  razao lab / rnx2rtkp = %.3f (meta: 0.1 ou menos)\n", l / p
  exit (l / p <= 0.1 ? 0 : 1) }'
