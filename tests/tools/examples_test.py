#!/usr/bin/env python3
"""The committed example files: rebuilt byte for byte by the generator, in the layout the
program's readers accept, and describing a GPS-like constellation.

Usage: examples_test.py EXAMPLES_FOLDER
"""
import math
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

FOLDER = None
TOOLS = pathlib.Path(__file__).resolve().parents[2] / "tools"
OBSERVATION = "exem1370.23o"
NAVIGATION = "exem1370.23n"
TRUTH = "truth.txt"
VALUE = re.compile(r"^-?\.\d{12}D[+-]\d\d$")


def read_text(name):
    return (FOLDER / name).read_bytes().decode("ascii")


def read_truth():
    section = None
    values = {}
    epochs = []
    for line in read_text(TRUTH).splitlines():
        line = line.split("#", 1)[0].strip()
        if not line:
            continue
        if line.startswith("["):
            section = line.strip("[]")
        elif section == "epochs":
            fields = line.split()
            epochs.append((fields[1], float(fields[2]), fields[3:]))
        elif "=" in line:
            key, value = (part.strip() for part in line.split("=", 1))
            values[section + "." + key] = value
    return values, epochs


def header_and_body(text):
    lines = text.split("\n")
    end = next(i for i, line in enumerate(lines) if line[60:] == "END OF HEADER")
    return lines[:end + 1], lines[end + 1:]


class Rebuild(unittest.TestCase):
    def test_generator_rebuilds_the_committed_files_byte_for_byte(self):
        with tempfile.TemporaryDirectory() as out:
            subprocess.run([sys.executable, str(TOOLS / "make_examples.py"), "--out", out],
                           check=True, capture_output=True)
            for name in (OBSERVATION, NAVIGATION, TRUTH):
                with self.subTest(file=name):
                    self.assertEqual((pathlib.Path(out) / name).read_bytes(),
                                     (FOLDER / name).read_bytes())


class ObservationLayout(unittest.TestCase):
    """The token rules of the observation reader: three coordinates right before the first
    token starting with APPROX, nothing starting with HEADER before END OF HEADER, then per
    epoch nine tokens (the eighth the satellite list) and four tokens per satellite."""

    def setUp(self):
        self.text = read_text(OBSERVATION)
        self.header, self.body = header_and_body(self.text)

    def test_header_tokens(self):
        tokens = " ".join(self.header).split()
        approx = [i for i, t in enumerate(tokens) if t.startswith("APPROX")]
        self.assertEqual(len(approx), 1)
        for t in tokens[approx[0] - 3:approx[0]]:
            float(t)
        headers = [i for i, t in enumerate(tokens) if t.startswith("HEADER")]
        self.assertEqual(headers, [len(tokens) - 1])
        self.assertIn("     4    L1    L2    C1    P2", self.text)

    def test_lines_fit_80_columns(self):
        for number, line in enumerate(self.text.split("\n"), start=1):
            self.assertLessEqual(len(line), 80, "line %d" % number)

    def test_epochs(self):
        tokens = " ".join(self.body).split()
        position = 0
        epochs = 0
        while position < len(tokens):
            fields = tokens[position:position + 9]
            position += 9
            for t in fields[:5] + [fields[6]]:
                self.assertRegex(t, r"^\d+$")
            float(fields[5])
            float(fields[8])  # the receiver clock offset must be there
            satellites = fields[7]
            count = int(satellites[0])
            self.assertTrue(4 <= count <= 9, satellites)
            self.assertRegex(satellites, r"^\d(G\d\d){%d}$" % count)
            for _ in range(count):
                for t in tokens[position:position + 4]:
                    self.assertRegex(t, r"^\d+\.\d{3}$")
                position += 4
            epochs += 1
        self.assertEqual(epochs, 30)

    def test_thirty_second_steps_in_receiver_time(self):
        times = [line[10:26] for line in self.body if line.startswith(" 23  5 17")]
        seconds = [int(t[:3]) * 3600 + int(t[3:6]) * 60 + float(t[6:]) for t in times]
        self.assertEqual([b - a for a, b in zip(seconds, seconds[1:])], [30.0] * 29)


def navigation_records():
    header, body = header_and_body(read_text(NAVIGATION))
    body = [line for line in body if line.strip()]
    records = []
    for first in range(0, len(body), 8):
        lines = body[first:first + 8]
        fields = [lines[0][22:41], lines[0][41:60], lines[0][60:79]]
        for line in lines[1:]:
            fields += [line[3 + 19 * k:22 + 19 * k] for k in range(4)]
        records.append((lines, fields))
    return header, body, records


