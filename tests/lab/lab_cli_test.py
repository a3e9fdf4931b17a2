#!/usr/bin/env python3
"""tavorin-lab run as a user runs it: options, outputs, refused input, and the picture.

Usage: lab_cli_test.py LAB PROGRAM PREP EXAMPLES REAL_DATA [--real]

Without --real every case runs on the bundled example data. With --real the cases on the
GEONET 0759 hour run instead, and the script exits 77 (skipped) when those files are absent.
"""
import csv
import gzip
import io
import math
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET
import zlib

LAB = PROGRAM = PREP = None
EXAMPLES = REAL = None

# Station 0759's coordinates from the real data folder's README (GEONET F5).
TRUTH_0759 = ("-3976219.2580", "3382371.4347", "3652511.3468")


def run(args, cwd=None, stdin=None):
    return subprocess.run([str(LAB)] + [str(a) for a in args], cwd=cwd, input=stdin,
                          capture_output=True, text=True, timeout=120)


def truth_of_example():
    values = {}
    for line in (EXAMPLES / "truth.txt").read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[key.strip()] = value.split("#")[0].strip()
    return values["x"], values["y"], values["z"]


def program_results(obs, nav, folder, epochs=30):
    """The interactive program's results file after tavorin-prep, as (x, y, z) strings."""
    subprocess.run([str(PREP), "obs", str(obs), "obs.05o"], cwd=folder, check=True,
                   capture_output=True)
    subprocess.run([str(PREP), "nav", str(nav), "nav.05n"], cwd=folder, check=True,
                   capture_output=True)
    session = f"1 obs.05o {epochs}\n3 nav.05n\n5 1 results.txt\n0\n"
    subprocess.run([str(PROGRAM)], cwd=folder, input=session.encode(), check=True,
                   capture_output=True)
    text = (pathlib.Path(folder) / "results.txt").read_bytes().decode("latin-1")
    rows, current = [], []
    for line in text.split("\r\n"):
        for axis in ("X", "Y", "Z"):
            if line.startswith(axis + " = "):
                current.append(line[4:-2])
        if len(current) == 3:
            rows.append(tuple(current))
            current = []
    return rows


def summary_row(stdout, name):
    for line in stdout.splitlines():
        words = line.split()
        if words and words[0] == name:
            return [float(w) for w in words[1:6]]
    raise AssertionError(f"no summary row {name}")


def png_pixels(path):
    """Width, height and RGB rows of an 8-bit RGB or RGBA PNG (what chromium writes)."""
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
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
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


class Options(unittest.TestCase):
    def test_help_shows_usage_and_examples(self):
        for flag in ("--help", "-h", "--ajuda"):
            r = run([flag])
            self.assertEqual(r.returncode, 0)
            self.assertIn("Uso: tavorin-lab OBS NAV [NAV...] [opcoes]", r.stdout)
            self.assertIn("Exemplos:", r.stdout)
            self.assertIn("--referencia X Y Z", r.stdout)
            r.stdout.encode("ascii")
            self.assertLessEqual(max(len(line) for line in r.stdout.splitlines()), 80)

    def test_usage_errors_exit_2_and_write_nothing(self):
        obs, nav = EXAMPLES / "exem1370.23o", EXAMPLES / "exem1370.23n"
        with tempfile.TemporaryDirectory() as folder:
            target = pathlib.Path(folder) / "a.csv"
            cases = [
                [obs],
                [obs, nav, "--opcao", "1"],
                [obs, nav, "--csv", target, "--referencia", "1", "2"],
                [obs, nav, "--csv", target, "--modelo=outro"],
                [obs, nav, "--csv", obs],  # an output over an input
                [obs, nav, "--csv", target, "--kml", target],  # two outputs of one name
            ]
            for args in cases:
                r = run(args)
                self.assertEqual(r.returncode, 2, args)
                self.assertTrue(r.stderr.startswith("tavorin-lab: "), r.stderr)
                r.stderr.encode("ascii")
                self.assertFalse(target.exists())
            self.assertTrue(obs.exists())


