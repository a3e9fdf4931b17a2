#!/usr/bin/env python3
"""tavorin-lab's corrected model run as a user runs it, on the example and the GEONET hour.

Usage: corrected_cli_test.py LAB EXAMPLES REAL_DATA [--real]

Without --real the cases run on the bundled example data, whose truth file records every
term the observations were made with. With --real the cases on the 0759 hour run instead,
and the script exits 77 (skipped) when those files are absent.
"""
import csv
import io
import math
import pathlib
import subprocess
import sys
import unittest

LAB = EXAMPLES = REAL = None
C = 299792458.0
TRUTH_0759 = ("-3976219.2580", "3382371.4347", "3652511.3468")


def run(args):
    return subprocess.run([str(LAB)] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=120)


def example_truth():
    receiver, observations = {}, {}
    section = None
    for line in (EXAMPLES / "truth.txt").read_text().splitlines():
        if line.startswith("["):
            section = line.strip("[]")
            continue
        if not line.strip() or line.startswith("#"):
            continue
        if section == "receiver":
            key, value = line.split("=", 1)
            receiver[key.strip()] = float(value.split("#")[0])
        elif section == "observations":
            w = line.split()
            observations[(int(w[0]), int(w[1][1:]))] = {
                "elevation": float(w[2]), "azimuth": float(w[3]), "relativity": float(w[7]),
                "tgd": float(w[8]), "troposphere": float(w[9])}
    return receiver, observations


def csv_rows(text):
    return list(csv.DictReader(io.StringIO(text)))


def budget_rows(stdout):
    rows, inside = {}, False
    for line in stdout.splitlines():
        if line.startswith("variante"):
            inside = True
            continue
        if inside and line.strip():
            words = line.split()
            # The label is every word before the first number.
            k = next(i for i, w in enumerate(words) if w.replace(".", "").replace("-", "").isdigit())
            rows[" ".join(words[:k])] = words[k:]
    return rows


def detail_last_iteration(stdout):
    """PRN -> the columns of the detail's last iteration."""
    rows = {}
    for line in stdout.splitlines():
        if line.startswith("Iteracao"):
            rows = {}
        words = line.split()
        if len(words) > 12 and words[0].isdigit() and words[-1] == "usado":
            rows[int(words[0])] = [float(w) for w in words[1:12]]
    return rows