class NavigationLayout(unittest.TestCase):
    def setUp(self):
        self.header, self.body, self.records = navigation_records()

    def test_header_ends_at_the_only_header_token(self):
        tokens = " ".join(self.header).split()
        self.assertEqual([t for t in tokens if t.startswith("HEADER")], ["HEADER"])
        self.assertEqual(tokens[-1], "HEADER")

    def test_every_record_has_eight_lines_and_31_separated_values(self):
        self.assertEqual(len(self.body) % 8, 0)
        self.assertLessEqual(len(self.records), 2000)
        for lines, fields in self.records:
            # PRN, two-digit year, month, day, hour, minute, then F5.1 seconds.
            self.assertRegex(lines[0][:22], r"^[ \d]\d \d\d( [ \d]\d){4}[ \d]{2}\d\.\d$")
            for line in lines[1:]:
                self.assertEqual(len(line), 79, line)  # the last line too: four values
            self.assertEqual(len(fields), 31)
            for field in fields:
                self.assertEqual(field[0], " ", lines[0])
                self.assertRegex(field.strip(), VALUE)
            # Token by token, as the reader sees the record.
            tokens = " ".join(lines).split()
            self.assertEqual(len(tokens), 38)
            for t in tokens[7:]:
                self.assertLessEqual(len(t), 19)

    def test_a_gps_like_constellation(self):
        value = lambda fields, k: float(fields[k].replace("D", "E"))
        first = {}
        toes = {}
        for lines, fields in self.records:
            prn = int(lines[0][:2])
            first.setdefault(prn, fields)
            toes.setdefault(prn, []).append(value(fields, 11))
            self.assertLess(abs(value(fields, 10) - 5153.7), 1.0)        # sqrt(A)
            self.assertLessEqual(value(fields, 8), 0.02)                  # e
            self.assertLess(abs(value(fields, 15) - 0.96), 0.02)         # i0
            self.assertLess(abs(value(fields, 0)), 1e-3)                 # af0
            self.assertLess(abs(value(fields, 1)), 1e-10)                # af1
            self.assertEqual(value(fields, 11), value(fields, 27) + 7182.0)
        self.assertTrue(24 <= len(first) <= 31)
        for prn, times in toes.items():
            self.assertEqual([b - a for a, b in zip(times, times[1:])], [7200.0] * 11, prn)
        # Six planes: the nodes of the day's first records fall in six clusters.
        nodes = sorted(value(f, 13) % (2 * math.pi) for f in first.values())
        gaps = [b - a for a, b in zip(nodes, nodes[1:])] + [nodes[0] + 2 * math.pi - nodes[-1]]
        self.assertEqual(sum(1 for g in gaps if g > math.radians(30)), 6)


class Truth(unittest.TestCase):
    def test_observation_file_agrees_with_the_truth(self):
        values, epochs = read_truth()
        header, body = header_and_body(read_text(OBSERVATION))
        approx_line = next(line for line in header if line[60:] == "APPROX POSITION XYZ")
        approx = [float(t) for t in approx_line.split()[:3]]
        truth = [float(values["receiver." + k]) for k in "xyz"]
        offsets = [a - t for a, t in zip(approx, truth)]
        self.assertTrue(all(abs(d) <= 5.0 for d in offsets), offsets)
        self.assertGreater(math.sqrt(sum(d * d for d in offsets)), 1.0)
        epoch_lines = [line for line in body if line.startswith(" 23  5 17")]
        self.assertEqual(len(epoch_lines), len(epochs))
        for line, (time, clock, satellites) in zip(epoch_lines, epochs):
            self.assertEqual(line.split()[7][1:], "".join(satellites))
            self.assertAlmostEqual(float(line[68:]), clock, delta=5e-10)

    def test_truth_receiver_is_on_the_stated_site(self):
        values, _ = read_truth()
        x, y, z = (float(values["receiver." + k]) for k in "xyz")
        self.assertAlmostEqual(math.degrees(math.atan2(y, x)),
                               float(values["receiver.longitude"]), delta=1e-9)
        # 850 m above the ellipsoid, at 22 degrees south: about 6376.0 km from the centre.
        self.assertAlmostEqual(math.sqrt(x * x + y * y + z * z), 6376.0e3, delta=500.0)


if __name__ == "__main__":
    FOLDER = pathlib.Path(sys.argv.pop(1)).resolve()
    unittest.main()