class ExampleRun(unittest.TestCase):
    """The bundled example: 30 epochs at 30 s, nine satellites, a known truth."""

    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.obs, self.nav = EXAMPLES / "exem1370.23o", EXAMPLES / "exem1370.23n"

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_table_summary_and_reference(self):
        r = run([self.obs, self.nav])
        self.assertEqual(r.returncode, 0, r.stderr)
        lines = r.stdout.splitlines()
        epochs = [l for l in lines if l.split() and l.split()[-1] == "ok"]
        self.assertEqual(len(epochs), 30)
        # 2023-05-17 is a Wednesday of GPS week 2262: 13:20 is 3 d 13 h 20 min into it.
        self.assertEqual(epochs[0].split()[:4], ["2262", "307200.000", "2023-05-17", "13:20:00.000"])
        self.assertEqual(epochs[-1].split()[3], "13:34:30.000")
        self.assertIn("Resumo: 30 epocas, modelo didatico", r.stdout)
        self.assertIn("Estados: ok 30, indeterminada 0, sem efemeride 0", r.stdout)
        self.assertIn("Referencia (posicao aproximada do cabecalho): X = 3967096.5302", r.stdout)

        truth = truth_of_example()
        s = run([self.obs, self.nav, "--resumo", "--referencia", *truth])
        self.assertEqual(s.returncode, 0)
        self.assertNotIn("2023-05-17", s.stdout)  # the summary alone
        self.assertIn("Referencia (--referencia): X = 3967097.6319", s.stdout)
        # The README's figures of the model against the truth, worked out by the end-to-end
        # test from the example's physics: 40.6 to 42.8 m, 32.6 to 34.9 m east, 22.8 to
        # 26.5 m up, within 1.1 m north.
        mean, median, p95, largest, rms = summary_row(s.stdout, "3D")
        self.assertTrue(40.6 <= mean <= 42.8, mean)
        self.assertTrue(largest <= 42.85, largest)
        east = summary_row(s.stdout, "Leste")
        self.assertTrue(32.6 <= east[0] <= 34.9 and east[3] <= 34.95, east)
        up = summary_row(s.stdout, "Cima")
        self.assertTrue(22.8 <= up[0] <= 26.5, up)
        self.assertLessEqual(summary_row(s.stdout, "Norte")[3], 1.15)
        # Mean latitude and longitude: the receiver stands at 22 S, 47.9 W, 850 m; the model's
        # 41 m move it by well under 1e-3 degrees and 30 m in height.
        line = [l for l in s.stdout.splitlines() if l.startswith("Posicao media (WGS-84)")][0]
        words = line.split()
        self.assertEqual((words[3], words[5], words[8]), ("latitude", "longitude", "altura"))
        self.assertAlmostEqual(float(words[4]), -22.0, delta=1e-3)
        self.assertAlmostEqual(float(words[6]), -47.9, delta=1e-3)
        self.assertAlmostEqual(float(words[9]), 850.0, delta=30.0)

    def test_csv_rows_match_the_program_results(self):
        target = pathlib.Path(self.folder) / "lab.csv"
        r = run([self.obs, self.nav, f"--csv={target}"])
        self.assertEqual(r.returncode, 0, r.stderr)
        text = target.read_bytes().decode("ascii")
        rows = list(csv.DictReader(io.StringIO(text)))
        self.assertEqual(len(rows), 30)
        self.assertEqual(len(rows[0]), 25)
        self.assertEqual(text.splitlines()[0].count(","), 24)
        # The ISO 8601 GPS time is the date and time columns joined by a T.
        for row in rows:
            self.assertEqual(row["tempo_gps"], row["data"] + "T" + row["hora"])
        self.assertRegex(rows[1]["tempo_gps"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{7}$")
        expected = program_results(self.obs, self.nav, self.folder)
        self.assertEqual([(r["x_m"], r["y_m"], r["z_m"]) for r in rows], expected)
        for row in rows:
            self.assertEqual(row["estado"], "ok")
            self.assertEqual(row["satelites_usados"], "9")
        self.assertFalse(any(p.name.endswith(".parcial") for p in pathlib.Path(self.folder).iterdir()))

    def test_gzip_input_gives_the_same_rows(self):
        folder = pathlib.Path(self.folder)
        for source in (self.obs, self.nav):
            (folder / (source.name + ".gz")).write_bytes(gzip.compress(source.read_bytes()))
        plain, packed = folder / "plain.csv", folder / "packed.csv"
        self.assertEqual(run([self.obs, self.nav, "--csv", plain]).returncode, 0)
        r = run([folder / "exem1370.23o.gz", folder / "exem1370.23n.gz", "--csv", packed])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(packed.read_bytes(), plain.read_bytes())
        self.assertEqual(len(plain.read_text().splitlines()), 31)

    def test_window_interval_and_epoch_limit(self):
        cases = [
            (["--inicio", "2023-05-17T13:25:00"], 20, "13:25:00.000"),
            (["--fim=2023-05-17T13:21:00"], 3, "13:20:00.000"),
            (["--intervalo", "120"], 8, "13:20:00.000"),
            (["--epocas=4"], 4, "13:20:00.000"),
        ]
        for options, count, first in cases:
            r = run([self.obs, self.nav, *options])
            self.assertEqual(r.returncode, 0, r.stderr)
            epochs = [l for l in r.stdout.splitlines() if l.split() and l.split()[-1] == "ok"]
            self.assertEqual(len(epochs), count, options)
            self.assertEqual(epochs[0].split()[3], first, options)

    def test_svg_and_kml_parse_and_the_svg_renders(self):
        svg = pathlib.Path(self.folder) / "lab.svg"
        kml = pathlib.Path(self.folder) / "lab.kml"
        r = run([self.obs, self.nav, "--grafico", svg, "--kml", kml])
        self.assertEqual(r.returncode, 0, r.stderr)
        root = ET.parse(svg).getroot()
        ns = "{http://www.w3.org/2000/svg}"
        self.assertEqual(root.tag, ns + "svg")
        texts = [t.text for t in root.iter(ns + "text")]
        for label in ("Leste (m)", "Norte (m)", "Cima (m)", "satelites", "hora GPS", "referencia"):
            self.assertIn(label, texts)
        self.assertTrue(any(t.startswith("escala:") for t in texts))
        self.assertIn("13:30", texts)  # a time tick
        self.assertEqual(len(list(root.iter(ns + "circle"))), 30)
        self.assertFalse(list(root.iter(ns + "image")))  # self-contained
        k = "{http://www.opengis.net/kml/2.2}"
        document = ET.parse(kml).getroot().find(k + "Document")
        self.assertEqual(document.find(k + "name").text, self.obs.name)
        line = document.find(".//" + k + "LineString")
        self.assertEqual(line.find(k + "altitudeMode").text, "clampToGround")
        coordinates = line.find(k + "coordinates").text.split()
        self.assertEqual(len(coordinates), 30)
        lon, lat, height = map(float, coordinates[0].split(","))
        self.assertAlmostEqual(lat, -22.0, delta=1e-3)
        self.assertAlmostEqual(lon, -47.9, delta=1e-3)
        # One placemark per ok epoch with its UTC time stamp, at the track's points.
        epochs = document.find(k + "Folder").findall(k + "Placemark")
        self.assertEqual(len(epochs), 30)
        for placemark, point in zip(epochs, coordinates):
            self.assertRegex(placemark.find(k + "TimeStamp/" + k + "when").text,
                             r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
            mark = placemark.find(".//" + k + "coordinates").text.split(",")
            for a, b in zip(mark[:2], point.split(",")[:2]):
                self.assertAlmostEqual(float(a), float(b), delta=1e-8)
        names = [p.find(k + "name").text for p in document.findall(k + "Placemark")]
        self.assertIn("Posicao media (30 epocas ok)", names)
        self.assertTrue(any(n.startswith("Referencia") for n in names))

        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        if chromium is None:
            return
        png = pathlib.Path(self.folder) / "lab.png"
        command = [chromium, "--headless", "--disable-gpu", f"--screenshot={png}",
                   "--window-size=960,1290", svg.as_uri()]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        subprocess.run(command, capture_output=True, timeout=120)
        self.assertTrue(png.exists(), "chromium wrote no screenshot")
        width, height, step, rows = png_pixels(png)
        self.assertEqual((width, height), (960, 1290))
        # Each series' colour must show up as drawn pixels: east blue, north green, up red.
        def count(colour, top, bottom):
            wanted = bytes.fromhex(colour)
            return sum(sum(abs(p - q) for p, q in zip(row[x * step:x * step + 3], wanted)) < 60
                       for row in rows[top:bottom] for x in range(width))
        self.assertGreater(count("1f77b4", 60, 190), 100)   # east panel
        self.assertGreater(count("2ca02c", 210, 340), 100)  # north panel
        self.assertGreater(count("d62728", 360, 490), 100)  # up panel


class RefusedInput(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp())
        self.nav = EXAMPLES / "exem1370.23n"

    def tearDown(self):
        shutil.rmtree(self.folder)

    def test_a_malformed_epoch_is_left_out_with_its_line(self):
        lines = (EXAMPLES / "exem1370.23o").read_text().splitlines(keepends=True)
        epoch_lines = [i for i, l in enumerate(lines) if l.startswith(" 23  5 17 13")]
        broken = list(lines)
        broken[epoch_lines[12]] = broken[epoch_lines[12]].replace(" 23  5 17 13", " 23 15 17 13")
        obs = self.folder / "broken.23o"
        obs.write_text("".join(broken))
        target = self.folder / "a.csv"
        r = run([obs, self.nav, "--csv", target])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"aviso na linha {epoch_lines[12] + 1} de", r.stderr)
        self.assertIn("epoca deixada de fora: data ou hora impossivel", r.stderr)
        r.stderr.encode("ascii")
        self.assertIn("Resumo: 29 epocas", r.stdout)
        self.assertIn("1 epocas com linhas ilegiveis", r.stdout)
        self.assertEqual(len(target.read_text().splitlines()), 30)

    def test_a_malformed_header_writes_nothing_and_keeps_existing_files(self):
        lines = (EXAMPLES / "exem1370.23o").read_text().splitlines(keepends=True)
        types = next(i for i, l in enumerate(lines) if "# / TYPES OF OBSERV" in l)
        broken = list(lines)
        broken[types] = "     X" + broken[types][6:]
        obs = self.folder / "broken.23o"
        obs.write_text("".join(broken))
        old = self.folder / "old.csv"
        old.write_text("kept\n")
        fresh = self.folder / "new.svg"
        r = run([obs, self.nav, "--csv", old, "--grafico", fresh, "--kml", self.folder / "a.kml"])
        self.assertEqual(r.returncode, 1)
        self.assertIn(f"erro na linha {types + 1} de", r.stderr)
        self.assertIn("nada foi gravado", r.stderr)
        r.stderr.encode("ascii")
        self.assertEqual(old.read_text(), "kept\n")
        self.assertEqual(sorted(p.name for p in self.folder.iterdir()), ["broken.23o", "old.csv"])

    def test_the_labs_own_messages(self):
        obs = EXAMPLES / "exem1370.23o"
        # The navigation file first: the lab's hint, not tavorin-prep's subcommand.
        r = run([self.nav, self.nav])
        self.assertEqual(r.returncode, 1)
        self.assertNotIn("subcomando", r.stderr)
        self.assertIn("os de navegacao vem depois do de observacao", r.stderr)
        # A picture named .png is written as SVG, and said so.
        picture = self.folder / "x.png"
        r = run([obs, self.nav, "--grafico", picture, "--resumo"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("--grafico grava SVG", r.stderr)
        self.assertTrue(picture.read_text().startswith("<?xml"))
        # Every satellite below a 89-degree mask: the epochs say so.
        r = run([obs, self.nav, "--modelo", "completo", "--mascara", "89"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("indeterminada (abaixo da mascara)", r.stdout)

    def test_a_time_system_one_column_off_is_named_by_its_columns(self):
        lines = (EXAMPLES / "exem1370.23o").read_text().splitlines(keepends=True)
        first = next(i for i, l in enumerate(lines) if "TIME OF FIRST OBS" in l)
        for shift, columns in ((-1, "48-50"), (1, "50-52")):
            with self.subTest(columns):
                line = lines[first].rstrip("\n").ljust(80)
                field = list(line[:60].ljust(60))
                field[48:51] = list("   ")
                at = 48 + shift
                field[at:at + 3] = list("GPS")
                broken = list(lines)
                broken[first] = "".join(field) + "TIME OF FIRST OBS\n"
                obs = self.folder / "shifted.23o"
                obs.write_text("".join(broken))
                r = run([obs, self.nav])
                self.assertEqual(r.returncode, 1)
                self.assertIn(f"erro na linha {first + 1} de", r.stderr)
                self.assertIn(f"escala de tempo GPS nas colunas {columns}", r.stderr)

    def test_a_file_cut_inside_its_last_epoch_warns_and_goes_on(self):
        lines = (EXAMPLES / "exem1370.23o").read_text().splitlines(keepends=True)
        last = max(i for i, l in enumerate(lines) if l.startswith(" 23  5 17 13"))
        cut = self.folder / "cut.23o"
        cut.write_text("".join(lines[:last + 4]) + lines[last + 4][:30])
        target = self.folder / "a.csv"
        r = run([cut, self.nav, "--csv", target])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(f"termina dentro da epoca da linha {last + 1}, que fica de fora", r.stderr)
        self.assertIn("Resumo: 29 epocas", r.stdout)
        self.assertEqual(len(target.read_text().splitlines()), 30)

    def test_missing_files_and_a_navigation_file_without_records(self):
        obs = EXAMPLES / "exem1370.23o"
        header = self.folder / "header.23n"
        text = self.nav.read_text()
        header.write_text(text[:text.index("END OF HEADER") + 14])
        for args in ([self.folder / "none.23o", self.nav], [obs, self.folder / "none.23n"],
                     [obs, header]):
            r = run([*args, "--csv", self.folder / "a.csv"])
            self.assertEqual(r.returncode, 1, args)
            self.assertTrue(r.stderr.startswith("tavorin-lab: "))
            self.assertFalse((self.folder / "a.csv").exists())

    def test_records_of_another_day_give_a_status_not_a_position(self):
        # Every record moved one day on (the day field, columns 9-11): none within 2 h.
        out = []
        for line in self.nav.read_text().splitlines(keepends=True):
            if line[:2].strip().isdigit() and line[3:5] == "23" and line[6:8].strip() == "5":
                line = line[:9] + "18" + line[11:]
            out.append(line)
        moved = self.folder / "moved.23n"
        moved.write_text("".join(out))
        target = self.folder / "a.csv"
        r = run([EXAMPLES / "exem1370.23o", moved, "--csv", target])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("Estados: ok 0, indeterminada 0, sem efemeride 30", r.stdout)
        self.assertIn("Nenhuma epoca ok", r.stdout)
        rows = list(csv.DictReader(io.StringIO(target.read_text())))
        self.assertEqual(len(rows), 30)
        for row in rows:
            self.assertEqual(row["estado"], "sem efemeride")
            self.assertEqual(row["satelites_usados"], "0")
            self.assertEqual((row["x_m"], row["leste_m"], row["relogio_s"]), ("", "", ""))

    def test_devices_are_written_in_place(self):
        r = run([EXAMPLES / "exem1370.23o", self.nav, "--resumo", "--csv", "/dev/stdout"])
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertTrue(r.stdout.startswith("semana,segundos_semana,"))
        self.assertEqual(r.stdout.count("\n2262,"), 30)
        self.assertTrue(pathlib.Path("/dev/stdout").exists())


class RealStation(unittest.TestCase):
    """The GEONET 0759 hour, raw as the network publishes it."""

    def test_whole_hour_and_the_program_results(self):
        obs, nav = REAL / "07590920.05o", REAL / "07590920.05n"
        with tempfile.TemporaryDirectory() as folder:
            target = pathlib.Path(folder) / "lab.csv"
            r = run([obs, nav, "--referencia", *TRUTH_0759, "--csv", target])
            self.assertEqual(r.returncode, 0, r.stderr)
            rows = list(csv.DictReader(io.StringIO(target.read_text())))
            self.assertEqual(len(rows), 120)
            self.assertTrue(all(row["estado"] == "ok" for row in rows))
            self.assertIn("Estados: ok 120,", r.stdout)
            # The data folder's README: three flag-4 events (RINEX FILE SPLICE) in the hour.
            self.assertIn("Deixados de fora na leitura (codigo C1): 3 eventos", r.stdout)
            expected = program_results(obs, nav, folder)
            self.assertEqual([(r["x_m"], r["y_m"], r["z_m"]) for r in rows[:30]], expected)
            # The model leaves out the Earth's rotation during travel (about 30 m east here),
            # the troposphere, the ionosphere and relativity (mostly up): the README's ~40 m.
            mean = summary_row(r.stdout, "3D")[0]
            self.assertTrue(35.0 < mean < 45.0, mean)
            self.assertTrue(25.0 < summary_row(r.stdout, "Leste")[0] < 35.0)

    def test_navigation_split_into_files_gives_the_same_run(self):
        """The hour's navigation file cut in two at a record, the halves given one after the
        other, and a file of another day besides: the same records in the same order, so
        the same bytes; the halves in the other order only reorder ties of equal records."""
        obs, nav = REAL / "07590920.05o", REAL / "07590920.05n"
        lines = nav.read_text().splitlines(keepends=True)
        end = next(k for k, line in enumerate(lines) if "END OF HEADER" in line) + 1
        records = (len(lines) - end) // 8
        cut = end + 8 * (records // 2)
        with tempfile.TemporaryDirectory() as folder:
            first, second = pathlib.Path(folder) / "a.05n", pathlib.Path(folder) / "b.05n"
            first.write_text("".join(lines[:cut]))
            second.write_text("".join(lines[:end] + lines[cut:]))
            other = [REAL / "brdc1820.10n"] if (REAL / "brdc1820.10n").exists() else []
            for model in ("didatico", "completo"):
                with self.subTest(model=model):
                    whole = run([obs, nav, "--modelo", model, "--referencia", *TRUTH_0759])
                    split = run([obs, first, second, *other, "--modelo", model,
                                 "--referencia", *TRUTH_0759])
                    self.assertEqual(whole.returncode, 0, whole.stderr)
                    self.assertEqual(split.returncode, 0, split.stderr)
                    self.assertEqual(split.stdout, whole.stdout)
                    self.assertIn("Estados: ok 120,", split.stdout)
            # A file given twice holds every record twice: the choice is the same record.
            twice = run([obs, nav, nav, "--modelo", "completo", "--resumo"])
            once = run([obs, nav, "--modelo", "completo", "--resumo"])
            self.assertEqual(twice.stdout, once.stdout)
            # A refused file among them names itself and nothing is written.
            bad = pathlib.Path(folder) / "bad.05n"
            bad.write_text("".join(lines[:end]))
            refused = run([obs, nav, bad, "--modelo", "completo"])
            self.assertEqual(refused.returncode, 1)
            self.assertIn("bad.05n: nenhum registro GPS no arquivo", refused.stderr)
            self.assertEqual(refused.stdout, "")


if __name__ == "__main__":
    real = "--real" in sys.argv
    args = [a for a in sys.argv[1:] if a != "--real"]
    LAB, PROGRAM, PREP, EXAMPLES, REAL = (pathlib.Path(a).resolve() for a in args[:5])
    if real:
        if not (REAL / "07590920.05o").exists() or not (REAL / "07590920.05n").exists():
            print("arquivos reais ausentes")
            sys.exit(77)
        suite = unittest.defaultTestLoader.loadTestsFromTestCase(RealStation)
    else:
        loader = unittest.defaultTestLoader
        suite = unittest.TestSuite(loader.loadTestsFromTestCase(c)
                                   for c in (Options, ExampleRun, RefusedInput))
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    sys.exit(0 if result.wasSuccessful() else 1)
