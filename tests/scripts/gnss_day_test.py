#!/usr/bin/env python3
"""The synthetic multi-GNSS day against the real day it is made from: the ranges
bench/make_gnss_day.py works out for ESBC's first epoch of 25 June 2020 beside the ones the
station recorded. Real minus synthetic is the real receiver's clock (one value for all, a
few metres apart between systems) plus each satellite's multipath, noise and orbit
errors, so within a system it may spread by a few metres; a wrong time scale, frame or sign
spreads it by kilometres.

    gnss_day_test.py TAVORIN_PREP PEER_FILES_DIR   (exit 77 without the ESBC files)
"""
import pathlib
import statistics
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
OBS = "ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz"
NAV = "ESBC00DNK_R_20201770000_01D_MN.rnx.gz"
SPREAD = 8.0  # m, the most one system's differences may spread
BIAS = 15.0  # m, the most a system's median may stand from GPS's


def first_epoch(path, codes):
    """{satellite: pseudorange} of a RINEX 3 file's first epoch, by each system's code."""
    columns, ranges, started = {}, {}, False
    with open(path, errors="replace") as f:
        pending = None
        for line in f:
            if not started:
                if line[60:79] == "SYS / # / OBS TYPES":
                    if line[0] != " ":
                        pending = line[0]
                        columns[pending] = []
                    columns[pending] += line[7:60].split()
                elif line[60:73] == "END OF HEADER":
                    started = True
                continue
            if line.startswith(">"):
                if ranges:
                    break
                continue
            system = line[0]
            if system not in codes or codes[system] not in columns.get(system, []):
                continue
            k = columns[system].index(codes[system])
            field = line[3 + 16 * k:17 + 16 * k].strip()
            if field:
                ranges[line[:3]] = float(field)
    return ranges


def main():
    prep, peer = sys.argv[1], pathlib.Path(sys.argv[2])
    if not (peer / OBS).exists() or not (peer / NAV).exists():
        print(f"SKIPPED: {OBS} and {NAV} are not in {peer}")
        return 77
    codes = {"G": "C1C", "R": "C1C", "E": "C1C", "C": "C2I"}
    with tempfile.TemporaryDirectory() as folder:
        real_path = pathlib.Path(folder) / "esbc.rnx"
        synthetic_path = pathlib.Path(folder) / "day.rnx"
        subprocess.run([prep, "rinex", peer / OBS, real_path], check=True, capture_output=True)
        subprocess.run([sys.executable, ROOT / "bench" / "make_gnss_day.py", peer / NAV,
                        synthetic_path, "--epochs", "1"], check=True)
        real = first_epoch(real_path, codes)
        synthetic = first_epoch(synthetic_path, codes)
    failures = []
    medians = {}
    for system in "GREC":
        both = sorted(s for s in synthetic if s[0] == system and s in real)
        if len(both) < 4:
            failures.append(f"{system}: {len(both)} satellites in both files")
            continue
        differences = [real[s] - synthetic[s] for s in both]
        medians[system] = statistics.median(differences)
        spread = max(differences) - min(differences)
        print(f"{system}: {len(both)} satellites, real - synthetic {min(differences):.3f} to "
              f"{max(differences):.3f} m (spread {spread:.3f} m)")
        if spread > SPREAD:
            failures.append(f"{system}: spread {spread:.3f} m over {SPREAD} m: " +
                            ", ".join(f"{s} {d:.3f}" for s, d in zip(both, differences)))
    # BeiDou's GEO, whose frame is its own: a wrong tilt puts it below the horizon rather
    # than kilometres off.
    if not ("C05" in synthetic and "C05" in real):
        failures.append("C05 (BeiDou GEO) not in both files")
    for system, median in medians.items():
        if "G" in medians and abs(median - medians["G"]) > BIAS:
            failures.append(f"{system}: median {median:.3f} m, GPS's {medians['G']:.3f} m")
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
