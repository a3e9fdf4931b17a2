#!/usr/bin/env python3
"""tavorin-lab on every constellation beside an independent single-point program.

    scripts/compare_systems.py [--lab build/lab/tavorin-lab] [--prep build/prep/tavorin-prep]
                               [--data ../shared/data/peer/files] [--mascara 10]
                               [--peer-only]

On the multi-GNSS files of the peer corpus it runs tavorin-lab --modelo completo --sistemas S
and rtklib's rnx2rtkp in single mode (broadcast ephemerides, Klobuchar, Saastamoinen, the
same elevation mask, the same code of each system, every epoch of the file) with the same
systems, and prints one table: epochs solved by each, mean satellites used, the 3-D median,
95th percentile and maximum of the distance to the header's approximate position, the mean
east, north and up, and the same median and p95 over the epochs both solved.

  GEOP092I.24o.gz (a phone, Paris, 1 April 2024) with HERT's GPS and BRUX's Galileo
  navigation files (each run given those of its systems and the GPS one, whose header
  holds the Klobuchar coefficients): G, E, G+E.
  ESBC00DNK (IGS, 25 June 2020, 30 s, Hatanaka in gzip) with its mixed navigation file:
  G, R, E, C, J alone and all together.

The criterion (pass: exit 0, else 1): in each case tavorin-lab's median and p95 are no worse
than rnx2rtkp's with the same systems (at the printed centimetre). rnx2rtkp reads neither
Hatanaka nor, without writing beside the input, gzip: the files are unpacked to a temporary
folder for it (tavorin-prep rinex for the Hatanaka file); the lab reads them as shipped.
Exits 77 when rnx2rtkp or the data are missing. Not a CI test: CI must not need another GNSS
program. --peer-only prints rnx2rtkp's side alone.
"""
import argparse
import gzip
import pathlib
import shutil
import subprocess
import sys
import tempfile

from peer_common import (common, executable, header_position, lab_solutions, peer_solutions,
                         statistics)

GEOP = ("GEOP092I.24o.gz",
        ["HERT00GBR_R_20240920000_01D_GN.rnx.gz", "BRUX00BEL_R_20240920000_01D_EN.rnx.gz"])
ESBC = ("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz", ["ESBC00DNK_R_20201770000_01D_MN.rnx.gz"])

# name, files, systems of each run; the last run of a day is its all-systems one
DAYS = [
    ("GEOP", GEOP, ["G", "E", "G,E"]),
    ("ESBC", ESBC, ["G", "R", "E", "C", "J", "G,R,E,C,J"]),
]

# rtklib's pos1-navsys bits
NAVSYS = {"G": 1, "S": 2, "R": 4, "E": 8, "J": 16, "C": 32}

# Each system's code as the lab takes it by default: rnx2rtkp's own priorities would take
# GLONASS's C1P where a file has it, so every code is named (misc-rnxopt1, -xLnn).
PEER_OPTIONS = """pos1-posmode=single
pos1-elmask={mask}
pos1-ionoopt=brdc
pos1-tropopt=saas
pos1-sateph=brdc
pos1-navsys={navsys}
misc-rnxopt1=-GL1C -RL1C -EL1C -CL2I -JL1C
out-outopt=on
"""

# rnx2rtkp's names of the systems in its output header (navi sys)
PEER_NAMES = {"G": "GPS", "R": "GLONASS", "E": "Galileo", "J": "QZSS", "C": "BDS"}


def check_header(header, letters, mask):
    """That rnx2rtkp ran with the options meant, as its output header says."""
    expected = {"pos mode": "Single", "elev mask": f"{float(mask):.1f} deg",
                "ionos opt": "Broadcast", "tropo opt": "Saastamoinen", "ephemeris": "Broadcast",
                "navi sys": " ".join(PEER_NAMES[s] for s in "GREJC" if s in letters)}
    wrong = [f"{k}: {header.get(k)!r}, not {v!r}" for k, v in expected.items()
             if header.get(k) != v]
    if wrong:
        raise SystemExit("rnx2rtkp did not run as meant: " + "; ".join(wrong))


def navigation_system(path):
    """The system letter of a RINEX 3 or 4 navigation file (M for mixed)."""
    with open(path, errors="replace") as f:
        line = f.readline()
    letter = line[40:41]
    return letter if letter in "GRECJSIM" and letter.strip() else "M"


