"""What the side-by-side scripts share: running rnx2rtkp and tavorin-lab, matching their
epochs, and the statistics of positions about a reference.

Imported by compare_corrected.py and compare_systems.py (same folder); standard library only.
"""
import csv
import datetime
import gzip
import math
import os
import pathlib
import subprocess
import time

A = 6378137.0
F = 1.0 / 298.257223563


def open_text(path):
    """A text file, plain or gzip-compressed (told by its first bytes)."""
    with open(path, "rb") as f:
        magic = f.read(2)
    if magic == b"\x1f\x8b":
        return gzip.open(path, "rt", errors="replace")
    return open(path, errors="replace")


def header_position(path):
    with open_text(path) as f:
        for line in f:
            if line[60:79] == "APPROX POSITION XYZ":
                return tuple(float(v) for v in line[:60].split())
            if line[60:73] == "END OF HEADER":
                break
    raise SystemExit(f"{path}: no APPROX POSITION XYZ")


def enu_rotation(reference):
    x, y, z = reference
    e2 = F * (2 - F)
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1 - e2))
    for _ in range(10):
        n = A / math.sqrt(1 - e2 * math.sin(lat) ** 2)
        h = p / math.cos(lat) - n
        lat = math.atan2(z, p * (1 - e2 * n / (n + h)))
    lon = math.atan2(y, x)
    sl, cl, so, co = math.sin(lat), math.cos(lat), math.sin(lon), math.cos(lon)
    return lambda d: (-so * d[0] + co * d[1],
                      -sl * co * d[0] - sl * so * d[1] + cl * d[2],
                      cl * co * d[0] + cl * so * d[1] + sl * d[2])


def percentile_rank(sorted_values, fraction):
    """The nearest-rank percentile of values already sorted (the lab's definition)."""
    return sorted_values[max(math.ceil(fraction * len(sorted_values)), 1) - 1]


def statistics(positions, reference):
    """(count, 3-D median, p95, max, mean east/north/up) of positions (x, y, z, ...) about
    reference; None without positions."""
    rotate = enu_rotation(reference)
    enu = [rotate([p[k] - reference[k] for k in range(3)]) for p in positions]
    spatial = sorted(math.sqrt(e * e + n * n + u * u) for e, n, u in enu)
    count = len(spatial)
    if count == 0:
        return None
    median = (spatial[count // 2] if count % 2 else
              (spatial[count // 2 - 1] + spatial[count // 2]) / 2)
    p95 = percentile_rank(spatial, 0.95)
    mean = [sum(v[k] for v in enu) / count for k in range(3)]
    return count, median, p95, spatial[-1], mean


def epoch_key(date, clock):
    """Milliseconds since 1980 of a date (YYYY-MM-DD or YYYY/MM/DD) and a time of day
    (HH:MM:SS.fff...), so that both programs' epochs meet: rnx2rtkp prints 3 decimals."""
    day = datetime.date(*(int(v) for v in date.replace("/", "-").split("-")))
    hours, minutes, seconds = clock.split(":")
    days = (day - datetime.date(1980, 1, 6)).days
    return round(((days * 24 + int(hours)) * 60 + int(minutes)) * 60000 + float(seconds) * 1000)


def lab_solutions(lab, obs, navs, folder, options=(), name="lab.csv"):
    """The ok epochs of tavorin-lab --modelo completo: {epoch key: (x, y, z, satellites)}.
    Raises subprocess.CalledProcessError (with stderr) when the lab refuses."""
    out = pathlib.Path(folder) / name
    subprocess.run([lab, obs, *navs, "--modelo", "completo", "--resumo", "--csv", out,
                    *options], check=True, capture_output=True, text=True)
    solutions = {}
    with open(out) as f:
        for r in csv.DictReader(f):
            if r["estado"] == "ok":
                solutions[epoch_key(r["data"], r["hora"])] = (
                    float(r["x_m"]), float(r["y_m"]), float(r["z_m"]),
                    int(r["satelites_usados"]))
    return solutions


def peer_solutions(obs, navs, folder, text, name="single.conf", header=None):
    """rnx2rtkp's single-point solutions (Q = 5) with the options text:
    {epoch key: (x, y, z, satellites)}; header, a dict, takes the output's header fields
    ('navi sys', 'elev mask', ... with out-outopt=on).
    rnx2rtkp prints its time as YYYY/MM/DD HH:MM:SS.SSS with -e."""
    options = pathlib.Path(folder) / name
    options.write_text(text)
    out = pathlib.Path(folder) / (name + ".pos")
    subprocess.run(["rnx2rtkp", "-k", options, "-e", "-o", out, obs, *navs], check=True,
                   capture_output=True)
    solutions = {}
    for line in out.read_text().splitlines():
        if line.startswith("%"):
            if header is not None and line[12:13] == ":":
                header[line[1:12].strip()] = line[13:].strip()
            continue
        if not line.strip():
            continue
        words = line.split()
        if words[5] != "5":  # single-point solutions only
            continue
        solutions[epoch_key(words[0], words[1])] = (
            float(words[2]), float(words[3]), float(words[4]), int(words[6]))
    return solutions


def common(a, b, tolerance_ms=2):
    """The keys of a that b holds within tolerance_ms (rounding of rnx2rtkp's time), each
    with b's matching key."""
    pairs = []
    for key in a:
        for k in range(key - tolerance_ms, key + tolerance_ms + 1):
            if k in b:
                pairs.append((key, k))
                break
    return pairs


def best_time(command, runs):
    best = math.inf
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, capture_output=True)
        best = min(best, time.perf_counter() - start)
    return best


def executable(path):
    return os.access(path, os.X_OK)
