#!/usr/bin/env python3
"""The corrected model beside an independent single-point program, on the real stations.

    scripts/compare_corrected.py [--lab build/lab/tavorin-lab] [--data ../shared/data/real]
                                 [--runs 5]

For the GEONET hour (0759 and 3040, against their known coordinates) and for the USNO day
and the BAHR hour (against their header positions) it runs tavorin-lab --modelo completo
and rtklib's rnx2rtkp in single mode (broadcast ionosphere, Saastamoinen, GPS only, no
elevation mask) on the same files, and prints for each the 3-D median, 95th percentile and
maximum and the mean east, north and up. Then it times the whole USNO day with both
programs, and the lab's error budget against one run of the corrected model (best of
--runs each). Exits 77 when rnx2rtkp or the data are missing. Not a CI test: CI must not
need another GNSS program.
"""
import argparse
import os
import pathlib
import shutil
import sys
import tempfile

from peer_common import best_time, header_position, lab_solutions, peer_solutions, statistics

STATIONS = [
    # name, observation, navigation, reference (None: the header position)
    ("0759", "07590920.05o", "07590920.05n", (-3976219.2580, 3382371.4347, 3652511.3468)),
    ("3040", "30400920.05o", "30400920.05n", (-3978242.0292, 3382840.0650, 3649901.0593)),
    ("USNO", "usno0200.05o", "brdc0200.05n", None),
    ("BAHR", "bahr1620.04o", "bahr1620.04n", None),
]

PEER_OPTIONS = """pos1-posmode=single
pos1-elmask=0
pos1-ionoopt=brdc
pos1-tropopt=saas
pos1-navsys=1
"""

def lab_positions(lab, obs, nav, folder, options=()):
    return list(lab_solutions(lab, obs, [nav], folder, options).values())


def peer_positions(obs, nav, folder, text=PEER_OPTIONS, name="single.conf"):
    return list(peer_solutions(obs, [nav], folder, text, name).values())


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    root = pathlib.Path(__file__).resolve().parent.parent
    parser.add_argument("--lab", default=str(root / "build" / "lab" / "tavorin-lab"))
    parser.add_argument("--data", default=str(root.parent / "shared" / "data" / "real"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    data = pathlib.Path(args.data)
    if shutil.which("rnx2rtkp") is None:
        print("SKIPPED: rnx2rtkp (Debian package rtklib) is not installed")
        return 77
    if not all((data / s[1]).exists() and (data / s[2]).exists() for s in STATIONS):
        print(f"SKIPPED: the real data files are not all in {data}")
        return 77
    if not os.access(args.lab, os.X_OK):
        raise SystemExit(f"{args.lab}: build tavorin-lab first")

    print("3-D error (m) and mean east, north, up (m): tavorin-lab --modelo completo and")
    print("rnx2rtkp single (broadcast ionosphere, Saastamoinen, no mask)")
    print(f"{'station':8} {'program':12} {'epochs':>6} {'median':>7} {'p95':>7} {'max':>7} "
          f"{'E':>7} {'N':>7} {'U':>7}  reference")
    with tempfile.TemporaryDirectory() as folder:
        for name, obs_name, nav_name, truth in STATIONS:
            obs, nav = data / obs_name, data / nav_name
            reference = truth if truth is not None else header_position(obs)
            where = "known coordinates" if truth is not None else "header position"
            for program, positions in (("tavorin-lab", lab_positions(args.lab, obs, nav, folder)),
                                       ("rnx2rtkp", peer_positions(obs, nav, folder))):
                s = statistics(positions, reference)
                count, median, p95, largest, mean = s
                print(f"{name:8} {program:12} {count:6d} {median:7.2f} {p95:7.2f} {largest:7.2f} "
                      f"{mean[0]:7.2f} {mean[1]:7.2f} {mean[2]:7.2f}  {where}")

        # The ionosphere-free combination of the code and P2 on both sides, where the files
        # have P2.
        print()
        print("the same with the ionosphere-free combination (tavorin-lab --ionosfera livre,")
        print("rnx2rtkp pos1-ionoopt=dual-freq)")
        dual = PEER_OPTIONS.replace("pos1-ionoopt=brdc", "pos1-ionoopt=dual-freq")
        for name, obs_name, nav_name, truth in STATIONS[:3]:
            obs, nav = data / obs_name, data / nav_name
            reference = truth if truth is not None else header_position(obs)
            where = "known coordinates" if truth is not None else "header position"
            for program, positions in (
                    ("tavorin-lab", lab_positions(args.lab, obs, nav, folder,
                                                  ("--ionosfera", "livre"))),
                    ("rnx2rtkp", peer_positions(obs, nav, folder, dual, "dual.conf"))):
                count, median, p95, largest, mean = statistics(positions, reference)
                print(f"{name:8} {program:12} {count:6d} {median:7.2f} {p95:7.2f} {largest:7.2f} "
                      f"{mean[0]:7.2f} {mean[1]:7.2f} {mean[2]:7.2f}  {where}")

        obs, nav = data / "usno0200.05o", data / "brdc0200.05n"
        options = pathlib.Path(folder) / "single.conf"
        options.write_text(PEER_OPTIONS)
        full = [args.lab, obs, nav, "--modelo", "completo", "--resumo"]
        lab_time = best_time(full, args.runs)
        peer_time = best_time(["rnx2rtkp", "-k", options, "-e", "-o",
                               pathlib.Path(folder) / "peer.pos", obs, nav], args.runs)
        budget_time = best_time(full + ["--orcamento"], args.runs)
        teaching_time = best_time([args.lab, obs, nav, "--resumo"], args.runs)
    print()
    print(f"USNO day (2880 epochs), best of {args.runs}:")
    print(f"  tavorin-lab --modelo completo     {lab_time * 1000:8.1f} ms")
    print(f"  rnx2rtkp single                   {peer_time * 1000:8.1f} ms"
          f"   lab / rnx2rtkp = {lab_time / peer_time:.3f} (goal 0.1 or less)")
    print(f"  tavorin-lab completo --orcamento  {budget_time * 1000:8.1f} ms"
          f"   budget / one run = {budget_time / lab_time:.2f} (goal 3 or less)")
    print(f"  tavorin-lab --modelo didatico     {teaching_time * 1000:8.1f} ms"
          f"   (the budget runs this model too)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
