#!/usr/bin/env python3
"""tavorin-lab's report (--relatorio) and summary table (--tabela).

Usage: report_test.py LAB EXAMPLES REAL_DATA [--browser]

Without --browser: the page of the example data parsed by Python's html.parser (every
panel, no external reference, well-formed inline SVG, the options on it), and a dozen
station-days run through xargs -P 4 into one table. With --browser: headless chromium
renders the pages of the 0759 hour and the USNO day (and of the ESBC day's first hour on every
constellation, when the peer files are beside the real ones) and each panel's region is
checked for its series' colours; exits 77 (skipped) without chromium or the real files.
"""
import csv
import html.parser
import io
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

LAB = EXAMPLES = REAL = None
TRUTH_0759 = ("-3976219.2580", "3382371.4347", "3652511.3468")
PANELS = ["resumo", "enu", "dispersao", "satelites", "dop", "ceu", "residuos"]
VOID = {"meta", "br", "hr", "img", "input", "link", "col", "area", "base", "wbr"}


def run(args, cwd=None):
    return subprocess.run([str(LAB)] + [str(a) for a in args], cwd=cwd, capture_output=True,
                          text=True, timeout=300)


class Page(html.parser.HTMLParser):
    """The page's structure: sections by id, headings, every attribute, and tags balanced."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.stack, self.errors, self.sections, self.attributes = [], [], [], []
        self.text, self.charset, self.svgs = [], None, 0

    def handle_starttag(self, tag, attrs):
        self.attributes.extend(attrs)
        if tag == "meta":
            self.charset = dict(attrs).get("charset", self.charset)
        if tag == "section":
            self.sections.append(dict(attrs).get("id"))
        if tag == "svg":
            self.svgs += 1
        if tag not in VOID:
            self.stack.append(tag)

    def handle_startendtag(self, tag, attrs):
        self.attributes.extend(attrs)

    def handle_endtag(self, tag):
        if not self.stack or self.stack[-1] != tag:
            self.errors.append(f"</{tag}> closes {self.stack[-1:] or 'nothing'}")
            return
        self.stack.pop()

    def handle_data(self, data):
        self.text.append(data)


def parse(path):
    page = Page()
    source = pathlib.Path(path).read_text(encoding="utf-8")
    page.feed(source)
    page.close()
    return page, source


class Report(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.obs, self.nav = EXAMPLES / "exem1370.23o", EXAMPLES / "exem1370.23n"

    def tearDown(self):
        shutil.rmtree(self.folder)

    def page(self, *options, obs=None):
        out = self.folder / "r.html"
        r = run([obs or self.obs, self.nav, "--resumo", "--relatorio", out, *options])
        self.assertEqual(r.returncode, 0, r.stderr)
        return (*parse(out), r.stdout)

    def test_every_panel_self_contained_and_well_formed(self):
        page, source, _ = self.page("--modelo", "completo", "--orcamento", "--detalhe", "3")
        self.assertEqual(page.errors, [])
        self.assertEqual(page.stack, [])
        self.assertEqual(page.charset.lower(), "utf-8")
        self.assertEqual(page.sections, PANELS + ["orcamento", "detalhe"])
        for banned in ("http", "src=", "url(", "<script", "<link", "@import"):
            self.assertNotIn(banned, source.lower(), banned)
        for name, value in page.attributes:
            self.assertNotIn(name, ("src", "href", "xlink:href"), value)
        svgs = re.findall(r"<svg\b.*?</svg>", source, re.S)
        self.assertEqual(len(svgs), page.svgs)
        self.assertEqual(len(svgs), 7)  # every panel but the summary and the detail
        for svg in svgs:
            root = ET.fromstring(svg)  # raises on anything not well-formed
            self.assertEqual(root.tag, "svg")
            self.assertTrue(root.get("viewBox"))
        source.encode("ascii")
        text = " ".join(page.text)
        for label in ("exem1370.23o", "exem1370.23n", "Periodo (hora GPS)", "2023-05-17 13:20:00",
                      "--modelo completo --orcamento --detalhe 3", "Leste (m)", "PDOP", "VDOP",
                      "completo sem sagnac", "Epoca 3, ultima iteracao"):
            self.assertIn(label, text)

    def test_the_summary_on_the_page_is_the_run_s(self):
        page, _, stdout = self.page()
        text = " ".join(page.text)
        # The text summary's 3-D row (mean, median, p95, max, RMS) appears whole on the page.
        row = next(l for l in stdout.splitlines() if l.split()[:1] == ["3D"]).split()[1:]
        cells = re.findall(r"[-\d.]+", text[text.index("3D") + 2:])[:5]
        self.assertEqual(cells, row)
        self.assertIn("ok 30", stdout.replace(",", ""))
        # The mean position in degrees, as the text summary gives it.
        latitude = re.search(r"latitude (-?[\d.]+)", stdout).group(1)
        self.assertIn(f"latitude {latitude},", text)
        self.assertEqual(page.sections, PANELS)  # no budget, no detail unless asked

    def test_two_runs_with_different_options_differ_visibly(self):
        _, plain, _ = self.page("--modelo", "completo")
        _, masked, _ = self.page("--modelo", "completo", "--mascara", "20", "--escala-comum")
        self.assertIn("--mascara 20 --escala-comum", masked)
        self.assertIn("mascara de 20.0 graus", masked)
        self.assertIn("sem mascara de elevacao", plain)
        self.assertNotIn("stroke-dasharray=\"6 4\"", plain)  # the mask circle
        self.assertIn("stroke-dasharray=\"6 4\"", masked)
        # One scale: the three time panels carry the same value ticks.
        enu = re.search(r'<section id="enu">.*?</svg>', masked, re.S).group(0)
        ticks = [re.findall(r'text-anchor="end">([-\d.]+)<', panel)
                 for panel in enu.split('<rect x="90.0"')[1:]]
        self.assertEqual(len(ticks), 3)
        self.assertEqual(ticks[0], ticks[1])
        self.assertEqual(ticks[1], ticks[2])

    def test_epochs_without_a_solution_are_gaps_and_marks(self):
        # Above 36 degrees the example's epochs keep 4 satellites only at times.
        out = self.folder / "r.html"
        # No PDOP limit: the four-satellite epochs' PDOP of 20 would reject them all.
        r = run([self.obs, self.nav, "--modelo", "completo", "--mascara", "36", "--pdop-max", "0",
                 "--relatorio", out])
        self.assertEqual(r.returncode, 0, r.stderr)
        statuses = [l.split()[-1] for l in r.stdout.splitlines()
                    if l[:6].strip().isdigit() and len(l.split()) > 10]
        self.assertEqual(len(statuses), 30)
        failed = sum(s != "ok" for s in statuses)
        self.assertGreater(failed, 0)
        self.assertGreater(30 - failed, 0)
        runs = sum(1 for k, s in enumerate(statuses) if s == "ok" and (k == 0 or statuses[k - 1] != "ok"))
        enu = re.search(r'<section id="enu">.*?</section>', out.read_text(), re.S).group(0)
        self.assertEqual(enu.count('height="8" fill="#7f7f7f"'), 3 * failed)  # a mark a panel
        series = re.findall(r'<g fill="none" stroke="#1f77b4".*?</g>', enu, re.S)
        self.assertEqual(series[0].count("<polyline"), runs)  # broken at each gap
        self.assertIn(f"indeterminada {failed}", enu)

    def test_names_are_escaped(self):
        hostile = self.folder / 'a<b&"c>.23o'
        shutil.copy(self.obs, hostile)
        page, source, _ = self.page(obs=hostile)
        self.assertEqual(page.errors, [])
        self.assertIn("a&lt;b&amp;&quot;c&gt;.23o", source)
        self.assertIn('a<b&"c>.23o', " ".join(page.text))

    def test_refused_runs_write_no_page_and_no_row(self):
        page, table = self.folder / "r.html", self.folder / "t.csv"
        r = run([self.obs, self.nav, "--relatorio", page, "--csv", page])
        self.assertEqual(r.returncode, 2)
        r = run([self.obs, self.nav, "--tabela", self.obs])
        self.assertEqual(r.returncode, 2)
        self.assertIn("arquivos de entrada", r.stderr)
        r = run([self.obs, self.nav, "--relatorio", page, "--tabela", table, "--inicio",
                 "2030-01-01T00:00:00"])
        self.assertEqual(r.returncode, 1)
        self.assertFalse(page.exists())
        self.assertFalse(table.exists())
        r = run([self.obs, self.nav, "--resumo", "--tabela", self.folder / "no" / "t.csv"])
        self.assertEqual(r.returncode, 1)
        self.assertIn("nao foi possivel abrir", r.stderr)
        r.stderr.encode("ascii")


class Table(unittest.TestCase):
    """A dozen station-days of the example, each its own station and length, gathered by
    xargs -P 4 into one table."""

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.nav = EXAMPLES / "exem1370.23n"
        lines = (EXAMPLES / "exem1370.23o").read_text().splitlines(keepends=True)
        self.days = []
        for k in range(12):
            station = f"ST{k + 1:02d}"
            text = "".join(
                f"{station:<60}MARKER NAME\n" if l[60:].startswith("MARKER NAME") else l
                for l in lines)
            path = self.folder / f"{station.lower()}1370.23o"
            path.write_text(text)
            self.days.append((path, station, 5 + 2 * k))

    def tearDown(self):
        shutil.rmtree(self.folder)

    def gather(self, table):
        jobs = "".join(f"{path} {epochs}\n" for path, _, epochs in self.days)
        script = 'exec "$LAB" "$0" "$NAV" --epocas "$1" --resumo --tabela "$TABLE" >/dev/null'
        env = dict(os.environ, LAB=str(LAB), NAV=str(self.nav), TABLE=str(table))
        r = subprocess.run(["xargs", "-P", "4", "-n", "2", "sh", "-c", script], input=jobs,
                           env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stderr, "")

    def test_a_dozen_runs_one_whole_row_each_and_the_header_once(self):
        table = self.folder / "tabela.csv"
        self.gather(table)
        self.gather(table)  # a second batch appends to the same file
        text = table.read_text()
        self.assertTrue(text.endswith("\n"))
        lines = text.splitlines()
        self.assertEqual(len(lines), 25)
        self.assertTrue(lines[0].startswith("observacao,navegacao,estacao,data,"))
        self.assertEqual(sum(l.startswith("observacao,") for l in lines), 1)
        rows = list(csv.DictReader(io.StringIO(text)))
        header = lines[0].split(",")
        self.assertEqual(len(rows), 24)
        # The median 3-D error of a run of n epochs, from that run's own summary.
        expected = {}
        for path, station, epochs in self.days:
            r = run([path, self.nav, "--epocas", epochs, "--resumo"])
            spatial = next(l for l in r.stdout.splitlines() if l.split()[:1] == ["3D"]).split()
            expected[station] = (path.name, epochs, f"{float(spatial[2]):.3f}")
        seen = {}
        for row in rows:
            self.assertEqual(len(row), len(header))
            self.assertNotIn(None, row.values())  # no field beyond the header's
            station = row["estacao"]
            name, epochs, median = expected[station]
            self.assertEqual(row["observacao"], name)
            self.assertEqual(row["navegacao"], "exem1370.23n")
            self.assertEqual(row["data"], "2023-05-17")
            self.assertEqual(row["inicio"], "13:20:00")
            self.assertEqual(int(row["epocas"]), epochs)
            self.assertEqual(int(row["ok"]), epochs)
            self.assertEqual(row["mediana_3d_m"][:-1], median[:-1])
            self.assertEqual(row["opcoes"], f"--epocas {epochs} --modelo didatico")
            seen[station] = seen.get(station, 0) + 1
        self.assertEqual(seen, {station: 2 for _, station, _ in self.days})

    def test_standard_output_takes_the_row_after_the_summary(self):
        path, station, _ = self.days[0]
        out = self.folder / "saida.txt"
        with open(out, "w") as stdout:
            r = subprocess.run([str(LAB), path, self.nav, "--resumo", "--tabela", "/dev/stdout"],
                               stdout=stdout, stderr=subprocess.PIPE, text=True, timeout=120)
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = out.read_text().splitlines()
        self.assertTrue(lines[0].startswith("Resumo: 30 epocas"))
        self.assertTrue(lines[-1].startswith(f"{path.name},exem1370.23n,{station},"))
        self.assertTrue(lines[-2].startswith("Posicao media (WGS-84)"))

    def test_an_empty_file_gets_the_header(self):
        table = self.folder / "vazia.csv"
        table.write_text("")
        path, station, _ = self.days[0]
        r = run([path, self.nav, "--resumo", "--tabela", table])
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = table.read_text().splitlines()
        self.assertEqual(len(lines), 2)
        self.assertTrue(lines[0].startswith("observacao,"))


def png_pixels(path):
    """Width, height, bytes a pixel and rows of an 8-bit RGB or RGBA PNG (chromium's)."""
    data = pathlib.Path(path).read_bytes()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat = 8, b""
    while at < len(data):
        size, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + size]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        at += 12 + size
    assert depth == 8 and colour in (2, 6)
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - step] if x >= step else 0
            b = previous[x]
            c = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, step, rows


