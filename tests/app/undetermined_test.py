#!/usr/bin/env python3
"""Epochs the program cannot determine, through the real program.

An epoch with fewer than four satellites that have a usable ephemeris is still printed as
it goes, but its block in the results file holds nan instead of a position, and one
summary on standard error says which epochs and why. The fixtures:

  three_usable.23o  the example's first three epochs, the second cut to G03 G10 G11 and
                    G07, which has no record in the example's navigation file
  far_records.23n   the example's records of the nine observed satellites at 10:00 and
                    16:00 only: none within two hours of the epochs (13:20 to 13:34:30)

Usage: undetermined_test.py PROGRAM EXAMPLES_FOLDER FIXTURES_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
EXAMPLES = None
FIXTURES = None

HEADER = b"\r\nCoordenadas Ajustadas e Erro do Rel\xf3gio do Receptor:\r\n"
NAN_BLOCK = (b"\r\nEpoca %d\r\nX =    nan m\r\nY =    nan m\r\nZ =    nan m\r\n"
             b"REC = NAN seg\r\n")
SAVE_QUESTION = "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  "


def summary(count, total, epochs, left_out):
    plural = "epocas" if total != 1 else "epoca"
    which = "epocas" if count != 1 else "epoca"
    return ("\n%d de %d %s sem solucao, com menos de 4 satelites utilizaveis: %s %s."
            "\n%d satelite(s) dessas epocas ficaram fora por falta de efemeride utilizavel a"
            " menos de 2 horas.\nNo arquivo de resultados essas epocas ficam como nan.\n"
            % (count, total, plural, which, epochs, left_out))


class Session:
    """One scripted run in a scratch folder holding the example files and the fixtures."""

    def __init__(self, script, merged=False):
        with tempfile.TemporaryDirectory() as folder:
            for source in (EXAMPLES, FIXTURES):
                for name in os.listdir(source):
                    shutil.copy(os.path.join(source, name), folder)
            result = subprocess.run(
                [PROGRAM], input=script.encode("ascii"), cwd=folder, timeout=60,
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT if merged else subprocess.PIPE)
            self.code = result.returncode
            self.out = result.stdout.decode("latin-1")
            self.err = (result.stderr or b"").decode("latin-1")
            self.results = None
            path = os.path.join(folder, "r.txt")
            if os.path.exists(path):
                with open(path, "rb") as results:
                    self.results = results.read()


def blocks(results):
    """The results file split into its header and one bytes block per epoch."""
    parts = re.split(rb"(?=\r\nEpoca \d+\r\n)", results)
    return parts[0], parts[1:]


def epoch_section(out, number):
    """The transcript of one epoch, from its heading to the next one or the save question."""
    start = out.index("\n*** Epoca %d   " % number)
    end = out.find("\n*** Epoca %d   " % (number + 1), start)
    return out[start:end if end >= 0 else out.index(SAVE_QUESTION, start)]


def satellites_per_epoch(path, epochs):
    """The satellite counts of the first epochs, from the epoch lines' count field."""
    counts = []
    with open(path) as rinex:
        for line in rinex:
            if "END OF HEADER" in line:
                break
        for line in rinex:
            if len(line) > 32 and line[28] in "0123456789" and line[29:32].strip().isdigit() \
                    and line[32] == "G":
                counts.append(int(line[29:32]))
    return counts[:epochs]


