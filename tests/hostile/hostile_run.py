"""Running the programs for the hostile-input tests: the programs under test, one run of
the interactive program through a pipe, the hostile files, and the good pair every case
loads first.
"""
import functools
import os
import pathlib
import random
import resource
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
from dialogue import MENU  # noqa: E402

PROGRAM = None
PREP = None
LAB = None


def take_programs(argv):
    """Takes the programs' paths from the command line (the interactive program, then
    tavorin-prep and tavorin-lab when given), leaving the rest to unittest."""
    global PROGRAM, PREP, LAB
    PROGRAM = os.path.abspath(argv.pop(1))
    if len(argv) > 1:
        PREP = os.path.abspath(argv.pop(1))
    if len(argv) > 1:
        LAB = os.path.abspath(argv.pop(1))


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


# Hostile files and names: each makes one in folder and returns the name to type.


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


def good_observations(folder):
    return write(folder, "g.o", data.observation_text(GOOD_OBS))


def good_navigation(folder):
    return write(folder, "g.n", data.navigation_text(GOOD_NAV))
