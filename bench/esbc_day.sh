# Sourced by the benchmarks of the ESBC day, from the checkout's root with $work made: the
# day's files of the peer corpus as shipped ($obs, $nav) and unpacked to plain RINEX for
# rnx2rtkp ($work/esbc.rnx, $work/esbc.nav). Exits 77 without the corpus or rnx2rtkp.
peer=../shared/data/peer/files
obs=$peer/ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz
nav=$peer/ESBC00DNK_R_20201770000_01D_MN.rnx.gz
for file in "$obs" "$nav"; do
  [ -f "$file" ] || { echo "dados ausentes ($file): nada a medir"; exit 77; }
done
command -v rnx2rtkp >/dev/null || { echo "rnx2rtkp ausente (pacote rtklib): nada a medir"; exit 77; }
"$build/prep/tavorin-prep" rinex "$obs" "$work/esbc.rnx" >/dev/null
gzip -dc "$nav" >"$work/esbc.nav"
