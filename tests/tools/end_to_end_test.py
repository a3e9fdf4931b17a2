#!/usr/bin/env python3
"""The whole program on the example data: a scripted session loads both files, lists them,
processes the 30 epochs and saves the results; each epoch's position and clock must then lie
within a bound worked out from the known simplifications of the program's model.

The bound. The example was made with physics the program leaves out, so every pseudorange
differs from what the program's model predicts by a range error delta per satellite:

  rotation    the Earth's rotation during the signal's travel: the program takes the
              satellite where it was at transmission in the Earth-fixed frame of that moment,
              not turned by omega * tau into the frame of reception (about 20 m in range
              here; the solution moves about 34 m east)
  relativity  the periodic relativistic clock term F e sqrt(A) sin E, up to 13.7 m at e 0.02
  group delay TGD on L1, up to c * 11 ns = 3.3 m
  troposphere not modelled: 2.1 m at the zenith of the site, about 12 m at 10 degrees
  constants   the program's GM of 3.98601e14 (not 3.986005e14) changes the mean motion by
              6 parts in a million, an along-track drift of 0.024 m/s of |tk|, and its Earth
              rotation rate differs by 3e-15 rad/s, a few centimetres at this toe
  clock time  the program takes the epoch time, kept by the receiver's clock, for GPS time:
              its transmit time is off by the receiver clock offset (0.35 ms), the satellite
              by 1.4 m along its orbit, the range by up to 0.3 m
  noise       the generator's code noise, sigma 0.5 m, and the file's rounding to 1 mm

The program solves the linear least squares (A^T A)^-1 A^T L about the header's position,
with A the unit vectors and the clock column. Its error is therefore the sum, over the terms
above, of the position part of (A^T A)^-1 A^T delta_k, and no larger than the sum of their
sizes. The bound of each epoch is that sum, computed for the epoch's geometry, plus 0.1 m
for what the linear split leaves out: the linearisation about a point a few metres off
(1e-6 m), the products of the terms (1e-3 m), the program's Kepler tolerance of 1e-8 rad
(5e-3 m) and the results file's millimetre. The clock is bounded the same way through the
clock part, plus the rounding of its printed value.

Usage: end_to_end_test.py PROGRAM EXAMPLES_FOLDER
"""
import math
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import compare_results  # noqa: E402
import example_files as files  # noqa: E402
import gps_model as model  # noqa: E402
import make_examples as gen  # noqa: E402

PROGRAM = None
FOLDER = None
C = model.SPEED_OF_LIGHT
PROGRAM_GM = 3.98601e14
PROGRAM_EARTH_ROTATION = 7.292115147e-5
MARGIN = 0.1  # m
SESSION = ("1 %s 30\n2\n3 %s\n4\n5\n1 resultado.txt\n0\n"
           % (files.OBSERVATION_NAME, files.NAVIGATION_NAME))
HEADER = b"\r\nCoordenadas Ajustadas e Erro do Rel\xf3gio do Receptor:\r\n"
# Coordinates are right-aligned in six characters or more, hence the blanks.
BLOCK = re.compile(rb"\r\nEpoca (\d+)\r\nX = *(-?\d+\.\d{3}) m\r\nY = *(-?\d+\.\d{3}) m\r\n"
                   rb"Z = *(-?\d+\.\d{3}) m\r\nREC = (-?\d\.\d{5}E[+-]\d\d+) seg\r\n")
TERMS = ("rotation", "relativity", "group delay", "troposphere", "constants", "clock time",
         "noise")


def run_session():
    with tempfile.TemporaryDirectory() as work:
        for name in (files.OBSERVATION_NAME, files.NAVIGATION_NAME):
            shutil.copy(FOLDER / name, work)
        result = subprocess.run([PROGRAM], input=SESSION.encode("ascii"), cwd=work,
                                capture_output=True, timeout=120)
        path = pathlib.Path(work) / "resultado.txt"
        return result, path.read_bytes() if path.exists() else None


def solve_matrix(n, m):
    """(M^T M)^-1 M^T for the rows m (n by 4), by Gauss-Jordan on the 4 by 4 normal matrix."""
    normal = [[sum(m[k][a] * m[k][b] for k in range(n)) for b in range(4)] + [0.0] * 4
              for a in range(4)]
    for a in range(4):
        normal[a][4 + a] = 1.0
    for col in range(4):
        pivot = max(range(col, 4), key=lambda r: abs(normal[r][col]))
        normal[col], normal[pivot] = normal[pivot], normal[col]
        normal[col] = [v / normal[col][col] for v in normal[col]]
        for r in range(4):
            if r != col:
                f = normal[r][col]
                normal[r] = [v - f * w for v, w in zip(normal[r], normal[col])]
    inverse = [row[4:] for row in normal]
    return [[sum(inverse[a][b] * m[k][b] for b in range(4)) for k in range(n)]
            for a in range(4)]


