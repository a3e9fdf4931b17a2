#!/usr/bin/env python3
"""Hostile input through the real program, run through a pipe.

Every case loads good files first where it can, lists them, does the hostile step, lists
again, and checks: exit status 0, a clear message or the defined result, and the data loaded
before unchanged. The inputs are made here, in a temporary folder; the listings and the
positions they must give are worked out from the text written (hostile_data.py).

    hostile_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import functools
import os
import pathlib
import random
import re
import resource
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
from dialogue import (COUNT_PROMPT, MENU, MENU_PROMPT, NAV_NAME_PROMPT, NO_FILE,  # noqa: E402
                      OBS_NAME_PROMPT, OPEN_FAILURE, SAVE_PROMPT, SAVE_QUESTION)

PROGRAM = None
PREP = None
LAB = None

GOOD_PRNS = data.visible_prns(8)
GOOD_OBS = data.make_observations(3, GOOD_PRNS)
GOOD_NAV = [data.make_record(prn, data.FIRST_EPOCH_SOW) for prn in GOOD_PRNS]


class Run:
    def __init__(self, code, out, err, folder):
        self.code, self.out, self.err, self.folder = code, out, err, folder

    def segments(self):
        """The output of each option, in order: what follows each menu up to the next."""
        return self.out.split(MENU)[1:]

    def results(self, name="r.txt"):
        path = pathlib.Path(self.folder, name)
        return path.read_bytes().decode("latin-1") if path.exists() else None


@functools.lru_cache(maxsize=None)
def sanitized(program):
    with open(program, "rb") as binary:
        content = binary.read()
    return b"AddressSanitizer" in content or b"libasan" in content


def capped_memory(program):
    """Environment and start hook that bound the program's memory, so that a reader that
    keeps whatever an endless file sends fails fast instead of filling the machine."""
    env = dict(os.environ)
    if sanitized(program):
        # The sanitizer's shadow memory needs an unbounded address space.
        env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":max_allocation_size_mb=64"
        return env, None
    return env, lambda: resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))


def run(script, folder, timeout=120, cap_memory=False):
    env, start = capped_memory(PROGRAM) if cap_memory else (None, None)
    result = subprocess.run([PROGRAM], input=script.encode("latin-1"), capture_output=True,
                            cwd=folder, timeout=timeout, env=env, preexec_fn=start)
    return Run(result.returncode, result.stdout.decode("latin-1"),
               result.stderr.decode("latin-1"), folder)


def write(folder, name, text):
    path = pathlib.Path(folder, name)
    path.write_bytes(text.encode("latin-1") if isinstance(text, str) else text)
    return name


def result_blocks(text):
    """The header and each epoch's block of a results file."""
    return text.split("\r\nEpoca ")


class ProgramTestCase(unittest.TestCase):
    def setUp(self):
        self._folder = tempfile.TemporaryDirectory(prefix="tavorin-hostile-")
        self.folder = self._folder.name

    def tearDown(self):
        self._folder.cleanup()

    def subfolder(self):
        return tempfile.mkdtemp(dir=self.folder)

    def assertWentOn(self, result):
        """Exit status 0 and no sanitizer report."""
        for marker in ("Sanitizer", "runtime error:", "LeakSanitizer"):
            self.assertNotIn(marker, result.err, result.err[-3000:])
        self.assertEqual(result.code, 0, result.err[-3000:])


# ---------------------------------------------------------------------------------------


def empty_file(folder):
    return write(folder, "empty", b"")


def binary_file(folder):
    rng = random.Random(20050406)
    blob = bytes(rng.randrange(256) for _ in range(65536))
    for label in (b"APPROX", b"HEADER"):
        blob = blob.replace(label, b"xxxxxx")
    return write(folder, "binary", blob)


def huge_token(folder):
    return write(folder, "token", b"A" * (10 * 1024 * 1024))


def blank_line(folder):
    return write(folder, "blanks", b" " * 1000000 + b"\n")


def long_name(folder):
    return "n" * 5000


