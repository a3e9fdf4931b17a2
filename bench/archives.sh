#!/usr/bin/env bash
# The station archives' speed against their goals, measured side by side in one run, wall
# time, best of several runs from the page cache:
#   1. the Hatanaka layer of the ESBC day (the line reader over the .crx.gz, minus the same
#      reader serving the CRINEX text undecoded) against gzip -dc of the same file;
#   2. gzip alone, the same file decompressed by zlib (the reader's path) and by libarchive's
#      gzip filter, the reason zlib's path is kept;
#   3. tavorin-lab's whole ESBC day with the corrected model, on the files as downloaded,
#      against rnx2rtkp single point on the same day unpacked to plain RINEX.
# Peak memory (maximum resident set) beside each. Exits 77 without the peer corpus or
# rnx2rtkp (package rtklib).
# Usage: bench/archives.sh BUILD_DIR   (a build with -DTAVORIN_BENCHMARKS=ON)
set -euo pipefail
build=$(cd "${1:?uso: bench/archives.sh PASTA_DO_BUILD}" && pwd)
cd "$(dirname "$0")/.."
[ -x "$build/bench/read_layers" ] || { echo "falta $build/bench/read_layers"; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source bench/esbc_day.sh
cat "$obs" "$nav" "$work"/* >/dev/null

python3 - "$build" "$obs" "$nav" "$work" <<'PY'
import os, subprocess, sys, time
build, obs, nav, work = sys.argv[1:]
lab = os.path.join(build, "lab", "tavorin-lab")
layers = os.path.join(build, "bench", "read_layers")

def once(args):
    with open(os.devnull, "wb") as sink:
        start = time.perf_counter()
        child = subprocess.Popen(args, stdout=sink, stderr=sink)
        _, status, usage = os.wait4(child.pid, 0)
        elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit("falhou: " + " ".join(args))
    return elapsed, usage.ru_maxrss

runs = {
    "gzip": ["gzip", "-dc", obs],
    "layers": [layers, obs, "1"],
    "compact": [layers, "--compacto", obs, "1"],
    "zlib": [layers, "--gzip-zlib", obs, "1"],
    "libarchive": [layers, "--gzip-libarchive", obs, "1"],
    "lab": [lab, obs, nav, "--modelo", "completo", "--resumo"],
    "rnx2rtkp": ["rnx2rtkp", "-p", "0", "-o", os.path.join(work, "esbc.pos"),
                 os.path.join(work, "esbc.rnx"), os.path.join(work, "esbc.nav")],
}
best = {name: (1e9, 0) for name in runs}
for round in range(7):
    for name, args in runs.items():
        if name == "rnx2rtkp" and round >= 3:
            continue  # seconds a run: three are enough
        elapsed, memory = once(args)
        if elapsed < best[name][0]:
            best[name] = (elapsed, memory)

def row(*cells):
    print("%-62s %10s %10s %7s %6s" % cells)

hatanaka = best["layers"][0] - best["compact"][0]
row("medida (segundos, melhor de varias)", "tavorin", "referencia", "razao", "meta")
row("camada Hatanaka do dia ESBC, contra gzip -dc do .crx.gz", "%.3f" % hatanaka,
    "%.3f" % best["gzip"][0], "%.2f" % (hatanaka / best["gzip"][0]), "1")
row("gzip do .crx.gz pelo zlib, contra o filtro gzip do libarchive",
    "%.3f" % best["zlib"][0], "%.3f" % best["libarchive"][0],
    "%.2f" % (best["zlib"][0] / best["libarchive"][0]), "-")
row("tavorin-lab --modelo completo do dia ESBC, contra rnx2rtkp -p 0",
    "%.3f" % best["lab"][0], "%.3f" % best["rnx2rtkp"][0],
    "%.3f" % (best["lab"][0] / best["rnx2rtkp"][0]), "0.1")
print("leitura do .crx.gz inteira (gzip + Hatanaka): %.3f s, %d KiB no pico; sem decodificar: "
      "%.3f s" % (best["layers"][0], best["layers"][1], best["compact"][0]))
print("memoria no pico: tavorin-lab %d KiB, rnx2rtkp %d KiB" % (best["lab"][1],
                                                               best["rnx2rtkp"][1]))
PY
