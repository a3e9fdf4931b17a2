#!/usr/bin/env python3
"""tavorin-lab on several constellations, run as a user runs it: the summary's lines of each
system against the CSV's columns counted here, the report's numbers against the summary's,
the budget's constellation rows against runs of each system alone, --detalhe against the CSV,
the table's row, and the GPS-alone runs without any of it.

Usage: systems_cli_test.py LAB PEER_DATA

The ESBC day (IGS, 25 June 2020: GPS, GLONASS, Galileo, BeiDou and QZSS) and the GEOP phone
hour (GPS and Galileo records of two stations). Exits 77 (skipped) when the files are absent.
"""
import csv
import gzip
import html.parser
import pathlib
import re
import subprocess
import sys
import tempfile
import unittest

LAB = PEER = None
ESBC_OBS = "ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz"
ESBC_NAV = "ESBC00DNK_R_20201770000_01D_MN.rnx.gz"
GEOP_OBS = "GEOP092I.24o.gz"
GEOP_NAVS = ["HERT00GBR_R_20240920000_01D_GN.rnx.gz", "BRUX00BEL_R_20240920000_01D_EN.rnx.gz"]
HOUR = ["--fim", "2020-06-25T00:59:30"]  # the ESBC day's first 120 epochs
NAMES = {"G": "GPS", "R": "GLONASS", "E": "Galileo", "C": "BeiDou", "J": "QZSS", "I": "NavIC"}
LETTERS = {name: letter for letter, name in NAMES.items()}


def run(args):
    return subprocess.run([str(LAB)] + [str(a) for a in args], capture_output=True, text=True,
                          timeout=600)


def esbc():
    return [PEER / ESBC_OBS, PEER / ESBC_NAV]


def system_rows(stdout):
    """The summary's rows of each system: {letter: (code, records, per epoch, rms or None)}."""
    lines = stdout.splitlines()
    start = next(k for k, l in enumerate(lines) if l.startswith("  sistema  codigo"))
    rows = {}
    for line in lines[start + 1:]:
        words = line.split()
        if not words or words[0] not in LETTERS:
            break
        rows[LETTERS[words[0]]] = (words[1], int(words[2]), float(words[3]),
                                   None if words[4] == "-" else float(words[4]))
    return rows


def summary_value(stdout, pattern):
    match = re.search(pattern, stdout)
    return match and match.group(1)


class ReportTables(html.parser.HTMLParser):
    """Every table of the page, as rows of cell texts."""

    def __init__(self):
        super().__init__()
        self.tables, self.row, self.cell = [], None, None

    def handle_starttag(self, tag, attrs):
        if tag == "table":
            self.tables.append([])
        elif tag == "tr":
            self.row = []
        elif tag in ("td", "th"):
            self.cell = ""

    def handle_endtag(self, tag):
        if tag in ("td", "th") and self.row is not None:
            self.row.append(self.cell.strip())
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.tables[-1].append(self.row)
            self.row = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


def records_by_system(path):
    """Each system's records of a RINEX 3 navigation file, counted by their first lines."""
    counts = {}
    with gzip.open(path, "rt", errors="replace") as f:
        past_header = False
        for line in f:
            if not past_header:
                past_header = "END OF HEADER" in line
                continue
            if re.match(r"[A-Z]\d\d \d{4} ", line):
                counts[line[0]] = counts.get(line[0], 0) + 1
    return counts