def screenshot(chromium, page, png, height):
    profile = tempfile.mkdtemp()
    try:
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", f"--user-data-dir={profile}", "--hide-scrollbars",
                   f"--window-size=1200,{height}", f"--screenshot={png}", page.as_uri()]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")  # chromium refuses root otherwise
        subprocess.run(command, capture_output=True, timeout=180)
    finally:
        shutil.rmtree(profile, ignore_errors=True)


class Browser(unittest.TestCase):
    """Each panel's region, from its heading's bar to the next, holds its series' colours."""
    HEADING = bytes.fromhex("2b4c7e")

    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.chromium = shutil.which("chromium") or shutil.which("chromium-browser")

    def tearDown(self):
        shutil.rmtree(self.folder)

    def regions(self, rows, step, width):
        """The rows where each heading's bar starts, from the bar's colour at the left."""
        def bar(row):
            return any(row[x * step:x * step + 3] == self.HEADING for x in range(0, 80))
        starts, inside = [], False
        for y, row in enumerate(rows):
            on = bar(row)
            if on and not inside:
                starts.append(y)
            inside = on
        return starts

    def check(self, obs, nav, extra, expected, data=None):
        data = data or REAL
        page, png = self.folder / f"{obs}.html", self.folder / f"{obs}.png"
        r = run([data / obs, data / nav, "--modelo", "completo", "--orcamento", "--resumo",
                 "--relatorio", page, *extra])
        self.assertEqual(r.returncode, 0, r.stderr)
        screenshot(self.chromium, page, png, 5200)
        self.assertTrue(png.exists(), "chromium wrote no screenshot")
        width, height, step, rows = png_pixels(png)
        self.assertEqual(width, 1200)
        starts = self.regions(rows, step, width)
        sections = ["resumo", "enu", "dispersao", "satelites", "dop", "ceu", "residuos",
                    "orcamento"]
        self.assertEqual(len(starts), len(sections), starts)
        starts.append(height)

        def count(colour, top, bottom):
            wanted = bytes.fromhex(colour.lstrip("#"))
            return sum(sum(abs(p - q) for p, q in zip(row[x * step:x * step + 3], wanted)) < 60
                       for row in rows[top:bottom] for x in range(0, width, 2))

        for k, name in enumerate(sections):
            for colour, least in expected.get(name, []):
                with self.subTest(obs=obs, panel=name, colour=colour):
                    self.assertGreater(count(colour, starts[k], starts[k + 1]), least)
        # The region of the scatter holds no east-north-up series' green or red (its own
        # circles are orange and red; green belongs to the north panel only).
        self.assertLess(count("#2ca02c", starts[2], starts[3]), 20)

    def test_0759_and_usno_panels_hold_their_colours(self):
        if self.chromium is None or not (REAL / "usno0200.05o").exists():
            self.skipTest("chromium or the real files are absent")
        common = {
            "enu": [("#1f77b4", 300), ("#2ca02c", 300), ("#d62728", 300)],
            # The points are drawn at 60% opacity on white.
            "dispersao": [("#79add2", 300), ("#ff7f0e", 200), ("#d62728", 200)],
            "satelites": [("#1f77b4", 5000)],  # GPS, stacked
            "dop": [("#9467bd", 200), ("#17becf", 200), ("#8c564b", 200)],
            "ceu": [("#1f77b4", 500)],  # GPS tracks
            "residuos": [("#1f77b4", 50), ("#d62728", 50), ("#2ca02c", 50), ("#ff7f0e", 50)],
            "orcamento": [("#1f77b4", 1000), ("#ff7f0e", 1000)],
        }
        self.check("07590920.05o", "07590920.05n", ["--referencia", *TRUTH_0759], common)
        usno = dict(common)
        usno["ceu"] = [("#1f77b4", 500), ("#d62728", 200)]  # and the mask's circle
        self.check("usno0200.05o", "brdc0200.05n", ["--mascara", "10", "--raim"], usno)

    def test_esbc_panels_hold_every_system_s_colour(self):
        # The ESBC day's first hour on GPS, GLONASS, Galileo and BeiDou: each system's colour
        # in the stacked satellites, the sky and the residuals; the constellations' bars in
        # the budget.
        peer = REAL.parent / "peer" / "files"
        obs = "ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz"
        nav = "ESBC00DNK_R_20201770000_01D_MN.rnx.gz"
        if self.chromium is None or not (peer / obs).exists() or not (peer / nav).exists():
            self.skipTest("chromium or the peer files are absent")
        # A legend's swatch is 90 of the pixels counted: the tracks and lines are far more.
        systems = ["#1f77b4", "#d62728", "#2ca02c", "#ff7f0e"]
        expected = {
            "satelites": [(colour, 5000) for colour in systems],
            "ceu": [(colour, 400) for colour in systems],
            "residuos": [(colour, 200) for colour in systems],
            "orcamento": [("#1f77b4", 1000), ("#ff7f0e", 1000), ("#17becf", 500)],
        }
        self.check(obs, nav, ["--fim", "2020-06-25T00:59:30"], expected, peer)


def main():
    global LAB, EXAMPLES, REAL
    args = sys.argv[1:]
    browser = "--browser" in args
    args = [a for a in args if a != "--browser"]
    LAB, EXAMPLES, REAL = (pathlib.Path(a) for a in args[:3])
    if browser:
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            print("SKIPPED: chromium is not installed")
            return 77
        if not all((REAL / f).exists() for f in ("07590920.05o", "07590920.05n", "usno0200.05o",
                                                 "brdc0200.05n")):
            print("SKIPPED: the real data folder is absent")
            return 77
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(Browser)
    else:
        suite = unittest.TestSuite([unittest.defaultTestLoader.loadTestsFromTestCase(c)
                                    for c in (Report, Table)])
    ok = unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful()
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
