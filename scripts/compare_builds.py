#!/usr/bin/env python3
"""Every output byte of two builds side by side, on the real and peer files.

    scripts/compare_builds.py BUILD_A BUILD_B [--data ../shared/data] [--jobs 4] [--quick]

Runs tavorin-lab, tavorin-prep and tavorin of both build folders on the same inputs and
compares standard output, standard error, the exit status and every file each run writes.
tavorin-lab: every real pair and every peer pair (an observation file and the navigation
file of its name), both models, with and without the budget, --detalhe, --raim and the
outputs (--csv, --kml, --grafico), and the other choices of the corrected model; every peer
and real file as the observation file and as the navigation file of the 0759 hour.
tavorin-prep: every file converted as observation and as navigation, with default and wide
choices. tavorin: the example session and the converted 0759 hour. Prints one line per
difference and a count; exits 1 on any difference, 77 when the data are absent. --quick
leaves out the peer files as inputs of the 0759 hour.
"""
import argparse
import concurrent.futures
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent

REAL_PAIRS = [
    ("07590920.05o", "07590920.05n"),
    ("30400920.05o", "30400920.05n"),
    ("usno0200.05o", "brdc0200.05n"),
    ("bahr1620.04o", "bahr1620.04n"),
    ("delf0010.21o", "cbw10010.21n"),
    ("76193040.14o", "76193040.14n"),
]
REFERENCE_0759 = ["--referencia", "-3976219.2580", "3382371.4347", "3652511.3468"]

# The option sets of every pair, each with both models.
OUTPUTS = ["--csv", "saida.csv", "--kml", "saida.kml", "--grafico", "saida.svg"]
LAB_SETS = [
    [],
    ["--resumo"],
    ["--orcamento"],
    OUTPUTS,
    ["--orcamento", "--resumo"] + OUTPUTS,
    ["--raim", "--detalhe", "3"] + OUTPUTS,
    ["--raim", "--detalhe", "100000"],
    ["--ionosfera", "livre", "--mascara", "10", "--csv", "saida.csv"],
    ["--ionosfera", "nenhuma", "--sem", "sagnac,pesos", "--orcamento"],
    ["--codigo", "P1", "--epocas", "40", "--intervalo", "60", "--detalhe", "2"],
    ["--codigo", "P2", "--inicio", "2005-04-02T00:10:00", "--fim", "2005-04-02T00:40:00"],
    REFERENCE_0759 + ["--grafico", "saida.svg", "--kml", "saida.kml"],
]
MODELS = [["--modelo", "didatico"], ["--modelo", "completo"]]

PREP_SETS = [
    ["obs"],
    ["obs", "--epocas", "todas", "--satelites", "99"],
    ["obs", "--codigo", "P2", "--epocas", "todas", "--intervalo", "60"],
    ["nav"],
]

SESSIONS = [
    "1 {obs} 30\n2\n3 {nav}\n4\n5\n1 resultado.txt\n0\n",
    "1 {obs} 10\n3 {nav}\n5\n0\n0\n",
]


def peer_pairs(peer):
    """Each observation file of the peer corpus with the navigation file of its name."""
    names = sorted(p.name for p in peer.iterdir())
    present = set(names)
    pairs = []
    for name in names:
        candidates = []
        if name.endswith(".obs.gz"):
            candidates.append(name[:-len(".obs.gz")] + ".nav.gz")
        stem, dot, extension = name.rpartition(".")
        if dot and len(extension) == 3 and extension[2] in "oO":
            candidates.append(stem + "." + extension[:2] + ("n" if extension[2] == "o" else "N"))
        if name.endswith("_MO.rnx.gz"):
            candidates.append(name[:-len("_23H_15S_MO.rnx.gz")] + "_01D_MN.rnx.gz")
        for candidate in candidates:
            if candidate in present:
                pairs.append((name, candidate))
    return pairs


class Run:
    def __init__(self, label, program, arguments, stdin=b"", inputs=()):
        self.label = label
        self.program = program  # path inside a build folder, e.g. lab/tavorin-lab
        self.arguments = arguments
        self.stdin = stdin
        self.inputs = inputs  # (source, name) copied into the run's folder first


def execute(build, run, scratch):
    """Runs one command of a build in a fresh folder: (status, stdout, stderr, files)."""
    folder = pathlib.Path(tempfile.mkdtemp(dir=scratch))
    for source, name in run.inputs:
        shutil.copyfile(source, folder / name)
    before = {p.name for p in folder.iterdir()}
    result = subprocess.run([str(build / run.program)] + run.arguments, input=run.stdin,
                            capture_output=True, cwd=folder, timeout=600)
    files = {}
    for path in sorted(folder.iterdir()):
        if path.name not in before:
            files[path.name] = path.read_bytes()
    shutil.rmtree(folder)
    return result.returncode, result.stdout, result.stderr, files