def directory(folder):
    os.mkdir(os.path.join(folder, "folder"))
    return "folder"


def endless(folder):
    return "/dev/zero"


def unreadable(folder):
    name = write(folder, "locked", data.observation_text(GOOD_OBS))
    os.chmod(os.path.join(folder, name), 0)
    return name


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
        process = subprocess.Popen([PROGRAM], cwd=self.folder, stdin=subprocess.PIPE,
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

    def test_end_of_input_after_a_refused_name(self):
        write(self.folder, "g.o", data.observation_text(GOOD_OBS))
        write(self.folder, "g.n", data.navigation_text(GOOD_NAV))
        result = run("1 g.o 3 3 g.n 5 1 /dev/full", self.folder)
        self.assertWentOn(result)
        self.assertTrue(result.out.endswith(SAVE_PROMPT + NO_FILE + SAVE_PROMPT),
                        result.out[-200:])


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


# ---------------------------------------------------------------------------------------

INT, REAL, TEXT = "int", "real", "text"
# Slots of an ephemeris record that the processing reads, besides the epoch fields.
USED_SLOTS = set(range(0, 3)) | set(range(4, 20)) | {24}


def observation_fields():
    """Every numeric field of the observation file: (label, kind, setter). The epoch
    fields are those of the second epoch, the satellite values those of its first
    satellite, so that the first epoch shows what was kept before."""
    fields = []
    for axis in range(3):
        fields.append(("approx %s" % "xyz"[axis], REAL, None,
                       lambda obs, text, a=axis: obs["approx"].__setitem__(a, text)))
    for name in ("year", "month", "day", "hour", "minute", "flag"):
        fields.append((name, INT, 1,
                       lambda obs, text, n=name: obs["epochs"][1].__setitem__(n, text)))
    for name in ("second", "clock"):
        fields.append((name, REAL, 1,
                       lambda obs, text, n=name: obs["epochs"][1].__setitem__(n, text)))
    for slot in range(4):
        kind = REAL if slot == 2 else TEXT
        fields.append(("observation value %d" % (slot + 1), kind, 1,
                       lambda obs, text, s=slot: obs["epochs"][1]["satellites"][0][1]
                       .__setitem__(s, text)))
    return fields


def navigation_fields():
    fields = []
    for name in ("prn", "year", "month", "day", "hour", "minute"):
        fields.append((name, INT, None, lambda recs, text, n=name: recs[1].__setitem__(n, text)))
    fields.append(("second", REAL, "used", lambda recs, text: recs[1].__setitem__("second", text)))
    for slot in range(31):
        fields.append(("value %d" % slot, REAL, "used" if slot in USED_SLOTS else "unused",
                       lambda recs, text, s=slot: recs[1]["values"].__setitem__(s, text)))
    return fields


def copy_obs(obs):
    return {"approx": list(obs["approx"]),
            "epochs": [dict(e, satellites=[[p, list(v)] for p, v in e["satellites"]])
                       for e in obs["epochs"]]}


def copy_nav(records):
    return [dict(r, values=list(r["values"])) for r in records]


class ProcessingCase(ProgramTestCase):
    """Runs whole sessions (load, list, process, save) and keeps the results of reference
    runs: the good files, the first ephemeris record alone, and the observations without
    the satellite of the second record."""

    @classmethod
    def setUpClass(cls):
        cls._shared = tempfile.TemporaryDirectory(prefix="tavorin-hostile-")
        folder = cls._shared.name
        cls.reference = {}
        dropped_prn = GOOD_PRNS[1]
        for label, obs, nav in (("clean", GOOD_OBS, GOOD_NAV),
                                ("first record", GOOD_OBS, GOOD_NAV[:1]),
                                ("without", data.without_prn(GOOD_OBS, dropped_prn), GOOD_NAV)):
            sub = tempfile.mkdtemp(dir=folder)
            write(sub, "h.o", data.observation_text(obs))
            write(sub, "h.n", data.navigation_text(nav))
            result = run("1 h.o 3 3 h.n 5 1 r.txt 0", sub)
            if result.code != 0 or result.results() is None:
                raise AssertionError("reference run %s failed: %s" % (label, result.err))
            cls.reference[label] = result.results()

    @classmethod
    def tearDownClass(cls):
        cls._shared.cleanup()

    def process(self, obs, nav):
        sub = self.subfolder()
        write(sub, "h.o", data.observation_text(obs))
        write(sub, "h.n", data.navigation_text(nav))
        result = run("1 h.o 3 3 h.n 2 4 5 1 r.txt 0", sub)
        self.assertWentOn(result)
        parts = result.segments()
        self.assertEqual(len(parts), 6, result.out[-2000:])
        self.assertIsNotNone(result.results())
        return result, parts


class NonFiniteFields(ProcessingCase):
    """NaN, an infinity and an overflowing value in each numeric field of both files, then
    the listing and a whole processing run. A field that cannot be a number stops the
    reader with a message and keeps what came before; a real field is either taken as
    written (the listing shows it) or refused the same way; a dropped field changes
    nothing. Solutions of epochs the value does not reach stay exact."""

    VALUES = ["nan", "-inf", "1e999"]
    INT_VALUES = VALUES + ["99999999999"]

    def test_observation_fields(self):
        clean = result_blocks(self.reference["clean"])
        for label, kind, epoch, setter in observation_fields():
            for value in self.INT_VALUES if kind == INT else self.VALUES:
                with self.subTest(field=label, value=value):
                    obs = copy_obs(GOOD_OBS)
                    setter(obs, value)
                    result, parts = self.process(obs, GOOD_NAV)
                    self.assertEqual(parts[3], data.navigation_listing(GOOD_NAV))
                    taken = data.observation_listing(obs if kind == REAL else GOOD_OBS)
                    refused = data.observation_listing(GOOD_OBS, epochs_kept=epoch)
                    blocks = result_blocks(result.results())
                    # The header position has no epoch to stop at: it is taken as written.
                    if kind == INT or (kind == REAL and epoch is not None and parts[2] != taken):
                        self.assertEqual(parts[2], refused)
                        self.assertRegex(result.err, r"\S")
                        self.assertEqual(blocks, clean[:1 + (epoch or 0)])
                        continue
                    self.assertEqual(parts[2], taken)
                    self.assertEqual(len(blocks), len(clean))
                    if epoch is not None:
                        others = [b for i, b in enumerate(clean) if i != 1 + epoch]
                        if kind == TEXT or label == "clock":
                            self.assertEqual(blocks, clean)
                        self.assertEqual([b for i, b in enumerate(blocks) if i != 1 + epoch],
                                         others)

    def test_navigation_fields(self):
        for label, kind, use, setter in navigation_fields():
            for value in self.INT_VALUES if kind == INT else self.VALUES:
                with self.subTest(field=label, value=value):
                    nav = copy_nav(GOOD_NAV)
                    setter(nav, value)
                    result, parts = self.process(GOOD_OBS, nav)
                    self.assertEqual(parts[2], data.observation_listing(GOOD_OBS))
                    taken = data.navigation_listing(nav) if kind == REAL else None
                    if parts[3] != taken:
                        self.assertEqual(parts[3], data.navigation_listing(GOOD_NAV[:1]))
                        self.assertRegex(result.err, r"\S")
                        self.assertEqual(result.results(), self.reference["first record"])
                        continue
                    # Taken as written: a record with a non-finite value the processing
                    # reads is unusable, and its satellite is left out.
                    if use == "used":
                        self.assertEqual(result.results(), self.reference["without"])
                        self.assertRegex(result.err, r"\b%d\b" % GOOD_PRNS[1])
                    else:
                        self.assertIn(result.results(),
                                      (self.reference["clean"], self.reference["without"]))


class UnusableEphemerides(ProcessingCase):
    """Orbits that cannot be evaluated: the satellite is left out, with a message naming
    it, and the epoch is solved from the others exactly as if it were not observed."""

    CASES = [("e = 1", 8, 1.0), ("e above 1", 8, 1.5), ("sqrt(A) = 0", 10, 0.0),
             ("negative sqrt(A)", 10, -5153.6), ("unhealthy", 24, 1.0)]

    def test_cases(self):
        for label, slot, value in self.CASES:
            with self.subTest(label):
                nav = copy_nav(GOOD_NAV)
                nav[1]["values"][slot] = data.d_text(value)
                result, parts = self.process(GOOD_OBS, nav)
                self.assertEqual(parts[3], data.navigation_listing(nav))
                self.assertEqual(result.results(), self.reference["without"])
                self.assertRegex(result.err, r"\b%d\b" % GOOD_PRNS[1])


# ---------------------------------------------------------------------------------------


class Capacity(ProgramTestCase):
    """30 epochs of 20 satellites and 2000 ephemeris records: everything listed, every
    epoch solved; one record more is refused with a message and the first 2000 kept."""

    PRNS = list(range(1, 21))

    @staticmethod
    def records(count):
        # 100 hourly records for each of the 20 PRNs, centred on the observations.
        records = []
        for hour in range(-50, 50):
            for prn in Capacity.PRNS:
                records.append(data.make_record(prn, data.FIRST_EPOCH_SOW + 3600 * hour))
        records.sort(key=lambda r: int(r["prn"]))
        extra = data.make_record(21, data.FIRST_EPOCH_SOW)
        return (records + [extra])[:count]

    def test_full_tables(self):
        obs = data.make_observations(30, self.PRNS)
        nav = self.records(2000)
        write(self.folder, "big.o", data.observation_text(obs))
        write(self.folder, "big.n", data.navigation_text(nav))
        result = run("1 big.o 30 3 big.n 2 4 5 1 r.txt 0", self.folder, timeout=300)
        self.assertWentOn(result)
        parts = result.segments()
        self.assertEqual(len(parts), 6)
        self.assertEqual(parts[2], data.observation_listing(obs))
        self.assertEqual(parts[3], data.navigation_listing(nav))
        blocks = result_blocks(result.results())
        self.assertEqual(len(blocks), 31)
        for number, block in enumerate(blocks[1:], start=1):
            self.assertTrue(block.startswith("%d\r\n" % number))
            numbers = re.findall(r"[XYZ] = (\S+) m", block)
            self.assertEqual(len(numbers), 3)
            for value, truth in zip(numbers, data.RECEIVER):
                self.assertAlmostEqual(float(value), truth, delta=0.05)

    def test_one_record_over(self):
        nav = self.records(2001)
        write(self.folder, "over.n", data.navigation_text(nav))
        result = run("3 over.n 4 0", self.folder, timeout=300)
        self.assertWentOn(result)
        parts = result.segments()
        self.assertEqual(parts[1], data.navigation_listing(nav[:2000]))
        self.assertRegex(result.err, r"\b2000\b")


# ---------------------------------------------------------------------------------------


def good_observations(folder):
    return write(folder, "g.o", data.observation_text(GOOD_OBS))


def good_navigation(folder):
    return write(folder, "g.n", data.navigation_text(GOOD_NAV))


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
        if PREP is None:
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
                    result = subprocess.run([PREP, subcommand, source, output], cwd=folder,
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
        if LAB is None:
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
                    env, start = capped_memory(LAB)
                    result = subprocess.run(
                        [LAB, obs, nav, "--csv", output, "--grafico", "p.svg", "--kml", "p.kml"]
                        + options,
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
        result = subprocess.run([LAB, obs, nav, "--resumo", "--referencia",
                                 *(str(v) for v in data.RECEIVER)], cwd=folder,
                                capture_output=True, timeout=120)
        out = result.stdout.decode("ascii")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Estados: ok 3,", out)
        spatial = [l for l in out.splitlines() if l.split()[:1] == ["3D"]][0].split()
        self.assertLess(float(spatial[4]), 40.0)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1:
        PREP = os.path.abspath(sys.argv.pop(1))
    if len(sys.argv) > 1:
        LAB = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
