#!/usr/bin/env python3
"""Station archives through both companion programs, as a user downloads them.

Usage: archives_test.py PREP LAB FIXTURES EXAMPLES PEER REAL [--real]

Without --real: the RBMC-shaped zip fixture (a CRINEX 1 observation file and a RINEX 2
navigation file zipped together, made from the example pair) read by both programs as the
plain pair is. With --real: the Hatanaka twins of the peer corpus against their plain files,
RINEX 4 navigation, and the peer's .Z, zip and .crx.gz files; exits 77 (skipped) when the
corpus is absent.
"""
import bz2
import gzip
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

PREP = LAB = FIXTURES = EXAMPLES = PEER = REAL = None


def prep(*args, cwd=None):
    return subprocess.run([str(PREP)] + [str(a) for a in args], cwd=cwd, capture_output=True,
                          text=True, timeout=300)


def lab(*args, cwd=None):
    return subprocess.run([str(LAB)] + [str(a) for a in args], cwd=cwd, capture_output=True,
                          text=True, timeout=300)


def without_run_date(text):
    """The converted file without its PGM / RUN BY / DATE line, which holds the time of the
    run (two runs may straddle a second)."""
    return b"".join(line for line in text.splitlines(keepends=True)
                    if line[60:79] != b"PGM / RUN BY / DATE")


def under_one_name(source, folder, name="dia"):
    """The file linked as folder/name, so that outputs naming their source are alike."""
    folder.mkdir()
    os.symlink(os.path.abspath(source), folder / name)
    return name