def range_errors(epoch, receiver):
    """Per term, the range error delta (m) of every satellite of the epoch, and the design
    rows at the true position (clock column in metres)."""
    rows = []
    delta = {term: [] for term in TERMS}
    for o in epoch.observations:
        eph = o.ephemeris
        s_rx = o.sat_receive_frame
        s_tx = o.sat_transmit_frame
        rho = model.distance(s_rx, receiver)
        rows.append([-(s_rx[q] - receiver[q]) / rho for q in range(3)] + [1.0])
        # The program's transmit time: epoch time minus the travel time it forms with its
        # clock estimate, which settles near minus the receiver clock offset.
        program_clock = eph.af0 + eph.af1 * (epoch.receive_sow - o.c1 / C - eph.toe)
        program_transmit = (epoch.receive_sow - o.c1 / C - epoch.receiver_clock
                            - program_clock)
        at_program_time, _ = model.broadcast_position(eph, program_transmit)
        with_program_constants, _ = model.broadcast_position(
            eph, o.transmit_time, gm=PROGRAM_GM, earth_rotation=PROGRAM_EARTH_ROTATION)
        tx_range = model.distance(s_tx, receiver)
        delta["rotation"].append(-(tx_range - rho))
        delta["clock time"].append(-(model.distance(at_program_time, receiver) - tx_range))
        delta["constants"].append(-(model.distance(with_program_constants, receiver) - tx_range))
        delta["relativity"].append(-C * o.relativity)
        delta["group delay"].append(C * o.tgd)
        delta["troposphere"].append(o.troposphere)
        physics = (o.geometric_range + C * (epoch.receiver_clock - o.sat_clock) + C * o.tgd
                   + o.troposphere)
        delta["noise"].append(o.c1 - physics)
    return rows, delta


def epoch_budget(epoch, receiver):
    """Per term, the position (m) and clock (m) errors it causes in the epoch's solution."""
    rows, delta = range_errors(epoch, receiver)
    pinv = solve_matrix(len(rows), rows)
    budget = {}
    for term in TERMS:
        e = [sum(p * d for p, d in zip(pinv[a], delta[term])) for a in range(4)]
        budget[term] = (math.sqrt(e[0] ** 2 + e[1] ** 2 + e[2] ** 2), abs(e[3]))
    return budget


class EndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.result, cls.results = run_session()
        cls.example = gen.build_example()
        cls.truth = compare_results.read_truth(FOLDER / files.TRUTH_NAME)

    def test_session_ends_normally_and_saves(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        self.assertEqual(self.result.stderr, b"")
        self.assertIsNotNone(self.results)

    def test_results_file_layout(self):
        self.assertIsNotNone(self.results)
        self.assertTrue(self.results.startswith(HEADER))
        blocks = list(BLOCK.finditer(self.results, len(HEADER)))
        self.assertEqual([int(b.group(1)) for b in blocks], list(range(1, 31)))
        self.assertEqual(b"".join(b.group(0) for b in blocks), self.results[len(HEADER):])

    def test_example_is_the_committed_truth(self):
        for axis, value in zip("xyz", self.example.receiver):
            self.assertEqual(value, self.truth[axis])

    def test_every_epoch_within_the_bound_of_the_model(self):
        self.assertIsNotNone(self.results)
        blocks = list(BLOCK.finditer(self.results, len(HEADER)))
        self.assertEqual(len(blocks), len(self.example.epochs))
        receiver = self.example.receiver
        print("\nepoch  distance  bound    clock  bound   " + "  ".join(TERMS))
        for block, epoch in zip(blocks, self.example.epochs):
            number = int(block.group(1))
            position = [float(block.group(k)) for k in (2, 3, 4)]
            clock = float(block.group(5))
            budget = epoch_budget(epoch, receiver)
            error = math.sqrt(sum((p - r) ** 2 for p, r in zip(position, receiver)))
            bound = sum(size for size, _ in budget.values()) + MARGIN
            # The saved clock is the last satellite's clock offset plus the adjusted
            # correction, which is minus the receiver clock offset.
            last = epoch.observations[-1]
            eph = last.ephemeris
            last_clock = eph.af0 + eph.af1 * (epoch.receive_sow - last.c1 / C - eph.toe)
            clock_error = abs(C * (last_clock - clock) - C * epoch.receiver_clock)
            printed = C * 0.5e-5 * 10.0 ** int(block.group(5).split(b"E")[1])
            clock_bound = sum(size for _, size in budget.values()) + MARGIN + printed
            print("%5d %9.3f %7.3f %8.3f %6.3f   %s" % (
                number, error, bound, clock_error, clock_bound,
                "  ".join("%.2f" % budget[t][0] for t in TERMS)))
            with self.subTest(epoch=number):
                self.assertLessEqual(error, bound)
                self.assertLessEqual(clock_error, clock_bound)


if __name__ == "__main__":
    PROGRAM = str(pathlib.Path(sys.argv.pop(1)).resolve())
    FOLDER = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
