#!/usr/bin/env bash
# Times tavorin-lab on the whole real USNO day (30 s) and on a synthetic day at 1 s, each
# against wc -l on the same file and, where rtklib is installed, rnx2rtkp in single-point
# mode on the same pair; shows the lab's peak memory on both days.
# Usage: lab/bench/run.sh BUILD_DIR   (a build folder with tavorin-lab and make_lab_day)
set -euo pipefail
build=${1:?uso: lab/bench/run.sh PASTA_DO_BUILD}
cd "$(dirname "$0")/../.."
real=../shared/data/real
if [ ! -f "$real/usno0200.05o" ] || [ ! -f "$real/brdc0200.05n" ]; then
  echo "dados reais ausentes ($real): nada a medir"
  exit 0
fi
lab=$build/lab/tavorin-lab
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The synthetic day: the USNO station's header position, the same day's broadcast orbits.
"$build/lab/make_lab_day" "$real/brdc0200.05n" "$work/day.05o" 2005 1 20 \
  1112189.9031 -4842955.0319 3985352.2376 86400
cp "$real/usno0200.05o" "$real/brdc0200.05n" "$work/"
sync "$work"/*
cat "$work"/* > /dev/null  # every run reads from the page cache

best() {  # best wall time in seconds of three runs of the command
  local best=""
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{t = $2 - $1; print (t < $3 ? t : $3)}')
  done
  echo "$best"
}

peak() {  # peak resident memory in MB of one run
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.1f MB", $1 / 1024}'
  else
    echo "-"
  fi
}

rtk=$(command -v rnx2rtkp || true)
printf '%-34s %9s %9s %9s %10s %12s\n' "dia" "wc -l" "lab" "rnx2rtkp" "lab/wc" "lab/rnx2rtkp"
for name in usno0200.05o day.05o; do
  obs=$work/$name
  count=$(best wc -l "$obs")
  run=$(best "$lab" "$obs" "$work/brdc0200.05n" --resumo)
  if [ -n "$rtk" ]; then
    peer=$(best "$rtk" -p 0 -o "$work/out.pos" "$obs" "$work/brdc0200.05n" | awk '{printf "%.3f", $1}')
  else
    peer=nan
  fi
  label="$name ($(wc -l < "$obs") linhas, $(grep -c '^ [0-9 ][0-9] [ 0-9][0-9] ' "$obs") epocas)"
  printf '%-34s %9.3f %9.3f %9s %10.1f %12s\n' "$label" "$count" "$run" "$peer" \
    "$(echo "$run $count" | awk '{print $1 / $2}')" \
    "$(echo "$run $peer" | awk '$2 == "nan" {print "-"; next} {printf "%.2f", $1 / $2}')"
done
echo "memoria do lab: dia USNO $(peak "$lab" "$work/usno0200.05o" "$work/brdc0200.05n" --resumo)," \
  "dia de 1 s $(peak "$lab" "$work/day.05o" "$work/brdc0200.05n" --resumo)"
[ -z "$rtk" ] && echo "(rnx2rtkp ausente: Debian rtklib)"
exit 0