class Scratch(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory()
        self.folder = pathlib.Path(self.scratch.name)

    def tearDown(self):
        self.scratch.cleanup()

    def ok(self, result):
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Sanitizer", result.stderr)
        return result

    def converted(self, subcommand, source, tag, *options):
        """tavorin-prep's output for source, read under a name shared by every tag."""
        folder = self.folder / tag
        name = under_one_name(source, folder)
        self.ok(prep(subcommand, *options, name, "saida", cwd=folder))
        return without_run_date((folder / "saida").read_bytes())


class StationZip(Scratch):
    """exem1371.zip holds exem1371.23d (the example's observations, Hatanaka-compressed) and
    exem1371.23n (the example's navigation file): one zip as both arguments."""

    def setUp(self):
        super().setUp()
        self.zip = FIXTURES / "archives" / "exem1371.zip"
        self.obs = EXAMPLES / "exem1370.23o"
        self.nav = EXAMPLES / "exem1370.23n"

    def test_lab_reads_one_zip_as_both_files(self):
        for model in ("didatico", "completo"):
            with self.subTest(model=model):
                self.ok(lab(self.zip, self.zip, "--modelo", model, "--resumo", "--csv",
                            self.folder / "zip.csv"))
                self.ok(lab(self.obs, self.nav, "--modelo", model, "--resumo", "--csv",
                            self.folder / "plain.csv"))
                zipped = (self.folder / "zip.csv").read_text()
                self.assertEqual(zipped, (self.folder / "plain.csv").read_text())
                self.assertGreater(zipped.count("\n"), 10)

    def test_lab_reads_bzip2_and_gzip_as_the_plain_pair(self):
        obs = self.folder / "obs.bz2"
        obs.write_bytes(bz2.compress(self.obs.read_bytes()))
        nav = self.folder / "nav.gz"
        nav.write_bytes(gzip.compress(self.nav.read_bytes()))
        self.ok(lab(obs, nav, "--resumo", "--csv", self.folder / "packed.csv"))
        self.ok(lab(self.obs, self.nav, "--resumo", "--csv", self.folder / "plain.csv"))
        self.assertEqual((self.folder / "packed.csv").read_text(),
                         (self.folder / "plain.csv").read_text())

    def test_prep_takes_the_member_each_subcommand_reads(self):
        for subcommand, plain in (("obs", self.obs), ("nav", self.nav)):
            with self.subTest(subcommand=subcommand):
                self.assertEqual(self.converted(subcommand, self.zip, subcommand + "-zip"),
                                 self.converted(subcommand, plain, subcommand + "-plain"))

    def test_rinex_writes_the_member_named_as_plain_text(self):
        for member, plain in (("exem1371.23d", self.obs), ("exem1371.23n", self.nav)):
            with self.subTest(member=member):
                out = self.folder / (member + ".txt")
                result = self.ok(prep("rinex", "--membro", member, self.zip, out))
                self.assertEqual(out.read_bytes(), plain.read_bytes())
                self.assertIn("zip (membro %s)" % member, result.stdout)

    def test_rinex_gives_any_input_back_as_its_bytes(self):
        # CR LF line ends and a last line without its end stay as they are.
        text = self.nav.read_bytes().replace(b"\n", b"\r\n")[:-2]
        cases = [("plain", text), ("gzip", gzip.compress(text)), ("bzip2", bz2.compress(text))]
        for label, data in cases:
            with self.subTest(layer=label):
                source = self.folder / ("in." + label)
                source.write_bytes(data)
                out = self.folder / ("out." + label)
                result = self.ok(prep("rinex", source, out))
                self.assertEqual(out.read_bytes(), text)
                # Every line end, and the last line without one.
                self.assertIn("Escritas %d linhas" % (text.count(b"\n") + 1), result.stdout)

    def test_rinex_refuses_what_is_not_rinex(self):
        source = self.folder / "notas.gz"
        source.write_bytes(gzip.compress(b"notas de campo\n"))
        result = prep("rinex", source, self.folder / "out")
        self.assertEqual(result.returncode, 1)
        self.assertIn("erro na linha 1 de %s: nao e um arquivo RINEX" % source, result.stderr)
        self.assertFalse((self.folder / "out").exists())

    def test_rinex_asks_which_member_of_a_zip_of_several(self):
        out = self.folder / "out.txt"
        result = prep("rinex", self.zip, out)
        self.assertEqual(result.returncode, 1)
        self.assertIn("o zip tem varios arquivos (exem1371.23d, exem1371.23n): escolha um com "
                      "--membro NOME", result.stderr)
        self.assertFalse(out.exists())

    def test_a_missing_member_is_named_with_the_members(self):
        result = prep("nav", "--membro", "ceft0011.23n", self.zip, self.folder / "out.n")
        self.assertEqual(result.returncode, 1)
        self.assertIn("o zip nao tem arquivo de nome ceft0011.23n (membros: exem1371.23d, "
                      "exem1371.23n)", result.stderr)


# The peer corpus's Hatanaka twins: (compressed, plain, how their texts differ).
TWINS = [
    ("aopr0010.17d", "aopr0010.17o", "same"),
    ("wsra0010.21d", "wsra0010.21o", "same"),
    ("pdel0010.21d", "pdel0010.21o", "same"),
    ("ACOR00ESP_R_20213550000_01D_30S_MO.crx", "ACOR00ESP_R_20213550000_01D_30S_MO.rnx", "same"),
    ("DUTH0630.22D", "DUTH0630.22O", "same"),
    ("AJAC3550.21D", "AJAC3550.21O", "same"),
    ("delf0010.21d", "REAL:delf0010.21o", "same"),
    ("zegv0010.21d", "zegv0010.21o", "trailing blanks"),
    ("KOSG0010.95D", "KOSG0010.95O", "leading zero"),
    ("VLNS0010.22D", "VLNS0010.22O", "leading zero"),
    ("VLNS0630.22D", "VLNS0630.22O", "leading zero"),
    ("barq071q.19d", "barq071q.19o", "plain cut"),
]
# Their navigation for the lab: the same day's GPS broadcast where the corpus has one.
TWIN_NAVIGATION = {"delf0010.21d": "REAL:cbw10010.21n"}
DEFAULT_NAVIGATION = "CBW100NLD_R_20210010000_01D_MN.rnx"


def corpus(name):
    return REAL / name[5:] if name.startswith("REAL:") else PEER / name


def without_bare_points(text):
    """The text with values written as 0.5 and .5 alike (a writer's missing leading zero)."""
    return re.sub(r"(?<![0-9])( *)(-?)0\.(?=[0-9])", r" \1\2.", text)


class HatanakaTwins(Scratch):
    def test_obs_conversion_is_the_plain_files_byte_for_byte(self):
        for compact, plain, how in TWINS:
            with self.subTest(twin=compact):
                options = ("--epocas", "todas")
                decoded = self.converted("obs", corpus(compact), compact, *options)
                expected = self.converted("obs", corpus(plain), plain, *options)
                if how == "plain cut":
                    # The plain file stops after its first epoch; the twin holds 91.
                    self.assertTrue(decoded.startswith(expected))
                    self.assertGreater(len(decoded), len(expected))
                else:
                    self.assertEqual(decoded, expected)

    def test_lab_csv_is_the_plain_files(self):
        for compact, plain, how in TWINS:
            if how == "plain cut":
                continue
            with self.subTest(twin=compact):
                nav = corpus(TWIN_NAVIGATION.get(compact, DEFAULT_NAVIGATION))
                rows = []
                for source, tag in ((compact, "c"), (plain, "p")):
                    csv = self.folder / (tag + compact + ".csv")
                    result = lab(corpus(source), nav, "--resumo", "--csv", csv)
                    # Files without an ephemeris in two hours of their epochs end refused
                    # alike; the others give the same CSV.
                    rows.append((result.returncode, csv.read_bytes() if csv.exists() else b""))
                self.assertEqual(rows[0], rows[1])
                if compact == "delf0010.21d":
                    self.assertEqual(rows[0][0], 0)
                    self.assertGreater(rows[0][1].count(b"\n"), 100)

    def test_rinex_text_is_the_plain_files_but_for_known_differences(self):
        for compact, plain, how in TWINS:
            with self.subTest(twin=compact):
                out = self.folder / (compact + ".rnx")
                result = self.ok(prep("rinex", corpus(compact), out))
                self.assertIn("Hatanaka (CRINEX)", result.stdout)
                decoded = out.read_text()
                expected = corpus(plain).read_text()
                if how == "same":
                    self.assertEqual(decoded, expected)
                elif how == "trailing blanks":
                    self.assertNotEqual(decoded, expected)
                    self.assertEqual([line.rstrip() for line in decoded.splitlines()],
                                     [line.rstrip() for line in expected.splitlines()])
                elif how == "leading zero":
                    self.assertNotEqual(decoded, expected)
                    self.assertEqual(without_bare_points(decoded), without_bare_points(expected))
                else:
                    self.assertTrue(decoded.startswith(expected))


class OtherArchives(Scratch):
    def test_compressed_and_archived_peer_files(self):
        cases = [
            ("ac660270.18o.Z", "obs", "compress (.Z)", 23),
            ("ab430140.18o.zip", "obs", "zip (membro ab430140.18o)", 9),
            # Hatanaka files without a plain twin in the corpus.
            ("KUNZ00CZE.crx", "obs", "Hatanaka (CRINEX)", 13),
        ]
        for name, subcommand, layers, epochs in cases:
            with self.subTest(file=name):
                result = self.ok(prep(subcommand, corpus(name), self.folder / "out"))
                self.assertIn("Epocas escritas: %d," % epochs, result.stdout)
                text = self.ok(prep("rinex", corpus(name), self.folder / "out.rnx")).stdout
                self.assertIn("Lido de: " + layers, text)

    def test_lab_reads_a_compress_file(self):
        # The .Z day has no broadcast file of its own in the corpus: read whole, every epoch
        # without an ephemeris, as from its plain text.
        plain = self.folder / "ac660270.18o"
        self.ok(prep("rinex", corpus("ac660270.18o.Z"), plain))
        nav = corpus(DEFAULT_NAVIGATION)
        packed = self.ok(lab(corpus("ac660270.18o.Z"), nav, "--resumo"))
        self.assertIn("Resumo: 23 epocas", packed.stdout)
        self.assertEqual(packed.stdout, self.ok(lab(plain, nav, "--resumo")).stdout)

    def test_rinex4_navigation(self):
        # Record counts from the files' "> EPH G.. LNAV" and "> EPH G.. CNAV" lines; the
        # coefficients from their first "> ION G.. LNAV" record.
        cases = [
            ("BRD400DLR_S_20230710000_01D_MN.rnx.gz", 428, 334,
             "    3.2596D-08  7.4506D-09 -1.7881D-07  0.0000D+00          ION ALPHA",
             "    1.3517D+05  0.0000D+00 -2.6214D+05  1.3107D+05          ION BETA"),
            ("KMS300DNK_R_20221591000_01H_MN.rnx.gz", 30, 0,
             "    1.0245D-08  2.2352D-08 -5.9605D-08 -1.1921D-07          ION ALPHA",
             "    9.6256D+04  1.3107D+05 -6.5536D+04 -5.8982D+05          ION BETA"),
        ]
        for name, lnav, cnav, alpha, beta in cases:
            with self.subTest(file=name):
                out = self.folder / "out.n"
                result = self.ok(prep("nav", corpus(name), out))
                self.assertIn("Registros GPS escritos: %d\n" % lnav, result.stdout)
                self.assertIn("efemerides GPS CNAV/CNV2: %d;" % cnav, result.stdout)
                header = out.read_text().split("END OF HEADER")[0].splitlines()
                self.assertIn(alpha, header)
                self.assertIn(beta, header)
                text = gzip.decompress(corpus(name).read_bytes()).decode()
                self.assertEqual(text.count("\n> EPH G"), lnav + cnav)

    def test_lab_reads_rinex4_navigation_and_the_esbc_day(self):
        obs = corpus("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz")
        nav = corpus("ESBC00DNK_R_20201770000_01D_MN.rnx.gz")
        result = self.ok(lab(obs, nav, "--resumo", "--epocas", "20", "--modelo", "completo"))
        self.assertIn("Posicao media (ECEF)", result.stdout)
        # RINEX 4 navigation of another day: read, every epoch without an ephemeris.
        result = lab(EXAMPLES / "exem1370.23o", corpus("KMS300DNK_R_20221591000_01H_MN.rnx.gz"),
                     "--resumo")
        self.assertNotIn("Sanitizer", result.stderr)
        self.assertIn("sem efemeride", result.stdout + result.stderr)


def main():
    global PREP, LAB, FIXTURES, EXAMPLES, PEER, REAL
    args = sys.argv[1:]
    real = "--real" in args
    args = [a for a in args if a != "--real"]
    PREP, LAB, FIXTURES, EXAMPLES, PEER, REAL = (pathlib.Path(a) for a in args[:6])
    if real:
        needed = [corpus(c) for c, p, _ in TWINS] + [corpus(p) for c, p, _ in TWINS]
        needed += [corpus("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz"),
                   corpus("BRD400DLR_S_20230710000_01D_MN.rnx.gz"), corpus(DEFAULT_NAVIGATION)]
        missing = [str(p) for p in needed if not p.exists()]
        if missing:
            print("corpus absent (%s ...): skipped" % missing[0])
            sys.exit(77)
        suites = [HatanakaTwins, OtherArchives]
    else:
        suites = [StationZip]
    loader = unittest.TestLoader()
    suite = unittest.TestSuite(loader.loadTestsFromTestCase(s) for s in suites)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