def unpack(source, target, prep):
    """A plain copy of an input for rnx2rtkp: Hatanaka through tavorin-prep rinex, gzip
    through Python."""
    if source.name.endswith(".crx.gz") or source.name.endswith(".crx"):
        subprocess.run([prep, "rinex", source, target], check=True, capture_output=True)
    else:
        with gzip.open(source, "rb") as f, open(target, "wb") as out:
            shutil.copyfileobj(f, out)
    return target


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--lab", default=str(root / "build" / "lab" / "tavorin-lab"))
    parser.add_argument("--prep", default=None,
                        help="tavorin-prep (default: beside the lab, build/prep)")
    parser.add_argument("--data", default=str(root.parent / "shared" / "data" / "peer" / "files"))
    parser.add_argument("--mascara", type=float, default=10.0,
                        help="elevation mask of both programs, degrees (10)")
    parser.add_argument("--peer-only", action="store_true",
                        help="rnx2rtkp's side alone (no criterion)")
    args = parser.parse_args()
    data = pathlib.Path(args.data)
    prep = args.prep or str(pathlib.Path(args.lab).resolve().parent.parent / "prep" /
                            "tavorin-prep")
    if shutil.which("rnx2rtkp") is None:
        print("SKIPPED: rnx2rtkp (Debian package rtklib) is not installed")
        return 77
    needed = [data / n for _, (obs, navs), _ in DAYS for n in [obs, *navs]]
    missing = [p.name for p in needed if not p.exists()]
    if missing:
        print(f"SKIPPED: not in {data}: {', '.join(missing)}")
        return 77
    if not executable(prep):
        raise SystemExit(f"{prep}: build tavorin-prep first")
    if not args.peer_only and not executable(args.lab):
        raise SystemExit(f"{args.lab}: build tavorin-lab first")

    mask = f"{args.mascara:g}"
    print(f"3-D distance (m) to the header's APPROX POSITION: tavorin-lab --modelo completo")
    print(f"--sistemas S --mascara {mask} and rnx2rtkp single (broadcast, Klobuchar, Saastamoinen,")
    print(f"mask {mask}); codes GPS C1C, GLONASS C1C, Galileo C1C, BeiDou C2I, QZSS C1C; 'sats' the")
    print("mean satellites used; 'both' the median / p95 over the epochs both solved")
    print(f"{'day':5} {'systems':10} {'program':12} {'epochs':>6} {'sats':>5} {'median':>7} "
          f"{'p95':>7} {'max':>7} {'E':>6} {'N':>6} {'U':>6}  {'both':>13}  no worse")
    failures, unchecked = [], []
    with tempfile.TemporaryDirectory() as folder:
        scratch = pathlib.Path(folder)
        for day, (obs_name, nav_names), runs in DAYS:
            obs = data / obs_name
            navs = [data / n for n in nav_names]
            plain_obs = unpack(obs, scratch / (day + ".obs"), prep)
            plain_navs = [unpack(n, scratch / f"{day}{k}.nav", prep) for k, n in enumerate(navs)]
            reference = header_position(plain_obs)
            kinds = [navigation_system(n) for n in plain_navs]
            for systems in runs:
                letters = systems.split(",")
                # The navigation files of the systems asked for, and the GPS one for its
                # Klobuchar coefficients (a Galileo file has none), to both programs.
                chosen = [k for k, kind in enumerate(kinds) if kind in ("M", "G") or kind in letters]
                run_navs = [navs[k] for k in chosen]
                run_plain_navs = [plain_navs[k] for k in chosen]
                text = PEER_OPTIONS.format(mask=mask, navsys=sum(NAVSYS[s] for s in letters))
                header = {}
                peer = peer_solutions(plain_obs, run_plain_navs, folder, text, f"{day}.conf",
                                      header)
                check_header(header, letters, mask)
                lab, refusal = None, None
                if not args.peer_only:
                    try:
                        lab = lab_solutions(args.lab, obs, run_navs, folder,
                                            ["--sistemas", systems, "--mascara", mask])
                    except subprocess.CalledProcessError as e:
                        refusal = (e.stderr or "").strip().splitlines()[:1] or [f"exit {e.returncode}"]
                pairs = common(lab, peer) if lab is not None else []
                rows = [("rnx2rtkp", peer, [k for _, k in pairs])]
                if not args.peer_only:
                    rows.insert(0, ("tavorin-lab", lab, [k for k, _ in pairs]))
                stats = {}
                for program, solutions, shared in rows:
                    line = f"{day:5} {systems:10} {program:12}"
                    if solutions is None:
                        line += f" refused: {refusal[0]}"
                    else:
                        stats[program] = statistics(list(solutions.values()), reference)
                        line += " " + row(solutions, stats[program], shared, reference)
                    if program == "rnx2rtkp" and not args.peer_only:
                        verdict = judge(stats.get("tavorin-lab"), stats["rnx2rtkp"], lab is None)
                        line += "  " + verdict
                        if verdict.startswith("NO"):
                            failures.append(f"{day} {systems}")
                        elif verdict == "unchecked":
                            unchecked.append(f"{day} {systems}")
                    print(line, flush=True)
    if args.peer_only:
        return 0
    print()
    if failures or unchecked:
        if failures:
            print("criterion fails: " + "; ".join(failures))
        if unchecked:
            print("criterion unchecked (the lab refused): " + "; ".join(unchecked))
        return 1
    print("criterion holds: tavorin-lab's median and p95 no worse than rnx2rtkp's in every case")
    return 0


def row(solutions, s, shared, reference):
    """A program's figures: epochs, mean satellites, median, p95, max, mean E N U, and
    median / p95 over the epochs both programs solved."""
    if s is None:
        return f"{0:6d} {'-':>5} {'-':>7} {'-':>7} {'-':>7} {'-':>6} {'-':>6} {'-':>6}  {'-':>13}"
    count, median, p95, largest, mean = s
    sats = sum(v[3] for v in solutions.values()) / count
    both = statistics([solutions[k] for k in shared], reference) if shared else None
    both_text = f"{both[1]:6.2f} /{both[2]:6.2f}" if both is not None else f"{'-':>13}"
    return (f"{count:6d} {sats:5.1f} {median:7.2f} {p95:7.2f} {largest:7.2f} {mean[0]:6.2f} "
            f"{mean[1]:6.2f} {mean[2]:6.2f}  {both_text}")


def judge(lab, peer, refused):
    """Whether the lab is no worse than rnx2rtkp, at the printed centimetre."""
    if refused:
        return "unchecked"
    if peer is None:
        return "yes (neither solves)" if lab is None else "yes (rnx2rtkp solves none)"
    if lab is None:
        return "NO (the lab solves none)"
    worse = [name for name, a, b in (("median", lab[1], peer[1]), ("p95", lab[2], peer[2]))
             if round(a, 2) > round(b, 2)]
    return "yes" if not worse else "NO (" + ", ".join(worse) + ")"


if __name__ == "__main__":
    sys.exit(main())