class ExampleData(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.receiver, cls.observations = example_truth()
        cls.reference = [f"{cls.receiver[a]:.4f}" for a in ("x", "y", "z")]
        cls.obs = EXAMPLES / "exem1370.23o"
        cls.nav = EXAMPLES / "exem1370.23n"

    def test_usage_errors(self):
        cases = [
            (["--sem", "sagnac"], "modelo completo"),
            (["--modelo", "completo", "--sem", "gravidade"], "sagnac relatividade"),
            (["--modelo", "completo", "--ionosfera", "dupla"], "klobuchar, livre ou nenhuma"),
            (["--modelo", "completo", "--mascara", "95"], "0 a 90"),
            (["--modelo", "completo", "--detalhe", "x"], "--detalhe"),
        ]
        for options, text in cases:
            result = run([self.obs, self.nav] + options)
            self.assertEqual(result.returncode, 2, options)
            self.assertIn(text, result.stderr, options)

    def test_detail_terms_match_the_generators(self):
        # The terms the example was made with, from its truth file: the model's own
        # elevation, azimuth, relativity (-c dt_rel) and group delay (+c TGD) must agree.
        result = run([self.obs, self.nav, "--modelo", "completo", "--ionosfera", "nenhuma",
                      "--detalhe", "1", "--resumo"])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = detail_last_iteration(result.stdout)
        self.assertEqual(len(rows), 9)
        for prn, r in rows.items():
            truth = self.observations[(1, prn)]
            self.assertAlmostEqual(r[0], truth["elevation"], delta=0.06)
            self.assertAlmostEqual(r[1], truth["azimuth"], delta=0.06)
            self.assertAlmostEqual(r[4], -C * truth["relativity"], delta=0.002)
            self.assertAlmostEqual(r[5], C * truth["tgd"], delta=0.002)
            # Saastamoinen in the standard atmosphere at 850 m, 22 S, worked by hand:
            # P = 1013.25 (1 - 2.2557e-5 * 850)^5.2568 = 915.2 hPa, T = 282.625 K,
            # e = 0.7 * 6.108 exp((17.15 T - 4684) / (T - 38.45)) = 8.335 hPa; hydrostatic
            # 0.0022768 P / (1 - 0.00266 cos 44 deg - 0.00028 * 0.85) = 2.0882 m, wet
            # 0.002277 (1255 / T + 0.05) e = 0.0852 m: 2.1734 m over cos z = sin E.
            sin_e = math.sin(math.radians(truth["elevation"]))
            self.assertAlmostEqual(r[7] * sin_e, 2.1734, delta=0.015)
            self.assertEqual(r[6], 0.0)  # no ionosphere asked for

    def test_error_within_the_examples_own_budget(self):
        # The data: code noise sigma 0.5 m, the troposphere of another model (the detail
        # test bounds the difference by 0.15 / sin E, about 0.3 m for a typical satellite);
        # every other term is modelled. A 3-D error's RMS is about PDOP times the range
        # error's sigma, sqrt(0.5^2 + 0.3^2) = 0.58 m; its median (chi, 3 degrees) 0.89
        # times that. The test allows twice this.
        result = run([self.obs, self.nav, "--modelo", "completo", "--ionosfera", "nenhuma",
                      "--referencia"] + self.reference + ["--csv", "/dev/stdout", "--resumo"])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = csv_rows("\n".join(l for l in result.stdout.splitlines() if l.count(",") > 10))
        self.assertEqual(len(rows), 30)
        errors = sorted(math.sqrt(float(r["leste_m"]) ** 2 + float(r["norte_m"]) ** 2 +
                                  float(r["cima_m"]) ** 2) for r in rows)
        pdops = sorted(float(r["pdop"]) for r in rows)
        median_error = (errors[14] + errors[15]) / 2
        median_pdop = (pdops[14] + pdops[15]) / 2
        self.assertLess(median_error, 2 * 0.89 * median_pdop * 0.58)

    def test_budget_rows_and_the_teaching_model(self):
        result = run([self.obs, self.nav, "--modelo", "completo", "--ionosfera", "nenhuma",
                      "--referencia"] + self.reference + ["--resumo", "--orcamento"])
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = budget_rows(result.stdout)
        self.assertEqual(len(rows), 17, rows.keys())
        # The teaching row is the lab's teaching model on the same epochs: its 3-D median
        # is the one the didactic run's summary prints.
        teaching = run([self.obs, self.nav, "--referencia"] + self.reference + ["--resumo"])
        spatial = next(l for l in teaching.stdout.splitlines() if l.split()[:1] == ["3D"])
        self.assertAlmostEqual(float(rows["didatico"][1]), float(spatial.split()[2]), delta=0.006)
        # Leaving the Earth's rotation out costs about what the teaching model's table says
        # (34 m east): the satellites move 30 to 35 m west during the signal's travel.
        self.assertGreater(float(rows["completo sem sagnac"][4]), 25.0)
        self.assertLess(float(rows["completo sem sagnac"][4]), 40.0)
        # Without an ionosphere in the data, its switch moves nothing.
        self.assertEqual(float(rows["completo sem ionosfera"][7]), 0.0)


class RealStation(unittest.TestCase):
    """The 0759 hour: the bounds come from the single-frequency error budget of broadcast
    data: orbit and clock about 1 m, what Klobuchar leaves of the ionosphere about half of
    its correction (3 to 10 m slant here, so up to 2 m), multipath and noise 0.5 m; a range
    error sigma of about 2 m, times a PDOP of 1.8 and 0.89 for the median: 3.2 m."""

    def test_corrected_hour(self):
        obs, nav = REAL / "07590920.05o", REAL / "07590920.05n"
        result = run([obs, nav, "--modelo", "completo", "--referencia", *TRUTH_0759, "--resumo",
                      "--orcamento"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("ok 120", result.stdout)
        rows = budget_rows(result.stdout)
        self.assertLess(float(rows["completo"][1]), 3.2)
        self.assertGreater(float(rows["didatico"][1]), 30.0)
        # The ionosphere-free combination: no ionosphere left, the noise three times as big.
        free = run([obs, nav, "--modelo", "completo", "--ionosfera", "livre", "--referencia",
                    *TRUTH_0759, "--resumo"])
        self.assertEqual(free.returncode, 0, free.stderr)
        spatial = next(l for l in free.stdout.splitlines() if l.split()[:1] == ["3D"])
        self.assertLess(float(spatial.split()[2]), 0.89 * 1.8 * math.sqrt(1.0 + 1.5 ** 2) * 1.5)


def main():
    global LAB, EXAMPLES, REAL
    args = sys.argv[1:]
    real = "--real" in args
    args = [a for a in args if a != "--real"]
    LAB, EXAMPLES, REAL = pathlib.Path(args[0]), pathlib.Path(args[1]), pathlib.Path(args[2])
    if real:
        if not (REAL / "07590920.05o").exists() or not (REAL / "07590920.05n").exists():
            print("SKIPPED: the real data folder is absent")
            return 77
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(RealStation)
    else:
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(ExampleData)
    ok = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
