#!/usr/bin/env python3
"""Hostile input and output through tavorin-prep and tavorin-lab: a message, a non-zero
status, and no output file, not even a partial one. Each is skipped when not given.

    companions_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import os
import subprocess
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
import hostile_run as harness  # noqa: E402
from hostile_run import (ProgramTestCase, binary_file, blank_line, capped_memory,  # noqa: E402
                         directory, empty_file, endless, good_navigation, good_observations,
                         huge_token, long_name)


class PrepHostileFiles(ProgramTestCase):
    """tavorin-prep on hostile input or output: a message (naming the line where there is
    one), a non-zero status, and no output file, not even a partial one."""

    CASES = [
        ("empty file", empty_file, "out", r"\S"),
        ("binary bytes", binary_file, "out", r"linha 1\b"),
        ("10 MB single token", huge_token, "out", r"linha 1\b"),
        ("a million blanks", blank_line, "out", r"linha 1\b"),
        ("5000-character input name", long_name, "out", r"\S"),
        ("directory as the input", directory, "out", r"\S"),
        ("endless input of NUL bytes", endless, "out", r"linha 1\b"),
        ("5000-character output name", None, "o" * 5000, r"\S"),
        ("output in a folder that does not exist", None, "missing/out", r"missing"),
        ("a folder as the output", None, "out.d", r"out\.d"),
    ]

    def setUp(self):
        if harness.PREP is None:
            self.skipTest("tavorin-prep not given")
        super().setUp()

    def test_cases(self):
        for subcommand, good in (("obs", good_observations), ("nav", good_navigation)):
            for label, make, output, message in self.CASES:
                with self.subTest(subcommand=subcommand, case=label):
                    folder = self.subfolder()
                    if output == "out.d":
                        os.mkdir(os.path.join(folder, output))
                    source = (make or good)(folder)
                    result = subprocess.run([harness.PREP, subcommand, source, output], cwd=folder,
                                            capture_output=True, timeout=120)
                    err = result.stderr.decode("latin-1")
                    self.assertNotIn("Sanitizer", err)
                    self.assertNotEqual(result.returncode, 0)
                    self.assertRegex(err, message)
                    left = sorted(os.listdir(folder))
                    self.assertEqual([n for n in left if "parcial" in n or n == "out"], [])
                    if output == "out.d":
                        self.assertEqual(os.listdir(os.path.join(folder, output)), [])


class LabHostileFiles(ProgramTestCase):
    """tavorin-lab on hostile input or output: a message (naming the line where there is
    one), status 1 (2 for an output over an input), and none of its outputs written, not even
    a partial one. The good partner file is always a working pair's other half."""

    CASES = PrepHostileFiles.CASES

    def setUp(self):
        if harness.LAB is None:
            self.skipTest("tavorin-lab not given")
        super().setUp()

    def test_cases(self):
        self.run_cases([])

    def test_cases_with_the_corrected_model(self):
        self.run_cases(["--modelo", "completo", "--orcamento", "--raim", "--detalhe", "1",
                        "--ionosfera", "livre"])

    def run_cases(self, options):
        for role in ("obs", "nav"):
            for label, make, output, message in self.CASES:
                with self.subTest(role=role, case=label, options=options):
                    folder = self.subfolder()
                    if output == "out.d":
                        os.mkdir(os.path.join(folder, output))
                    obs, nav = good_observations(folder), good_navigation(folder)
                    if make is not None:
                        if role == "obs":
                            obs = make(folder)
                        else:
                            nav = make(folder)
                    env, start = capped_memory(harness.LAB)
                    result = subprocess.run(
                        [harness.LAB, obs, nav, "--csv", output, "--grafico", "p.svg", "--kml",
                         "p.kml"] + options,
                        cwd=folder, capture_output=True, timeout=120, env=env, preexec_fn=start)
                    err = result.stderr.decode("latin-1")
                    self.assertNotIn("Sanitizer", err)
                    self.assertEqual(result.returncode, 1, err)
                    self.assertRegex(err, message)
                    err.encode("ascii")
                    left = sorted(os.listdir(folder))
                    self.assertEqual([n for n in left if "parcial" in n or n in ("out", "p.svg", "p.kml")], [])

    def test_good_pair_processes(self):
        # The hostile table's good pair itself: three epochs of eight satellites whose
        # pseudoranges are geometric ranges to a known receiver, so every epoch is ok and
        # lands on that receiver (the model's only misfit is the Earth's rotation during
        # travel, under 40 m).
        folder = self.subfolder()
        obs, nav = good_observations(folder), good_navigation(folder)
        result = subprocess.run([harness.LAB, obs, nav, "--resumo", "--referencia",
                                 *(str(v) for v in data.RECEIVER)], cwd=folder,
                                capture_output=True, timeout=120)
        out = result.stdout.decode("ascii")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Estados: ok 3,", out)
        spatial = [l for l in out.splitlines() if l.split()[:1] == ["3D"]][0].split()
        self.assertLess(float(spatial[4]), 40.0)


if __name__ == "__main__":
    harness.take_programs(sys.argv)
    unittest.main(verbosity=2)
