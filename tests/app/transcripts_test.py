#!/usr/bin/env python3
"""Whole runs of the program through a pipe: standard output byte for byte and exit status.

The expected text is assembled here from the dialogue's own strings, not from earlier output.
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
from dialogue import BLANK, MENU, NAV_PROMPTS, PRESS, STAR  # noqa: E402

PROGRAM = None

EMPTY_LISTING = "\n\nCoordenadas Aproximadas: (x) 0.000000 (y) 0.000000  (Z) 0.000000\n"
PROCESSING_EMPTY = ("\n\n\n   Processamento   \n\n\n\n"
                    "\n\t  X aprox receptor =  0.000000 "
                    "\n\t  Y aprox receptor =  0.000000 "
                    "\n\t  Z aprox receptor =  0.000000 "
                    "\n\n\n "
                    "\n\nDeseja salvar?"
                    "\n\n(0) Nao\t(1) Sim:  "
                    + STAR + PRESS + STAR)


def run(script, cwd=None):
    result = subprocess.run([PROGRAM], input=script.encode("ascii"), capture_output=True,
                            cwd=cwd, timeout=30)
    return result.returncode, result.stdout.decode("latin-1"), result.stderr.decode("latin-1")


def split_splash(out):
    """Splits the output after the splash frame and its trailing "\\n "."""
    end = out.find(PRESS + STAR + "\n ")
    if end < 0:
        raise AssertionError("splash frame not found")
    end += len(PRESS + STAR + "\n ")
    return out[:end], out[end:]


class Splash(unittest.TestCase):
    def test_frame_is_43_lines_of_80_columns(self):
        code, out, _ = run("0")
        self.assertEqual(code, 0)
        splash, _ = split_splash(out)
        self.assertTrue(splash.endswith("\n "))
        lines = splash[:-2].split("\n")
        self.assertEqual(lines[0], "")
        lines = lines[1:]
        self.assertEqual(len(lines), 43)
        for number, line in enumerate(lines, start=1):
            with self.subTest(line=number):
                self.assertEqual(len(line), 79)
                self.assertTrue(line.startswith("*") and line.endswith("*"))
                self.assertTrue(line.isascii())
        fixed = {
            1: STAR[1:],
            18: "*                                Tavorin                                      *",
            19: "*                               Versao 1.0                                    *",
            20: "*                             Marco de 2007                                   *",
            28: "* Desenvolvedores                                                             *",
            41: STAR[1:], 42: PRESS[1:], 43: STAR[1:],
        }
        blanks = [5, 7] + list(range(10, 18)) + list(range(21, 28)) + list(range(34, 39))
        for number in blanks:
            fixed[number] = BLANK[1:]
        for number, text in fixed.items():
            with self.subTest(line=number):
                self.assertEqual(lines[number - 1], text)
        for number in [2, 3, 4, 6, 8, 9, 29, 30, 31, 32, 33, 39, 40]:
            with self.subTest(line=number):
                self.assertNotEqual(lines[number - 1], BLANK[1:])
        for number in range(29, 34):
            with self.subTest(credit=number):
                self.assertEqual(lines[number - 1][:7], "*      ")
                self.assertNotEqual(lines[number - 1][7], " ")

    def test_no_screen_sequences_when_output_is_not_a_terminal(self):
        _, out, _ = run("0")
        self.assertNotIn("\x1b", out)


class Menu(unittest.TestCase):
    def check(self, script, expected_after_splash, stderr=""):
        code, out, err = run(script)
        self.assertEqual(code, 0)
        _, rest = split_splash(out)
        self.assertEqual(rest, expected_after_splash)
        if stderr is not None:
            self.assertEqual(err, stderr)

    def test_cases(self):
        cases = [
            ("out of range numbers are dropped in silence", "7 -1 2 0",
             MENU + EMPTY_LISTING + MENU),
            ("two options on one line run one after the other", "2 4 0",
             MENU + EMPTY_LISTING + MENU + MENU),
            ("text that is not a number is dropped", "x 0", MENU),
            ("empty input ends at the first prompt", "", MENU),
            ("end of input after a handler", "2", MENU + EMPTY_LISTING + MENU),
            ("option 0 prints nothing more", "0 2 2", MENU),
        ]
        for label, script, expected in cases:
            with self.subTest(label):
                self.check(script, expected)

    def test_rest_of_a_token_answers_the_next_prompt(self):
        with tempfile.TemporaryDirectory() as folder:
            code, out, err = run("3abc", cwd=folder)
        self.assertEqual(code, 0)
        _, rest = split_splash(out)
        self.assertEqual(rest, MENU + NAV_PROMPTS + MENU)
        self.assertEqual(err, "******* FALHA AO ABRIR !! ********* abc\n")

    def test_processing_before_any_file(self):
        # Answer 5 at the save question is dropped, 0 returns to the menu.
        code, out, _ = run("5 5 0 0")
        self.assertEqual(code, 0)
        _, rest = split_splash(out)
        self.assertEqual(rest, MENU + PROCESSING_EMPTY + MENU)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
