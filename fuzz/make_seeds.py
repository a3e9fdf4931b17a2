#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the test fixtures, the example data,
the real files beside the project and the hostile tests' generator.

Each target gets a folder under --out holding its seeds in the layout its harness expects.
Large files are cut at a line end so that seeds stay within the fuzzers' input size.
"""
import argparse
import bz2
import gzip
import io
import hashlib
import pathlib
import re
import shutil
import sys
import zipfile

READER_LIMIT = 32768      # bytes of one reader seed
MENU_FILE_LIMIT = 24576   # bytes of each file inside a menu seed
SEPARATOR = b"\n~~~\n"    # the menu target's part separator
MAX_EPOCHS = 30
CRINEX_LABEL = b"CRINEX VERS   / TYPE"
CRINEX_FILE_LIMIT = 200000  # bytes of a Hatanaka file taken from a --crinex folder

MENU_SCRIPTS = [
    b"1 o 30 3 n 2 4 5 1 r 0",
    b"3 n 1 o 30 4 2 5 0 0",
    b"1 o 3 2 1 x 30 2 3 x 4 3 n 5 1 r 0",
    b"1 o 2 3 n 5 1 . r 0",
    b"7 -1 2 0",
    b"3abc 0",
]
# Options bytes of the converter targets: code choice, then the satellite limit.
PREP_OPTIONS = [b"\x00\x13", b"\x01\x03", b"\x05\x13"]  # C1 / 20, P1 / 4, C1C / 20


def kind_of(path, head):
    """'obs', 'nav' or None, from the header's type field, else from the name."""
    first = head.split(b"\n", 1)[0]
    if b"OBSERVATION DATA" in first:
        return "obs"
    if b"NAV" in first[20:60] or b"NAVIGATION" in first:
        return "nav"
    name = path.name.lower()
    if re.search(r"\.\d\do$", name):
        return "obs"
    if re.search(r"\.\d\d[ngp]$", name):
        return "nav"
    return None