def lab_runs(real, peer, quick):
    runs = []
    pairs = [(real / o, real / n) for o, n in REAL_PAIRS]
    if peer is not None:
        pairs += [(peer / o, peer / n) for o, n in peer_pairs(peer)]
    for observation, navigation in pairs:
        for model in MODELS:
            for options in LAB_SETS:
                arguments = [str(observation), str(navigation)] + model + options
                runs.append(Run("lab " + " ".join([observation.name, navigation.name] + model +
                                                  options), "lab/tavorin-lab", arguments))
    # Several navigation files at once where the build takes them; a refusal otherwise, the
    # same in both when neither takes them.
    runs.append(Run("lab usno two navs", "lab/tavorin-lab",
                    [str(real / "usno0200.05o"), str(real / "brdc0200.05n"),
                     str(real / "brdc1820.10n"), "--modelo", "completo", "--resumo"]))
    if peer is not None and not quick:
        for path in sorted(peer.iterdir()):
            for model in MODELS:
                runs.append(Run("lab obs " + path.name + " " + model[1], "lab/tavorin-lab",
                                [str(path), str(real / "07590920.05n")] + model))
                runs.append(Run("lab nav " + path.name + " " + model[1], "lab/tavorin-lab",
                                [str(real / "07590920.05o"), str(path)] + model))
    for path in sorted(real.iterdir()):
        if path.name == "README.md":
            continue
        runs.append(Run("lab obs " + path.name, "lab/tavorin-lab",
                        [str(path), str(real / "07590920.05n"), "--modelo", "completo"]))
        runs.append(Run("lab nav " + path.name, "lab/tavorin-lab",
                        [str(real / "07590920.05o"), str(path), "--modelo", "completo"]))
    # Usage errors and refusals.
    for arguments in (["--help"], [], ["a"], ["a", "b", "--modelo", "x"],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"), "--epocas", "0"],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"),
                       "--csv", str(real / "07590920.05o")],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"),
                       "--csv", "x", "--kml", "x"],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"),
                       "--csv", "pasta/inexistente.csv"],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"), "--resumo",
                       "--resumo"],
                      [str(real / "07590920.05o"), str(real / "07590920.05n"), "--csv", "a.csv",
                       "--inicio", "2006-01-01T00:00:00"]):
        runs.append(Run("lab " + " ".join(arguments), "lab/tavorin-lab", arguments))
    return runs


def prep_runs(real, peer):
    runs = []
    files = [p for p in sorted(real.iterdir()) if p.name != "README.md"]
    if peer is not None:
        files += sorted(peer.iterdir())
    for path in files:
        for options in PREP_SETS:
            arguments = [options[0], str(path), "saida"] + options[1:]
            runs.append(Run("prep " + " ".join([path.name] + options), "prep/tavorin-prep",
                            arguments))
    runs.append(Run("prep --help", "prep/tavorin-prep", ["--help"]))
    return runs


def app_runs(real, builds):
    runs = []
    examples = ROOT / "examples"
    inputs = ((examples / "exem1370.23o", "exem1370.23o"), (examples / "exem1370.23n",
                                                            "exem1370.23n"))
    for k, session in enumerate(SESSIONS):
        text = session.format(obs="exem1370.23o", nav="exem1370.23n").encode("ascii")
        runs.append(Run("app example session %d" % (k + 1), "app/tavorin", [], text, inputs))
    return runs


def converted_app_runs(builds, real, scratch):
    """The 0759 hour converted by each build's tavorin-prep, then run by its tavorin."""
    session = SESSIONS[0].format(obs="obs.05o", nav="nav.05n").encode("ascii")
    outcomes = []
    for build in builds:
        folder = pathlib.Path(tempfile.mkdtemp(dir=scratch))
        prep = str(build / "prep/tavorin-prep")
        subprocess.run([prep, "obs", str(real / "07590920.05o"), "obs.05o"], cwd=folder,
                       capture_output=True, check=True)
        subprocess.run([prep, "nav", str(real / "07590920.05n"), "nav.05n"], cwd=folder,
                       capture_output=True, check=True)
        result = subprocess.run([str(build / "app/tavorin")], input=session, cwd=folder,
                                capture_output=True, timeout=60)
        outcomes.append((result.returncode, result.stdout, result.stderr,
                         {"resultado.txt": (folder / "resultado.txt").read_bytes()}))
        shutil.rmtree(folder)
    return outcomes


def masked(data):
    """A converted file's PGM / RUN BY / DATE line names the time of the run: it is left out."""
    return b"".join(line for line in data.splitlines(keepends=True)
                    if not line.rstrip().endswith(b"PGM / RUN BY / DATE"))


def describe(first, second):
    names = ("status", "stdout", "stderr")
    differences = [names[k] for k in range(3) if first[k] != second[k]]
    for name in sorted(set(first[3]) | set(second[3])):
        a, b = first[3].get(name), second[3].get(name)
        if a is None or b is None or masked(a) != masked(b):
            differences.append("file " + name)
    return differences


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("first", type=pathlib.Path)
    parser.add_argument("second", type=pathlib.Path)
    parser.add_argument("--data", type=pathlib.Path, default=ROOT.parent / "shared" / "data")
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    real = args.data / "real"
    peer = args.data / "peer" / "files"
    if not real.is_dir():
        print("compare_builds: no real data at %s; nothing compared" % real)
        return 77
    if not peer.is_dir():
        peer = None
    builds = [args.first.resolve(), args.second.resolve()]
    for build in builds:
        for program in ("lab/tavorin-lab", "prep/tavorin-prep", "app/tavorin"):
            if not os.access(build / program, os.X_OK):
                print("compare_builds: %s is missing" % (build / program), file=sys.stderr)
                return 2
    runs = lab_runs(real, peer, args.quick) + prep_runs(real, peer) + app_runs(real, builds)
    scratch = tempfile.mkdtemp(prefix="compare_builds.")
    differences = 0
    try:
        def both(run):
            return [execute(build, run, scratch) for build in builds]

        with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for run, outcomes in zip(runs, pool.map(both, runs)):
                found = describe(*outcomes)
                if found:
                    differences += 1
                    print("DIFFERENT %s: %s" % (run.label, ", ".join(found)))
        outcomes = converted_app_runs(builds, real, scratch)
        found = describe(*outcomes)
        if found:
            differences += 1
            print("DIFFERENT app converted 0759 hour: %s" % ", ".join(found))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print("compare_builds: %d runs, %d different" % (len(runs) + 1, differences))
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
