#!/usr/bin/env python3
"""tavorin-lab's corrected model on real files that have fooled it: no epoch far from the
station called ok, no broken record costing epochs, default ionosphere coefficients.

Usage: quality_cli_test.py LAB REAL_DATA PEER_DATA

Exits 77 (skipped) when the files are absent.
"""
import csv
import math
import pathlib
import subprocess
import sys
import tempfile
import unittest

LAB = REAL = PEER = None


def run(args):
    return subprocess.run([str(LAB)] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=300)


def rows_of(obs, nav, *options):
    """The CSV rows of a corrected run, and the run."""
    with tempfile.TemporaryDirectory() as folder:
        path = pathlib.Path(folder) / "epocas.csv"
        result = run([obs, nav, "--modelo", "completo", "--resumo", "--csv", path, *options])
        rows = list(csv.DictReader(path.open())) if result.returncode == 0 else []
    return result, rows


def distance(row):
    return math.sqrt(sum(float(row[k]) ** 2 for k in ("leste_m", "norte_m", "cima_m")))


def spatial_median(stdout):
    line = next(l for l in stdout.splitlines() if l.split()[:1] == ["3D"])
    return float(line.split()[2])


class Quality(unittest.TestCase):
    def test_no_far_epoch_called_ok(self):
        # Each of these once gave ok epochs tens of metres to kilometres from the station's
        # header position; the station does not move.
        cases = [
            ("arlm200a own nav", PEER / "arlm200a.15o", PEER / "arlm200a.15n", []),
            ("arlm200b day nav", PEER / "arlm200b.15o", PEER / "arlm2000.15n", []),
            ("0759 mask 15 raim", REAL / "07590920.05o", REAL / "07590920.05n",
             ["--mascara", "15", "--raim"]),
        ]
        for name, obs, nav, options in cases:
            with self.subTest(name):
                result, rows = rows_of(obs, nav, *options)
                self.assertEqual(result.returncode, 0, result.stderr)
                far = [r["hora"] for r in rows if r["estado"] == "ok" and distance(r) > 100.0]
                self.assertEqual(far, [])
                self.assertTrue(any(r["estado"].startswith("rejeitada") for r in rows))

    def test_cold_start_receiver(self):
        # A receiver's first half hour after a cold start: 799 ok epochs once lay more than
        # 1 km off. Four satellites cannot be tested; five with one degree of freedom once
        # passed a 13 km epoch (07:05:58) whose residuals fit, which the reliability check
        # now rejects.
        obs = PEER / "16dBatt_no_interference_coldstart.obs.gz"
        nav = PEER / "16dBatt_no_interference_coldstart.nav.gz"
        result, rows = rows_of(obs, nav)
        self.assertEqual(result.returncode, 0, result.stderr)
        far = [r["hora"] for r in rows if r["estado"] == "ok" and distance(r) > 100.0]
        self.assertEqual(far, [])
        weak = [r for r in rows if r["estado"] == "rejeitada (confiabilidade)"]
        self.assertTrue(any(r["hora"].startswith("07:05:57") for r in weak))
        self.assertGreater(sum(r["estado"] == "ok" for r in rows), 500)

    def test_broken_record_left_out(self):
        # PRN 2's record carries a clock drift rate of 0.1 s/s^2: left out, all 40 epochs of
        # the file's navigation hours solve.
        result, rows = rows_of(PEER / "arlm200z.15o", PEER / "arlm200z.15n")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("G02", result.stderr)
        self.assertIn("af2", result.stderr)
        self.assertIn("1 registros de navegacao impossiveis", result.stdout)
        ok = [r for r in rows if r["estado"] == "ok"]
        self.assertEqual(len(ok), 40)
        self.assertLess(max(distance(r) for r in ok), 10.0)

    def test_default_ionosphere(self):
        # BAHR's navigation header has no coefficients: the default set brings the median
        # within 5% of rnx2rtkp's 5.49 m (7.82 m without any ionosphere).
        result = run([REAL / "bahr1620.04o", REAL / "bahr1620.04n", "--modelo", "completo",
                      "--resumo"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("coeficientes padrao", result.stderr)
        self.assertIn("klobuchar (coeficientes padrao", result.stdout)
        self.assertLess(abs(spatial_median(result.stdout) - 5.49), 0.05 * 5.49)

    def test_damaged_files_solve_their_good_epochs(self):
        # One damaged epoch each (flag 9, a field past the line's layout, an unreadable
        # satellite count): left out with its line, the three good epochs of four satellites
        # near the header position solved, as rnx2rtkp solves them.
        for name, line in (("BadEpochFlag", 31), ("BadLineSize", 35), ("InvalidTimeFormat", 31)):
            with self.subTest(name):
                obs = PEER / ("test_input_rinex3_obs_%s.15o" % name)
                result, rows = rows_of(obs, REAL / "76193040.14n")
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("aviso na linha %d de" % line, result.stderr)
                self.assertIn("epoca deixada de fora", result.stderr)
                self.assertIn("1 epocas com linhas ilegiveis", result.stdout)
                self.assertEqual(sum(r["estado"] == "ok" for r in rows), 3)

    def test_ionosphere_free_at_the_peers_accuracy(self):
        # rnx2rtkp dual-freq medians against the known positions: 2.47 m and 1.61 m.
        cases = [(REAL / "07590920.05o", REAL / "07590920.05n",
                  ("-3976219.2580", "3382371.4347", "3652511.3468"), 2.47),
                 (REAL / "30400920.05o", REAL / "30400920.05n",
                  ("-3978242.0292", "3382840.0650", "3649901.0593"), 1.61)]
        for obs, nav, reference, peer in cases:
            with self.subTest(obs.name):
                result = run([obs, nav, "--modelo", "completo", "--ionosfera", "livre",
                              "--resumo", "--referencia", *reference])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertLessEqual(spatial_median(result.stdout), peer)
        # A RINEX 2.11 file whose GPS satellites have C2 and a blank P2.
        result, rows = rows_of(PEER / "14601736.18o", PEER / "14601736.18n",
                               "--ionosfera", "livre")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sum(r["estado"] == "ok" for r in rows), 3)

    def test_csv_dops_agree(self):
        # HDOP and VDOP split PDOP: PDOP^2 = HDOP^2 + VDOP^2, GDOP above PDOP.
        result, rows = rows_of(REAL / "07590920.05o", REAL / "07590920.05n")
        self.assertEqual(result.returncode, 0, result.stderr)
        for row in rows:
            pdop, gdop, hdop, vdop = (float(row[k]) for k in ("pdop", "gdop", "hdop", "vdop"))
            self.assertAlmostEqual(pdop ** 2, hdop ** 2 + vdop ** 2, delta=0.02 * pdop ** 2)
            self.assertGreater(gdop, pdop)

    def test_good_days_unchanged(self):
        # The test leaves the good files' epochs as they were: every one ok, the medians no
        # worse than before it (0759 against its known position, USNO against its header;
        # USNO's went from 3.863 to 3.832 m when the weights gave way to the troposphere
        # model's error near the horizon).
        cases = [("0759", REAL / "07590920.05o", REAL / "07590920.05n",
                  ["--referencia", "-3976219.2580", "3382371.4347", "3652511.3468"], 120, 1.113),
                 ("USNO", REAL / "usno0200.05o", REAL / "brdc0200.05n", [], 2880, 3.863)]
        for name, obs, nav, options, epochs, median in cases:
            with self.subTest(name):
                result = run([obs, nav, "--modelo", "completo", "--resumo", *options])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn("Estados: ok %d," % epochs, result.stdout)
                self.assertLessEqual(spatial_median(result.stdout), median + 0.005)


def main():
    global LAB, REAL, PEER
    LAB, REAL, PEER = (pathlib.Path(a) for a in sys.argv[1:4])
    needed = [REAL / "07590920.05o", REAL / "bahr1620.04n", REAL / "usno0200.05o",
              REAL / "30400920.05o", REAL / "76193040.14n", PEER / "arlm200z.15n",
              PEER / "14601736.18o", PEER / "test_input_rinex3_obs_BadLineSize.15o",
              PEER / "16dBatt_no_interference_coldstart.obs.gz"]
    if not all(p.exists() for p in needed):
        print("SKIPPED: the real or peer data folder is absent")
        return 77
    suite = unittest.defaultTestLoader.loadTestsFromTestCase(Quality)
    return 0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