def zipped(data):
    """The bytes as the one member of a zip."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(zipfile.ZipInfo("a", (2020, 1, 1, 0, 0, 0)), data)
    return buffer.getvalue()


def cut(data, limit):
    if len(data) <= limit:
        return data
    end = data.rfind(b"\n", 0, limit)
    return data[: end + 1] if end > 0 else data[:limit]


def collect(folders):
    """Files by kind, and the observation and navigation files that share a name stem."""
    files = {"obs": [], "nav": [], "other": []}
    stems = {}
    for folder in folders:
        if not folder.is_dir():
            continue
        for path in sorted(folder.rglob("*")):
            if not path.is_file() or "fuzz-regressions" in path.parts or path.suffix in (".md", ".txt"):
                continue
            data = path.read_bytes()
            kind = kind_of(path, data[:200]) or "other"
            files[kind].append(data)
            stems.setdefault(path.with_suffix(""), {})[kind] = data
    pairs = [(s["obs"], s["nav"]) for s in stems.values() if "obs" in s and "nav" in s]
    return files, pairs


def generated_pair(folder):
    """A small observation and navigation pair that processes to a solution."""
    if folder is None or not (folder / "hostile_data.py").is_file():
        return []
    sys.path.insert(0, str(folder))
    sys.dont_write_bytecode = True  # nothing is written into the sources
    import hostile_data as data
    prns = data.visible_prns(8)
    obs = data.observation_text(data.make_observations(3, prns))
    nav = data.navigation_text([data.make_record(prn, data.FIRST_EPOCH_SOW) for prn in prns])
    return [(obs.encode("ascii"), nav.encode("ascii"))]


def write_seeds(folder, seeds):
    folder.mkdir(parents=True, exist_ok=True)
    for seed in seeds:
        (folder / hashlib.sha1(seed).hexdigest()).write_bytes(seed)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--fixtures", type=pathlib.Path, required=True)
    parser.add_argument("--source", type=pathlib.Path, action="append", default=[],
                        help="another folder of RINEX files (absent folders are skipped)")
    parser.add_argument("--crinex", type=pathlib.Path, action="append", default=[],
                        help="a folder whose Hatanaka files also seed the decoder's target")
    parser.add_argument("--generator", type=pathlib.Path,
                        help="folder of hostile_data.py, for a generated pair")
    parser.add_argument("--out", type=pathlib.Path, required=True)
    args = parser.parse_args()

    shutil.rmtree(args.out, ignore_errors=True)
    files, pairs = collect([args.fixtures] + args.source)
    generated = generated_pair(args.generator)
    pairs += generated
    for o, n in generated:
        files["obs"].append(o)
        files["nav"].append(n)
    obs = [cut(d, READER_LIMIT - 1) for d in files["obs"]]
    nav = [cut(d, READER_LIMIT) for d in files["nav"]]
    other = [cut(d, READER_LIMIT - 1) for d in files["other"]]

    write_seeds(args.out / "fuzz_observation_reader",
                [bytes([n]) + d for d in obs + other for n in (MAX_EPOCHS, 3)])
    write_seeds(args.out / "fuzz_navigation_reader", nav + other)
    write_seeds(args.out / "fuzz_broadcast_sources", nav + other)

    menu = [script + SEPARATOR + cut(o, MENU_FILE_LIMIT) + SEPARATOR + cut(n, MENU_FILE_LIMIT)
            for o, n in pairs for script in MENU_SCRIPTS[:4]]
    for i in range(max(len(obs), len(nav), 1)):
        o = cut(files["obs"][i % len(files["obs"])], MENU_FILE_LIMIT) if files["obs"] else b""
        n = cut(files["nav"][i % len(files["nav"])], MENU_FILE_LIMIT) if files["nav"] else b""
        for script in MENU_SCRIPTS[:3] if i else MENU_SCRIPTS:
            menu.append(script + SEPARATOR + o + SEPARATOR + n)
    write_seeds(args.out / "fuzz_menu", menu)

    write_seeds(args.out / "fuzz_prep_observations",
                [options + d for d in obs + other for options in PREP_OPTIONS])
    write_seeds(args.out / "fuzz_prep_navigation", nav + other)
    # Every system (byte 0), any capacity or 20 with the second code (byte 1).
    write_seeds(args.out / "fuzz_epoch_source_systems",
                [options + d for d in obs + other for options in (b"\x00\x00", b"\x05\x94")])

    # The line source: texts to compress here (byte 0 even), and whole gzip streams without
    # their magic bytes (byte 0 odd), cut or not.
    texts = (obs + nav + other)[:24]
    streams = [gzip.compress(d, mtime=0)[2:] for d in texts[:12]]
    write_seeds(args.out / "fuzz_line_reader",
                [b"\x00" + d for d in texts] + [b"\x01" + s for s in streams] +
                [b"\x01" + s[:len(s) // 2] for s in streams[:4]])

    # The Hatanaka decoder: every compact RINEX file found (the fixtures' and those of the
    # --crinex folders), whole or cut at its reader limit, cut in half, and with CR LF ends.
    crinex = [d for d in files["other"] if CRINEX_LABEL in d[:100]]
    for folder in args.crinex:
        if folder.is_dir():
            for path in sorted(folder.iterdir()):
                if path.is_file() and path.stat().st_size <= CRINEX_FILE_LIMIT:
                    data = path.read_bytes()
                    if CRINEX_LABEL in data[:100]:
                        crinex.append(data)
    crinex = [cut(d, READER_LIMIT) for d in crinex]
    write_seeds(args.out / "fuzz_hatanaka",
                crinex + [cut(d, len(d) // 2) for d in crinex] +
                [d.replace(b"\n", b"\r\n") for d in crinex[:4]])

    # The layers: files as they are and compressed or zipped here (byte 0 even), and the
    # Hatanaka fixture's text after its two CRINEX lines (byte 0 odd).
    layered = []
    for d in (obs + nav)[:6]:
        layered += [d, gzip.compress(d, mtime=0), bz2.compress(d), zipped(d)]
    fixture = args.fixtures / "archives" / "exem1371.23d"
    crx = [fixture.read_bytes()] if fixture.exists() else []
    layered += crx + [gzip.compress(c, mtime=0) for c in crx]
    hatanaka = [b"\n".join(c.split(b"\n")[2:]) for c in crx]
    write_seeds(args.out / "fuzz_input_layers",
                [bytes([0, role]) + d for d in layered for role in (0, 1, 2)] +
                [bytes([1, 0]) + cut(h, 16384) for h in hatanaka] +
                [bytes([1, 0]) + cut(h, 2048) for h in hatanaka])

    # The lab's pipeline: a code byte, then matched pairs (and a few mismatched ones).
    lab = [bytes([c]) + cut(o, MENU_FILE_LIMIT) + SEPARATOR + cut(n, MENU_FILE_LIMIT)
           for o, n in pairs for c in (0, 3)]
    for i in range(min(len(files["obs"]), 8)):
        if files["nav"]:
            lab.append(b"\x00" + cut(files["obs"][i], MENU_FILE_LIMIT) + SEPARATOR +
                       cut(files["nav"][(i + 1) % len(files["nav"])], MENU_FILE_LIMIT))
    write_seeds(args.out / "fuzz_lab_pipeline", lab)

    # Short inputs keep most of the scene; every value byte 0 keeps its field.
    write_seeds(args.out / "fuzz_epoch_adjustment",
                [b"", b"\x00" * 64, b"\x02" + b"\x00" * 40 + b"\x07\x00" * 8])

    # Every regression input is a seed of its own target again.
    regressions = args.fixtures / "fuzz-regressions"
    if regressions.is_dir():
        for target in sorted(p for p in regressions.iterdir() if p.is_dir()):
            write_seeds(args.out / target.name,
                        [p.read_bytes() for p in sorted(target.iterdir()) if p.is_file()])


if __name__ == "__main__":
    main()