class EveryConstellation(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        folder = pathlib.Path(cls.folder.name)
        cls.csv, cls.html, cls.table = folder / "e.csv", folder / "e.html", folder / "t.csv"
        cls.result = run([*esbc(), "--modelo", "completo", "--orcamento", "--detalhe", "3",
                          "--resumo", "--csv", cls.csv, "--relatorio", cls.html, "--tabela",
                          cls.table, *HOUR])
        cls.rows = list(csv.DictReader(cls.csv.open())) if cls.result.returncode == 0 else []

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_summary_against_the_csv(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        out = self.result.stdout
        systems = system_rows(out)
        self.assertEqual(sorted(systems), sorted("GRECJ"))
        self.assertEqual(len(self.rows), 120)
        header = self.csv.open().readline().strip().split(",")
        self.assertEqual(header[-5:], ["sat_G", "sat_R", "sat_E", "sat_C", "sat_J"])
        for row in self.rows:
            # Each system's satellites add up to the epoch's.
            self.assertEqual(sum(int(row["sat_" + s]) for s in systems),
                             int(row["satelites_usados"]), row["hora"])
        for letter, (code, records, per_epoch, rms) in systems.items():
            with self.subTest(letter):
                mean = sum(int(r["sat_" + letter]) for r in self.rows) / len(self.rows)
                self.assertEqual(per_epoch, round(mean, 2))
                self.assertEqual(code, "C2I" if letter == "C" else "C1C")
                self.assertEqual(rms is None, mean == 0.0)
        # ESBC sees no QZSS satellite from Denmark; the other four fill an epoch.
        self.assertEqual(systems["J"][2], 0.0)
        self.assertTrue(all(systems[s][2] > 4 for s in "GREC"))
        # Three coordinates and one clock per system with satellites in the fit.
        ok = [r for r in self.rows if r["estado"] == "ok"]
        unknowns = [3 + sum(1 for s in systems if int(r["sat_" + s]) > 0) for r in ok]
        redundancy = [int(r["satelites_usados"]) - u for r, u in zip(ok, unknowns)]
        line = re.search(r"Incognitas por epoca ok: media ([\d.]+); redundancia \(satelites - "
                         r"incognitas\): media ([\d.]+)", out)
        self.assertIsNotNone(line, out)
        self.assertEqual(float(line.group(1)), round(sum(unknowns) / len(ok), 2))
        self.assertEqual(float(line.group(2)), round(sum(redundancy) / len(ok), 2))
        self.assertIn("Indeterminadas (poucos satelites para os relogios): 0 epocas", out)
        self.assertIn("sistemas G,R,E,C,J", out)

    def test_records_counted_from_the_file(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        counted = records_by_system(PEER / ESBC_NAV)
        impossible = int(summary_value(self.result.stdout, r"(\d+) registros de navegacao "
                                                           r"impossiveis") or 0)
        systems = system_rows(self.result.stdout)
        self.assertEqual(sum(counted[s] for s in systems) - impossible,
                         sum(r[1] for r in systems.values()))
        for letter in systems:
            self.assertLessEqual(systems[letter][1], counted[letter])

    def test_report_says_what_the_summary_says(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        parser = ReportTables()
        parser.feed(self.html.read_text())
        table = next(t for t in parser.tables if t and t[0][:2] == ["sistema", "codigo"])
        systems = system_rows(self.result.stdout)
        self.assertEqual(len(table) - 1, len(systems))
        for name, code, records, per_epoch, rms in table[1:]:
            letter = LETTERS[name]
            expected = systems[letter]
            self.assertEqual((code, int(records), float(per_epoch)), expected[:3])
            self.assertEqual(None if rms == "-" else float(rms), expected[3])
        budget = next(t for t in parser.tables if t and t[0][0] == "variante")
        labels = [r[0] for r in budget]
        for name in ("GPS", "GLONASS", "Galileo", "BeiDou"):
            self.assertIn("completo so " + name, labels)
        self.assertNotIn("completo so QZSS", labels)
        # The sky and the stacked panel carry every system used.
        page = self.html.read_text()
        for name in ("GPS", "GLONASS", "Galileo", "BeiDou"):
            self.assertIn(">" + name + "</text>", page)

    def test_budget_rows_are_each_system_alone(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        out = self.result.stdout
        self.assertIn("Sem nenhuma epoca resolvida sozinho, fora das linhas: QZSS", out)
        rows = {}
        for line in out.splitlines():
            match = re.match(r"completo so (\w+) +(\d+) +([\d.]+) +([\d.]+)", line)
            if match:
                rows[match.group(1)] = (int(match.group(2)), float(match.group(3)))
        self.assertEqual(sorted(rows), sorted(["GPS", "GLONASS", "Galileo", "BeiDou"]))
        for name, (epochs, median) in rows.items():
            with self.subTest(name):
                # The same system alone as a run of its own, untested as the budget's are.
                alone = run([*esbc(), "--modelo", "completo", "--resumo", "--sistemas",
                             LETTERS[name], "--significancia", "0", "--pdop-max", "0", *HOUR])
                self.assertEqual(alone.returncode, 0, alone.stderr)
                ok = int(summary_value(alone.stdout, r"Estados: ok (\d+)"))
                self.assertEqual(epochs, ok)
                line = next(l for l in alone.stdout.splitlines() if l.startswith("  3D"))
                self.assertAlmostEqual(median, float(line.split()[2]), delta=0.011)

    def test_detail_names_every_system(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        lines = self.result.stdout.splitlines()
        start = lines.index(next(l for l in lines if l.startswith("Detalhe da epoca 3")))
        end = next(k for k in range(start, len(lines)) if lines[k].startswith("Resultado"))
        last = max(k for k in range(start, end) if lines[k].startswith("Iteracao"))
        used = {}
        for line in lines[last + 2:end]:
            name = line.split()[0]
            self.assertRegex(name, r"^[GRECJ]\d\d$")
            if line.endswith(" usado"):
                used[name[0]] = used.get(name[0], 0) + 1
        row = self.rows[2]
        for letter in "GRECJ":
            self.assertEqual(used.get(letter, 0), int(row["sat_" + letter]), letter)
        self.assertRegex(lines[end], r"^Resultado: \d+ iteracoes, %s satelites, 7 incognitas$"
                         % row["satelites_usados"])
        self.assertTrue(lines[end + 1].startswith("Relogio do receptor por sistema"))
        detail = "\n".join(lines[start:end])
        for term in (" TGD ", " BGD ", "TGD1 "):
            self.assertIn(term, detail)

    def test_table_row_names_the_systems_used(self):
        self.assertEqual(self.result.returncode, 0, self.result.stderr)
        text = self.table.read_text().splitlines()
        self.assertEqual(len(text), 2)
        row = next(csv.reader([text[1]]))
        self.assertEqual(row[-1], "--fim 2020-06-25T00:59:30 --modelo completo --sistemas "
                                  "G,R,E,C --orcamento --detalhe 3")


class OtherRuns(unittest.TestCase):
    def test_two_files_of_two_systems(self):
        result = run([PEER / GEOP_OBS, *(PEER / n for n in GEOP_NAVS), "--modelo", "completo",
                      "--resumo"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(system_rows(result.stdout)), ["E", "G"])
        self.assertIn("Sem registros de navegacao, fora da solucao: GLONASS, BeiDou, QZSS",
                      result.stdout)
        self.assertIn("satelites de sistemas fora da solucao", result.stdout)
        # A code of a system the default leaves out is said, not silently unused.
        coded = run([PEER / GEOP_OBS, *(PEER / n for n in GEOP_NAVS), "--modelo", "completo",
                     "--resumo", "--codigo-R", "C1C"])
        self.assertEqual(coded.returncode, 0, coded.stderr)
        self.assertEqual(coded.stdout, result.stdout)
        self.assertIn("aviso: --codigo-R sem uso: GLONASS fica fora da solucao", coded.stderr)

    def test_gps_alone_keeps_the_gps_outputs(self):
        # GPS asked for, and the teaching model: no system's lines, the CSV's usual columns.
        for options in (["--modelo", "completo", "--sistemas", "G"], ["--sistemas", "G"], []):
            with self.subTest(options), tempfile.TemporaryDirectory() as folder:
                path = pathlib.Path(folder) / "g.csv"
                result = run([*esbc(), "--resumo", "--csv", path, *options, *HOUR])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotIn("Sistemas:", result.stdout)
                self.assertIn("Deixados de fora na leitura (codigo C1C)", result.stdout)
                self.assertTrue(path.read_text().split("\n")[0].endswith(",gdop,hdop,vdop"))

    def test_some_systems_asked(self):
        result = run([*esbc(), "--modelo", "completo", "--resumo", "--sistemas", "C,E",
                      "--codigo-C", "C7I", *HOUR])
        self.assertEqual(result.returncode, 0, result.stderr)
        systems = system_rows(result.stdout)
        self.assertEqual(sorted(systems), ["C", "E"])
        self.assertEqual(systems["C"][0], "C7I")

    def test_systems_asked_without_any_record_are_refused(self):
        # HERT's file is GPS alone: Galileo asked of it finds nothing to solve with.
        result = run([PEER / GEOP_OBS, PEER / GEOP_NAVS[0], "--modelo", "completo", "--resumo",
                      "--sistemas", "E,C"])
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        self.assertIn("nenhum registro de navegacao de Galileo, BeiDou nos arquivos de navegacao",
                      result.stderr)
        # One of them with records is enough.
        result = run([PEER / GEOP_OBS, *(PEER / n for n in GEOP_NAVS), "--modelo", "completo",
                      "--resumo", "--sistemas", "E,C"])
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_teaching_model_is_gps_alone(self):
        result = run([*esbc(), "--sistemas", "G,E", *HOUR])
        self.assertEqual(result.returncode, 2)
        self.assertIn("o modelo didatico e so GPS: --sistemas G,E pede outros sistemas",
                      result.stderr)
        self.assertEqual(result.stdout, "")


def main():
    global LAB, PEER
    LAB, PEER = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    needed = [PEER / ESBC_OBS, PEER / ESBC_NAV, PEER / GEOP_OBS] + [PEER / n for n in GEOP_NAVS]
    if not all(p.exists() for p in needed):
        print("SKIPPED: the peer data folder (the ESBC day, the GEOP hour) is absent")
        return 77
    suites = [unittest.defaultTestLoader.loadTestsFromTestCase(c)
              for c in (EveryConstellation, OtherRuns)]
    result = unittest.TextTestRunner(verbosity=2).run(unittest.TestSuite(suites))
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
