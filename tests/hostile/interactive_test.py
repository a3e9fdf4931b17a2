#!/usr/bin/env python3
"""Hostile files, names and keys through the interactive program, run through a pipe.

Every case loads good files first where it can, lists them, does the hostile step, lists
again, and checks: exit status 0, a clear message or the defined result, and the data loaded
before unchanged. The inputs are made in a temporary folder (hostile_run.py, hostile_data.py).

    interactive_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import os
import random
import re
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
import hostile_run as harness  # noqa: E402
from dialogue import (COUNT_PROMPT, MENU_PROMPT, NAV_NAME_PROMPT, NO_FILE,  # noqa: E402
                      OBS_NAME_PROMPT, OPEN_FAILURE, SAVE_PROMPT, SAVE_QUESTION)
from hostile_run import (GOOD_NAV, GOOD_OBS, GOOD_PRNS, ProgramTestCase, Run,  # noqa: E402
                         binary_file, blank_line, directory, endless, empty_file, huge_token,
                         long_name, result_blocks, run, unreadable, write)


class HostileFiles(ProgramTestCase):
    """A hostile file or name at option 1 or 3, after good files were loaded and listed."""

    # label, make the name, what the observation listing becomes ("kept" or "no epochs"),
    # for option 1; the navigation table always stays as it was.
    OBSERVATION_CASES = [
        ("empty file", empty_file, "no epochs", r"APPROX"),
        ("binary bytes", binary_file, "no epochs", r"APPROX"),
        ("10 MB single token", huge_token, "no epochs", r"APPROX"),
        ("a million blanks", blank_line, "no epochs", r"APPROX"),
        ("5000-character name", long_name, "kept", re.escape(OPEN_FAILURE + "n" * 5000 + "\n")),
        ("directory as the name", directory, "kept", r"\S"),
        ("unreadable file", unreadable, "kept", re.escape(OPEN_FAILURE + "locked")),
        ("endless file of NUL bytes", endless, "no epochs", r"\S"),
    ]
    NAVIGATION_CASES = [
        ("empty file", empty_file, r"HEADER"),
        ("binary bytes", binary_file, r"HEADER"),
        ("10 MB single token", huge_token, r"HEADER"),
        ("a million blanks", blank_line, r"HEADER"),
        ("5000-character name", long_name, re.escape(OPEN_FAILURE + "n" * 5000 + "\n")),
        ("directory as the name", directory, r"\S"),
        ("unreadable file", unreadable, re.escape(OPEN_FAILURE + "locked")),
        ("endless file of NUL bytes", endless, r"\S"),
    ]

    def session(self, folder, hostile_step, cap_memory=False):
        write(folder, "g.o", data.observation_text(GOOD_OBS))
        write(folder, "g.n", data.navigation_text(GOOD_NAV))
        result = run("1 g.o 3 3 g.n 2 4 %s 2 4 0" % hostile_step, folder, cap_memory=cap_memory)
        self.assertWentOn(result)
        parts = result.segments()
        self.assertEqual(len(parts), 8, result.out[-2000:])
        self.assertEqual(parts[2], data.observation_listing(GOOD_OBS))
        self.assertEqual(parts[3], data.navigation_listing(GOOD_NAV))
        self.assertEqual(parts[7], "")
        return result, parts

    def skip_if_readable(self, make):
        if make is unreadable and os.geteuid() == 0:
            self.skipTest("running as root: a file of mode 000 can still be read")

    def test_observation_reader(self):
        for label, make, listing, message in self.OBSERVATION_CASES:
            with self.subTest(label):
                self.skip_if_readable(make)
                folder = self.subfolder()
                result, parts = self.session(folder, "1 %s 3" % make(folder),
                                             cap_memory=make is endless)
                before = parts[2]
                expected = before if listing == "kept" else before[:before.index("\n", 2) + 1]
                self.assertEqual(parts[5], expected)
                self.assertEqual(parts[6], parts[3])
                self.assertRegex(result.err, message)

    def test_navigation_reader(self):
        for label, make, message in self.NAVIGATION_CASES:
            with self.subTest(label):
                self.skip_if_readable(make)
                folder = self.subfolder()
                result, parts = self.session(folder, "3 %s" % make(folder),
                                             cap_memory=make is endless)
                self.assertEqual(parts[5], parts[2])
                self.assertEqual(parts[6], parts[3])
                self.assertRegex(result.err, message)

    def test_file_that_vanishes_between_name_and_open(self):
        # The observation reader asks for the epoch count after the name: the file goes
        # away while the program waits for it.
        write(self.folder, "g.o", data.observation_text(GOOD_OBS))
        write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
        write(self.folder, "v.o", data.observation_text(data.make_observations(1, GOOD_PRNS[:4])))
        process = subprocess.Popen([harness.PROGRAM], cwd=self.folder, stdin=subprocess.PIPE,
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            process.stdin.write(b"1 g.o 3 3 g.n 2 4 1 v.o\n")
            process.stdin.flush()
            seen = b""
            deadline = time.monotonic() + 60
            while seen.count(COUNT_PROMPT.encode()) < 2:
                self.assertLess(time.monotonic(), deadline, "no second count prompt")
                ready, _, _ = select.select([process.stdout], [], [], 1.0)
                if ready:
                    chunk = os.read(process.stdout.fileno(), 65536)
                    self.assertTrue(chunk, "the program ended early")
                    seen += chunk
            os.unlink(os.path.join(self.folder, "v.o"))
            rest, err = process.communicate(b"1\n2 4 0\n", timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
                process.wait()
        result = Run(process.returncode, (seen + rest).decode("latin-1"), err.decode("latin-1"),
                     self.folder)
        self.assertWentOn(result)
        parts = result.segments()
        self.assertEqual(len(parts), 8)
        self.assertIn(OPEN_FAILURE + "v.o\n", result.err)
        self.assertEqual(parts[5], parts[2])
        self.assertEqual(parts[6], parts[3])


# ---------------------------------------------------------------------------------------


def binary_keys():
    """Random bytes without digits: every word of them is text where a number is asked."""
    rng = random.Random(1337)
    return bytes(b for b in (rng.randrange(256) for _ in range(65536))
                 if not chr(b).isdigit()).decode("latin-1")


class HostileKeyboard(ProgramTestCase):
    """Hostile typing after good files were loaded and listed: what the menu cannot take is
    dropped in silence, a name that cannot be opened is refused, and nothing is lost."""

    # label, what is typed in place of one option, whether it runs an option, message
    CASES = [
        ("10 MB token at the menu", "Z" * (10 * 1024 * 1024), False, None),
        ("a million blanks at the menu", " " * 1000000, False, None),
        ("binary bytes at the menu", binary_keys(), False, None),
        ("numbers too large for an int", "99999999999999999999 -99999999999", False, None),
        ("10 MB observation file name", "1 %s 3" % ("n" * (10 * 1024 * 1024)), True,
         re.escape(OPEN_FAILURE + "n" * 100)),
        ("10 MB navigation file name", "3 %s" % ("n" * (10 * 1024 * 1024)), True,
         re.escape(OPEN_FAILURE + "n" * 100)),
        ("NUL byte inside a name", "1 g\0.o 3", True, re.escape(OPEN_FAILURE)),
    ]

    def test_typing(self):
        for label, typed, runs_option, message in self.CASES:
            with self.subTest(label):
                folder = self.subfolder()
                write(folder, "g.o", data.observation_text(GOOD_OBS))
                write(folder, "g.n", data.navigation_text(GOOD_NAV))
                result = run("1 g.o 3 3 g.n 2 4 %s 2 4 0" % typed, folder)
                self.assertWentOn(result)
                parts = result.segments()
                after = 5 if runs_option else 4
                self.assertEqual(len(parts), after + 3, result.out[-2000:])
                self.assertEqual(parts[2], data.observation_listing(GOOD_OBS))
                self.assertEqual(parts[3], data.navigation_listing(GOOD_NAV))
                self.assertEqual(parts[after], parts[2])
                self.assertEqual(parts[after + 1], parts[3])
                if message is None:
                    self.assertEqual(result.err, "")
                else:
                    self.assertRegex(result.err, message)


# ---------------------------------------------------------------------------------------


class ResultsFile(ProgramTestCase):
    """A results file that cannot be made or written: the message, the name asked again,
    and the solutions written whole under the next name."""

    CASES = [
        ("full device", "/dev/full"),
        ("folder that does not exist", "missing/r.txt"),
        ("5000-character name", "r" * 5000),
        ("a folder as the name", "."),
        ("10 MB name", "r" * (10 * 1024 * 1024)),
        # The files loaded, by any spelling: saving there would destroy the input.
        ("the observation file loaded", "g.o"),
        ("the navigation file loaded, spelled another way", "./g.n"),
        ("a link to the observation file loaded", "link-to-g.o"),
    ]

    def reference(self):
        folder = tempfile.mkdtemp(dir=self.folder)
        write(folder, "g.o", data.observation_text(GOOD_OBS))
        write(folder, "g.n", data.navigation_text(GOOD_NAV))
        result = run("1 g.o 3 3 g.n 5 1 r.txt 0", folder)
        self.assertWentOn(result)
        text = result.results()
        self.assertIsNotNone(text)
        return text

    def test_unusable_names(self):
        expected = self.reference()
        blocks = result_blocks(expected)
        self.assertEqual(len(blocks), 4)
        for block in blocks[1:]:
            numbers = re.findall(r"[XYZ] = (\S+) m", block)
            for value, truth in zip(numbers, data.RECEIVER):
                self.assertAlmostEqual(float(value), truth, delta=0.05)
        link = os.path.join(self.folder, "link-to-g.o")
        os.symlink("g.o", link)
        for label, name in self.CASES:
            with self.subTest(label):
                write(self.folder, "g.o", data.observation_text(GOOD_OBS))
                write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
                result = run("1 g.o 3 3 g.n 2 4 5 1 %s r.txt 2 4 0" % name, self.folder)
                self.assertWentOn(result)
                parts = result.segments()
                self.assertEqual(len(parts), 8)
                self.assertIn(SAVE_PROMPT + NO_FILE + SAVE_PROMPT, parts[4])
                self.assertEqual(result.results(), expected)
                self.assertEqual(parts[5], parts[2])
                self.assertEqual(parts[6], parts[3])
                with open(os.path.join(self.folder, "g.o"), encoding="latin-1") as obs:
                    self.assertEqual(obs.read(), data.observation_text(GOOD_OBS))
                with open(os.path.join(self.folder, "g.n"), encoding="latin-1") as nav:
                    self.assertEqual(nav.read(), data.navigation_text(GOOD_NAV))
                self.assertTrue(os.path.islink(link))
                if name in ("g.o", "./g.n", "link-to-g.o"):
                    self.assertIn("carregado", result.err)

    def test_end_of_input_after_a_refused_name(self):
        write(self.folder, "g.o", data.observation_text(GOOD_OBS))
        write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
        result = run("1 g.o 3 3 g.n 5 1 /dev/full", self.folder)
        self.assertWentOn(result)
        self.assertTrue(result.out.endswith(SAVE_PROMPT + NO_FILE + SAVE_PROMPT),
                        result.out[-200:])


class LostTranscript(ProgramTestCase):
    """Standard output full or closed: the session runs as usual (the results file written
    whole), then says on standard error that the dialogue was lost, with status 1."""

    def test_full_or_closed_standard_output(self):
        write(self.folder, "g.o", data.observation_text(GOOD_OBS))
        write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
        expected = run("1 g.o 3 3 g.n 5 1 r.txt 0", self.folder)
        self.assertWentOn(expected)
        script = b"1 g.o 3 3 g.n 5 1 lost.txt 0"
        for label, target in (("full device", "/dev/full"), ("closed", None)):
            with self.subTest(label):
                if target is not None and not os.path.exists(target):
                    continue
                lost = os.path.join(self.folder, "lost.txt")
                if os.path.exists(lost):
                    os.remove(lost)
                if target is None:
                    result = subprocess.run([harness.PROGRAM], input=script, cwd=self.folder,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            timeout=120, preexec_fn=lambda: os.close(1))
                else:
                    with open(target, "wb") as full:
                        result = subprocess.run([harness.PROGRAM], input=script, cwd=self.folder,
                                                stdout=full, stderr=subprocess.PIPE, timeout=120)
                err = result.stderr.decode("latin-1")
                self.assertNotIn("Sanitizer", err)
                self.assertEqual(result.returncode, 1, err)
                self.assertIn("Falha ao gravar a saida padrao", err)
                with open(lost, "rb") as saved:
                    self.assertEqual(saved.read().decode("latin-1"), expected.results())


# ---------------------------------------------------------------------------------------


class EndOfInput(ProgramTestCase):
    """The input ends at each prompt in turn: status 0 and not one byte more of output."""

    TOKENS = ["1", "g.o", "3", "3", "g.n", "5", "1", "r.txt", "0"]
    PROMPTS = [MENU_PROMPT, OBS_NAME_PROMPT, COUNT_PROMPT, MENU_PROMPT, NAV_NAME_PROMPT,
               MENU_PROMPT, SAVE_QUESTION, SAVE_PROMPT, MENU_PROMPT]
    # Answers that are read and dropped before the input ends: the output stops at the
    # prompt that is still waiting.
    DROPPED = [("menu", "x 9 -1", 0), ("epoch count", "1 g.o 31 -2 abc", 2),
               ("save question", "1 g.o 3 3 g.n 5 2 -1 x", 6)]

    def full_run(self):
        write(self.folder, "g.o", data.observation_text(GOOD_OBS))
        write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
        full = run(" ".join(self.TOKENS), self.folder)
        self.assertWentOn(full)
        ends, position = [], 0
        for prompt in self.PROMPTS:
            position = full.out.index(prompt, position) + len(prompt)
            ends.append(position)
        return full, ends

    def test_every_prompt(self):
        full, ends = self.full_run()
        results = os.path.join(self.folder, "r.txt")
        for count in range(len(self.TOKENS)):
            with self.subTest(prompt=count, waiting_for=self.TOKENS[count]):
                if os.path.exists(results):
                    os.unlink(results)
                result = run(" ".join(self.TOKENS[:count]), self.folder)
                self.assertWentOn(result)
                self.assertEqual(result.out, full.out[:ends[count]])
                self.assertEqual(result.err, "")
                # Only the last cut comes after the results file's name.
                self.assertEqual(os.path.exists(results), count == len(self.TOKENS) - 1)

    def test_after_dropped_answers(self):
        full, ends = self.full_run()
        for label, script, prompt in self.DROPPED:
            with self.subTest(label):
                result = run(script, self.folder)
                self.assertWentOn(result)
                self.assertEqual(result.out, full.out[:ends[prompt]])


if __name__ == "__main__":
    harness.take_programs(sys.argv)
    unittest.main(verbosity=2)
