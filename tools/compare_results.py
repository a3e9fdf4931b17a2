#!/usr/bin/env python3
"""Prints a results file of the program and each epoch's distance from the truth of the
example data, in metres, split into east, north and up at the true site.

    python3 tools/compare_results.py RESULTS_FILE examples/truth.txt [--print]
"""
import argparse
import math
import re
import sys

from gps_model import east_north_up

BLOCK = re.compile(r"Epoca (\d+)\nX = *(\S+) m\nY = *(\S+) m\nZ = *(\S+) m\nREC = (\S+) seg\n")


def read_results(data):
    """Epoch number, x, y, z (m) and clock (s) of every block of a results file's bytes."""
    text = data.decode("latin-1").replace("\r\n", "\n")
    return [(int(m.group(1)), float(m.group(2)), float(m.group(3)), float(m.group(4)),
             float(m.group(5))) for m in BLOCK.finditer(text)]


def read_truth(path):
    """The [receiver] entries of a truth file, as floats."""
    section = None
    receiver = {}
    with open(path, encoding="ascii") as lines:
        for line in lines:
            line = line.split("#", 1)[0].strip()
            if line.startswith("["):
                section = line.strip("[]")
            elif section == "receiver" and "=" in line:
                key, value = (part.strip() for part in line.split("=", 1))
                receiver[key] = float(value)
    return receiver


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("results")
    parser.add_argument("truth")
    parser.add_argument("--print", action="store_true", help="print the results file first")
    args = parser.parse_args(argv)
    with open(args.results, "rb") as f:
        data = f.read()
    if args.print:
        sys.stdout.write(data.decode("latin-1").replace("\r\n", "\n"))
        sys.stdout.write("\n")
    truth = read_truth(args.truth)
    epochs = read_results(data)
    if not epochs:
        print("no epochs in %s" % args.results)
        return 1
    print("Distance of each epoch from the true position (m)")
    print("%5s %10s %9s %9s %9s" % ("epoch", "distance", "east", "north", "up"))
    distances = []
    for number, x, y, z, _ in epochs:
        d = (x - truth["x"], y - truth["y"], z - truth["z"])
        east, north, up = east_north_up(truth["latitude"], truth["longitude"], d)
        distances.append(math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2))
        print("%5d %10.3f %9.3f %9.3f %9.3f" % (number, distances[-1], east, north, up))
    print("%d epochs: mean %.1f m, smallest %.1f m, largest %.1f m"
          % (len(distances), sum(distances) / len(distances), min(distances), max(distances)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
