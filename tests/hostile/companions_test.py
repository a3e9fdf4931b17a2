#!/usr/bin/env python3
"""Hostile input and output through tavorin-prep and tavorin-lab: a message, a non-zero
status, and no output file, not even a partial one. Each is skipped when not given.

    companions_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import bz2
import gzip
import io
import os
import subprocess
import sys
import unittest
import zipfile
import zlib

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


CRINEX_FIXTURE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "fixtures",
                              "archives", "exem1371.23d")


def layered(name, payload):
    """A maker writing name with the bytes payload(good file's bytes) gives."""
    def make(folder, good):
        with open(os.path.join(folder, good(folder)), "rb") as source:
            data_bytes = payload(source.read())
        path = os.path.join(folder, name)
        with open(path, "wb") as out:
            out.write(data_bytes)
        return path
    return make


def zipped(members, method=zipfile.ZIP_DEFLATED):
    """A zip of (name, bytes, unix mode) members, in memory."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", method) as archive:
        for name, content, mode in members:
            info = zipfile.ZipInfo(name, (2005, 4, 6, 12, 0, 0))
            info.create_system = 3
            info.external_attr = mode << 16
            info.compress_type = method
            archive.writestr(info, content)
    return buffer.getvalue()


def encrypted(zip_bytes):
    """The zip with the encryption flag set in its local and central headers (no real cipher:
    the flag is what a reader must refuse on)."""
    data_bytes = bytearray(zip_bytes)
    for signature, flag_offset in ((b"PK\x03\x04", 6), (b"PK\x01\x02", 8)):
        start = 0
        while (start := data_bytes.find(signature, start)) >= 0:
            data_bytes[start + flag_offset] |= 1
            start += 4
    return bytes(data_bytes)


def cut(data_bytes):
    return data_bytes[: len(data_bytes) // 2]


def damaged(data_bytes):
    middle = len(data_bytes) // 2
    return data_bytes[:middle] + bytes(b ^ 0x55 for b in data_bytes[middle:middle + 8]) + \
        data_bytes[middle + 8:]


def bomb(data_bytes):
    """A navigation file whose last record repeats for 80 MiB, gzip-compressed as a stream:
    a reader takes every record, so only the decompression's own limit stops it."""
    header, _, records = data_bytes.partition(b"END OF HEADER\n")
    lines = records.split(b"\n")
    record = b"\n".join(lines[-9:-1]) + b"\n"
    packer = zlib.compressobj(9, zlib.DEFLATED, 16 + zlib.MAX_WBITS)
    block = record * 256
    parts = [packer.compress(header + b"END OF HEADER\n" + records)]
    for _ in range((80 << 20) // len(block)):
        parts.append(packer.compress(block))
    parts.append(packer.flush())
    return b"".join(parts)


def broken_chain(_good):
    """The Hatanaka fixture with its second satellite's initialisation ("3&") removed."""
    with open(CRINEX_FIXTURE, "rb") as source:
        lines = source.read().split(b"\n")
    lines[20] = lines[20][2:]
    return b"\n".join(lines)


class LayerHostileFiles(ProgramTestCase):
    """Both programs on broken compression, archive and Hatanaka layers: a message naming
    the file (and the compressed line for Hatanaka), status 1, nothing written."""

    FILE_MODE, FOLDER_MODE, LINK_MODE = 0o100644, 0o040755, 0o120777
    CASES = [
        ("gzip cut", layered("d.gz", lambda b: cut(gzip.compress(b))), r"gzip truncado"),
        ("gzip damaged", layered("d.gz", lambda b: damaged(gzip.compress(b))),
         r"gzip corrompido"),
        ("bzip2 cut", layered("d.bz2", lambda b: cut(bz2.compress(b))), r"bzip2 truncado"),
        ("bzip2 damaged", layered("d.bz2", lambda b: damaged(bz2.compress(b))),
         r"bzip2 corrompido"),
        (".Z of garbage", layered("d.Z", lambda b: b"\x1f\x9d\x90" + bytes(range(256)) * 8),
         r"\S"),
        ("zip damaged", layered("d.zip", lambda b: damaged(zipped([("d", b, 0o100644)]))),
         r"zip"),
        ("zip cut", layered("d.zip", lambda b: cut(zipped([("d", b, 0o100644)]))), r"zip"),
        ("zip encrypted", layered("d.zip", lambda b: encrypted(zipped([("d", b, 0o100644)]))),
         r"membro d do zip e cifrado"),
        ("zip with a folder",
         layered("d.zip", lambda b: zipped([("dia/", b"", 0o040755), ("dia/d", b, 0o100644)])),
         r"o zip tem uma pasta \(dia/\)"),
        ("zip with a link", layered("d.zip", lambda b: zipped([("d", b"/etc/passwd", 0o120777)])),
         r"o zip tem um link \(d\)"),
        ("zip without the file asked for", layered("d.zip", lambda b: zipped(
            [("leia.txt", b"notas\n", 0o100644)])),
         r"o zip nao tem arquivo de .*leia\.txt|nao e um arquivo RINEX"),
        ("Hatanaka chain broken", layered("d.crx", broken_chain),
         r"Hatanaka \(CRINEX\), linha 21 do texto compactado"),
    ]

    # Only a reader that goes on to the end meets a bomb (obs stops at its epoch limit).
    BOMB = ("gzip bomb", layered("d.gz", bomb), r"bomba de descompressao")

    def test_prep(self):
        if harness.PREP is None:
            self.skipTest("tavorin-prep not given")
        for subcommand, good in (("obs", good_observations), ("nav", good_navigation),
                                 ("rinex", good_observations), ("rinex", good_navigation)):
            cases = self.CASES + ([self.BOMB] if good == good_navigation else [])
            for label, make, message in cases:
                with self.subTest(subcommand=subcommand, case=label):
                    folder = self.subfolder()
                    source = make(folder, good)
                    result = subprocess.run([harness.PREP, subcommand, source, "out"],
                                            cwd=folder, capture_output=True, timeout=120)
                    self.assertRefused(result, folder, ["out"], message, source)

    def test_lab(self):
        if harness.LAB is None:
            self.skipTest("tavorin-lab not given")
        for role in ("obs", "nav"):
            for label, make, message in self.CASES + ([self.BOMB] if role == "nav" else []):
                with self.subTest(role=role, case=label):
                    folder = self.subfolder()
                    obs, nav = good_observations(folder), good_navigation(folder)
                    if role == "obs":
                        obs = make(folder, good_observations)
                    else:
                        nav = make(folder, good_navigation)
                    env, start = capped_memory(harness.LAB)
                    result = subprocess.run([harness.LAB, obs, nav, "--csv", "out"], cwd=folder,
                                            capture_output=True, timeout=120, env=env,
                                            preexec_fn=start)
                    self.assertRefused(result, folder, ["out"], message,
                                       obs if role == "obs" else nav)

    def assertRefused(self, result, folder, outputs, message, source):
        err = result.stderr.decode("latin-1")
        self.assertNotIn("Sanitizer", err)
        self.assertEqual(result.returncode, 1, err)
        self.assertRegex(err, message)
        self.assertIn(os.path.basename(source), err)
        err.encode("ascii")
        left = os.listdir(folder)
        self.assertEqual([n for n in left if "parcial" in n or n in outputs], [])


if __name__ == "__main__":
    harness.take_programs(sys.argv)
    unittest.main(verbosity=2)