class ThreeUsableSatellites(unittest.TestCase):
    SCRIPT = "1 three_usable.23o 3 3 exem1370.23n 5 1 r.txt 0\n"
    REFERENCE = "1 exem1370.23o 3 3 exem1370.23n 5 1 r.txt 0\n"

    def test_results_file_holds_nan_for_that_epoch_only(self):
        run = Session(self.SCRIPT)
        reference = Session(self.REFERENCE)
        self.assertEqual(run.code, 0)
        header, got = blocks(run.results)
        _, expected = blocks(reference.results)
        self.assertEqual(header, HEADER)
        self.assertEqual(len(got), 3)
        self.assertEqual(got[0], expected[0])
        self.assertEqual(got[1], NAN_BLOCK % 2)
        self.assertEqual(got[2], expected[2])
        self.assertNotIn(b"nan", expected[0] + expected[2])

    def test_transcript_keeps_the_failed_adjustment(self):
        run = Session(self.SCRIPT)
        reference = Session(self.REFERENCE)
        self.assertNotIn("nan", run.out.lower())
        for number in (1, 3):
            with self.subTest(epoch=number):
                self.assertEqual(epoch_section(run.out, number),
                                 epoch_section(reference.out, number))
        second = epoch_section(run.out, 2)
        iterations = second.count("*** Iteracao [")
        self.assertGreaterEqual(iterations, 1)
        self.assertEqual(second.count("\nMatriz XA:\n"), iterations)
        # G07 shows its heading but no coordinates; the three others print theirs.
        self.assertEqual(second.count("\t  Satelite 7 \n\t  X"), 0)
        self.assertEqual(second.count("\t  Satelite 7 "), iterations)
        self.assertEqual(second.count("\n\t  X \t\t["), 3 * iterations)

    def test_one_summary_after_the_last_epoch_before_the_save_question(self):
        run = Session(self.SCRIPT, merged=True)
        text = summary(1, 3, "2", 1)
        self.assertEqual(run.out.count(text), 1)
        self.assertEqual(run.out.count("sem solucao"), 1)
        at = run.out.index(text)
        last_matrix = run.out.rindex("\nMatriz XA:\n")
        self.assertGreater(at, last_matrix)
        self.assertLess(at, run.out.index(SAVE_QUESTION))
        # Nothing but the printed vector lies between the last matrix and the summary.
        self.assertNotIn("Epoca", run.out[last_matrix:at])


class NoRecordWithinTwoHours(unittest.TestCase):
    def test_every_epoch_is_nan_and_every_satellite_counted(self):
        run = Session("1 exem1370.23o 30 3 far_records.23n 5 1 r.txt 0\n")
        self.assertEqual(run.code, 0)
        counts = satellites_per_epoch(os.path.join(EXAMPLES, "exem1370.23o"), 30)
        self.assertEqual(len(counts), 30)
        expected = HEADER + b"".join(NAN_BLOCK % number for number in range(1, 31))
        self.assertEqual(run.results, expected)
        self.assertTrue(run.err.endswith(summary(30, 30, "1-30", sum(counts))), run.err[-400:])
        self.assertNotIn("nan", run.out.lower())
        self.assertEqual(run.out.count("\nMatriz XA:\n"), run.out.count("*** Iteracao ["))


class NoticesAtOptionFive(unittest.TestCase):
    NO_EPOCHS = "\nnenhuma epoca carregada: use a opcao 1\n"
    NO_RECORDS = "\nnenhuma efemeride carregada: use a opcao 3\n"

    def test_cases(self):
        cases = [
            ("nothing loaded", "5 0 0\n", self.NO_EPOCHS),
            ("only navigation", "3 exem1370.23n 5 0 0\n", self.NO_EPOCHS),
            ("only observations", "1 exem1370.23o 1 5 0 0\n", self.NO_RECORDS),
            ("both", "1 exem1370.23o 1 3 exem1370.23n 5 0 0\n", None),
        ]
        for label, script, notice in cases:
            with self.subTest(label):
                run = Session(script, merged=True)
                self.assertEqual(run.code, 0)
                heading = run.out.index("\n\n\n   Processamento   \n")
                for text in (self.NO_EPOCHS, self.NO_RECORDS):
                    self.assertEqual(run.out.count(text), 1 if text == notice else 0)
                if notice is not None:
                    # Said at the start, then the run goes on as before.
                    self.assertLess(run.out.index(notice), heading)
                    self.assertIn(SAVE_QUESTION, run.out[heading:])

    def test_standard_output_is_unchanged_by_the_notice(self):
        with_notice = Session("1 exem1370.23o 1 5 0 0\n")
        self.assertTrue(with_notice.err.startswith(self.NO_RECORDS), with_notice.err[:200])
        self.assertNotIn("nenhuma", with_notice.out)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    EXAMPLES = os.path.abspath(sys.argv.pop(1))
    FIXTURES = os.path.abspath(sys.argv.pop(1))
    unittest.main()
