#!/usr/bin/env python3
"""What the companion programs' outputs reach is never destroyed: links, devices, a user's
files beside the output, two spellings of one output, options given twice, runs with no
epoch, a lost standard output, signals, and two runs on one output. Links are made in the
test's own temporary folder, never in /dev. Each program's cases are skipped when it is not
given.

    outputs_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import os
import select
import signal
import stat
import subprocess
import sys
import threading
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
import hostile_run as harness  # noqa: E402
from hostile_run import (GOOD_NAV, GOOD_OBS, GOOD_PRNS, ProgramTestCase,  # noqa: E402
                         good_navigation, good_observations, write)

OLD = b"conteudo do usuario\n"
# What each program's output starts with: the converted header, the CSV heading.
MARKER = {"prep": b"OBSERVATION DATA", "lab": b"semana,segundos_semana"}


def command(program, output, extra=()):
    """The program on the good pair in the current folder, writing output."""
    if program == "prep":
        return [harness.PREP, "obs", *extra, "g.o", output]
    return [harness.LAB, "g.o", "g.n", "--resumo", *extra, "--csv", output]


def read(folder, name):
    with open(os.path.join(folder, name), "rb") as f:
        return f.read()


def temporaries(folder):
    return sorted(n for n in os.listdir(folder) if n.endswith(".parcial"))


class CompanionCase(ProgramTestCase):
    def programs(self):
        given = [("prep", harness.PREP), ("lab", harness.LAB)]
        return [name for name, path in given if path is not None]

    def start_folder(self):
        folder = self.subfolder()
        good_observations(folder)
        good_navigation(folder)
        return folder

    def run_in(self, folder, args, stdout=subprocess.PIPE, **options):
        result = subprocess.run(args, cwd=folder, stdout=stdout, stderr=subprocess.PIPE,
                                timeout=120, **options)
        err = result.stderr.decode("latin-1")
        for marker in ("Sanitizer", "runtime error:"):
            self.assertNotIn(marker, err)
        err.encode("ascii")
        return result.returncode, err

    def assertInputsIntact(self, folder):
        self.assertEqual(read(folder, "g.o").decode("latin-1"), data.observation_text(GOOD_OBS))
        self.assertEqual(read(folder, "g.n").decode("latin-1"), data.navigation_text(GOOD_NAV))


class WhatTheOutputReaches(CompanionCase):
    """Each row makes the output's name reach something of the user's, runs the program
    with standard output in the file log, and checks what became of it."""

    def link_to_standard_output(self, folder):
        os.symlink("/proc/self/fd/1", os.path.join(folder, "out"))
        return "out", 0

    def check_link_to_standard_output(self, folder, program):
        self.assertEqual(os.readlink(os.path.join(folder, "out")), "/proc/self/fd/1")
        self.assertIn(MARKER[program], read(folder, "log"))

    def dev_stdout(self, folder):
        if not os.path.islink("/dev/stdout"):
            self.skipTest("/dev/stdout is not a link here")
        return "/dev/stdout", 0

    def check_dev_stdout(self, folder, program):
        self.assertTrue(os.path.islink("/dev/stdout"))
        log = read(folder, "log")
        self.assertIn(MARKER[program], log)
        if program == "lab":
            # The table and the rows share the descriptor: neither wrote over the other.
            self.assertIn(b"Resumo: 3 epocas", log)

    def standard_output_by_its_name(self, folder):
        return "log", 0

    def check_standard_output_by_its_name(self, folder, program):
        # Renaming over the file would have sent the rest of standard output nowhere.
        log = read(folder, "log")
        self.assertIn(MARKER[program], log)
        self.assertIn(b"Resumo: 3 epocas" if program == "lab" else b"tavorin-prep obs", log)

    def link_to_a_file(self, folder):
        write(folder, "mine.txt", OLD)
        os.symlink("mine.txt", os.path.join(folder, "out"))
        return "out", 0

    def check_link_to_a_file(self, folder, program):
        self.assertEqual(os.readlink(os.path.join(folder, "out")), "mine.txt")
        self.assertIn(MARKER[program], read(folder, "mine.txt"))

    def link_to_nowhere(self, folder):
        os.symlink("nowhere/new.txt", os.path.join(folder, "out"))
        return "out", 1

    def check_link_to_nowhere(self, folder, program):
        self.assertTrue(os.path.islink(os.path.join(folder, "out")))
        self.assertFalse(os.path.exists(os.path.join(folder, "nowhere")))

    def old_temporary_name(self, folder):
        write(folder, "out.parcial", OLD)
        return "out", 0

    def check_old_temporary_name(self, folder, program):
        self.assertEqual(read(folder, "out.parcial"), OLD)
        self.assertIn(MARKER[program], read(folder, "out"))

    def old_temporary_name_as_a_link(self, folder):
        write(folder, "victim", OLD)
        os.symlink("victim", os.path.join(folder, "out.parcial"))
        return "out", 0

    def check_old_temporary_name_as_a_link(self, folder, program):
        self.assertEqual(read(folder, "victim"), OLD)
        self.assertTrue(os.path.islink(os.path.join(folder, "out.parcial")))
        self.assertFalse(os.path.islink(os.path.join(folder, "out")))
        self.assertIn(MARKER[program], read(folder, "out"))

    def name_under_proc(self, folder):
        # Nothing can be created under /proc, so a fault here cannot leave a file behind.
        return "/proc/self/tavorin-nenhum", 1

    def check_name_under_proc(self, folder, program):
        self.assertIn("nenhum arquivo e criado em /dev nem em /proc", self.err)

    def input_through_a_link(self, folder):
        os.symlink("g.o", os.path.join(folder, "out"))
        return "out", 2

    def check_input_through_a_link(self, folder, program):
        self.assertTrue(os.path.islink(os.path.join(folder, "out")))

    def input_spelled_another_way(self, folder):
        os.mkdir(os.path.join(folder, "sub"))
        return "sub/../g.o", 2

    def check_input_spelled_another_way(self, folder, program):
        pass

    def existing_file_keeps_its_mode(self, folder):
        write(folder, "out", OLD)
        os.chmod(os.path.join(folder, "out"), 0o640)
        return "out", 0

    def check_existing_file_keeps_its_mode(self, folder, program):
        path = os.path.join(folder, "out")
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o640)
        self.assertIn(MARKER[program], read(folder, "out"))

    CASES = [
        "link_to_standard_output",
        "dev_stdout",
        "standard_output_by_its_name",
        "link_to_a_file",
        "link_to_nowhere",
        "old_temporary_name",
        "old_temporary_name_as_a_link",
        "name_under_proc",
        "input_through_a_link",
        "input_spelled_another_way",
        "existing_file_keeps_its_mode",
    ]

    def test_cases(self):
        for program in self.programs():
            for case in self.CASES:
                with self.subTest(program=program, case=case):
                    folder = self.start_folder()
                    output, status = getattr(self, case)(folder)
                    made = temporaries(folder)
                    with open(os.path.join(folder, "log"), "wb") as log:
                        code, self.err = self.run_in(folder, command(program, output), stdout=log)
                    self.assertEqual(code, status, self.err)
                    if status != 0:
                        self.assertRegex(self.err, r"\S")
                    getattr(self, "check_" + case)(folder, program)
                    self.assertInputsIntact(folder)
                    self.assertEqual(temporaries(folder), made)


class TwoSpellingsOfOneOutput(CompanionCase):
    """tavorin-lab asked to write one file as two of its outputs: a usage error before
    anything opens, the file as it was. A device may take both."""

    CASES = [
        ("./ before the name", ["--csv", "a.out", "--grafico", "./a.out"]),
        ("a folder and ..", ["--csv", "a.out", "--kml", "sub/../a.out"]),
        ("a link to it", ["--csv", "a.out", "--kml", "link"]),
        ("its whole path", ["--grafico", "a.out", "--kml", "{folder}/a.out"]),
        ("a name not yet made", ["--csv", "new.out", "--kml", "sub/../new.out"]),
    ]

    def setUp(self):
        if harness.LAB is None:
            self.skipTest("tavorin-lab not given")
        super().setUp()

    def test_cases(self):
        for label, options in self.CASES:
            with self.subTest(label):
                folder = self.start_folder()
                os.mkdir(os.path.join(folder, "sub"))
                write(folder, "a.out", OLD)
                os.symlink("a.out", os.path.join(folder, "link"))
                options = [o.replace("{folder}", folder) for o in options]
                code, err = self.run_in(folder, [harness.LAB, "g.o", "g.n", *options])
                self.assertEqual(code, 2, err)
                self.assertIn("pedido para duas saidas", err)
                self.assertEqual(read(folder, "a.out"), OLD)
                self.assertFalse(os.path.exists(os.path.join(folder, "new.out")))
                self.assertEqual(temporaries(folder), [])

    def test_a_device_takes_both(self):
        folder = self.start_folder()
        code, err = self.run_in(folder, [harness.LAB, "g.o", "g.n", "--resumo", "--csv",
                                         "/dev/null", "--kml", "/dev/null"])
        self.assertEqual(code, 0, err)


class OptionGivenTwice(CompanionCase):
    """An option given twice is a usage error naming it; nothing is written."""

    CASES = {
        "prep": [("--codigo", ["--codigo", "C1", "--codigo=P2"]),
                 ("--epocas", ["--epocas", "3", "--epocas", "todas"])],
        "lab": [("--csv", ["--csv", "a.csv", "--csv", "b.csv"]),
                ("--modelo", ["--modelo", "completo", "--modelo", "didatico"]),
                ("--resumo", ["--resumo", "--resumo"]),
                ("--referencia", ["--referencia", "1", "2", "3", "--referencia", "4", "5", "6"])],
    }

    def test_cases(self):
        for program in self.programs():
            for name, options in self.CASES[program]:
                with self.subTest(program=program, option=name):
                    folder = self.start_folder()
                    if program == "prep":
                        args = [harness.PREP, "obs", *options, "g.o", "a.csv"]
                    else:
                        args = [harness.LAB, "g.o", "g.n", *options]
                    code, err = self.run_in(folder, args)
                    self.assertEqual(code, 2, err)
                    self.assertIn(name + " dada duas vezes", err)
                    self.assertEqual(sorted(os.listdir(folder)), ["g.n", "g.o"])


class NoEpochRead(CompanionCase):
    """No epoch read is a refusal in tavorin-lab as in tavorin-prep: status 1, the reason,
    and nothing written (an old output as it was)."""

    CASES = [
        ("a header and nothing else", "header", []),
        ("--inicio after the data", "g.o", ["--inicio", "2030-01-01T00:00:00"]),
        ("--fim before the data", "g.o", ["--fim", "2001-01-01T00:00:00"]),
    ]

    def test_cases(self):
        for program in self.programs():
            for label, source, options in self.CASES:
                with self.subTest(program=program, case=label):
                    folder = self.start_folder()
                    text = data.observation_text(GOOD_OBS)
                    write(folder, "header", text[:text.index("END OF HEADER\n") + 14])
                    write(folder, "old.csv", OLD)
                    os.symlink("old.csv", os.path.join(folder, "link"))
                    # The user's file by its name, then through a link to it.
                    for output in ("old.csv", "link"):
                        if program == "prep":
                            args = [harness.PREP, "obs", *options, source, output]
                        else:
                            args = [harness.LAB, source, "g.n", *options, "--csv", output,
                                    "--kml", "p.kml"]
                        code, err = self.run_in(folder, args)
                        self.assertEqual(code, 1, err)
                        self.assertIn("nenhuma epoca", err)
                        self.assertIn("nada foi gravado", err)
                        self.assertEqual(read(folder, "old.csv"), OLD)
                        self.assertTrue(os.path.islink(os.path.join(folder, "link")))
                        self.assertFalse(os.path.exists(os.path.join(folder, "p.kml")))
                        self.assertEqual(temporaries(folder), [])


class LostStandardOutput(CompanionCase):
    """Standard output full or closed: said on standard error, status 1; the lab then
    writes none of its outputs."""

    def test_cases(self):
        for program in self.programs():
            for label in ("full device", "closed"):
                with self.subTest(program=program, case=label):
                    if label == "full device" and not os.path.exists("/dev/full"):
                        continue
                    folder = self.start_folder()
                    args = ([harness.PREP, "obs", "g.o", "out.o"] if program == "prep" else
                            [harness.LAB, "g.o", "g.n", "--csv", "c.csv"])
                    if label == "closed":
                        code, err = self.run_in(folder, args, stdout=None,
                                                preexec_fn=lambda: os.close(1))
                    else:
                        with open("/dev/full", "wb") as full:
                            code, err = self.run_in(folder, args, stdout=full)
                    self.assertEqual(code, 1, err)
                    self.assertIn("erro ao gravar a saida padrao", err)
                    if program == "lab":
                        self.assertFalse(os.path.exists(os.path.join(folder, "c.csv")))
                    self.assertEqual(temporaries(folder), [])


class Feeder:
    """An observation file through a named pipe that lasts as long as the test wants: the
    good header, then its epochs again and again until stopped or the reader goes away
    (endless), or once and then nothing until stopped."""

    def __init__(self, path, endless=True):
        text = data.observation_text(data.make_observations(20, GOOD_PRNS))
        cut = text.index("END OF HEADER\n") + 14
        self.header, self.body = text[:cut].encode(), (text[cut:] * 20).encode()
        self.path, self.endless = path, endless
        self.stop = threading.Event()
        os.mkfifo(path)
        self.thread = threading.Thread(target=self.feed, daemon=True)
        self.thread.start()

    def text(self):
        return self.header + self.body

    def feed(self):
        try:
            with open(self.path, "wb") as pipe:
                pipe.write(self.header)
                pipe.write(self.body)
                pipe.flush()
                while not self.stop.is_set():
                    if self.endless:
                        pipe.write(self.body)
                    else:
                        self.stop.wait(0.05)
        except (BrokenPipeError, OSError):
            pass

    def finish(self):
        self.stop.set()
        self.thread.join(timeout=60)


def open_temporaries(pid, folder):
    """The files of the folder that the process holds open, unnamed temporaries included."""
    held = []
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith(folder + "/") and not target.endswith(("/g.n", "/in.o")):
            held.append(target)
    return held


class Signals(CompanionCase):
    """INT, TERM and HUP sent to a long run (an endless input through a pipe) once its
    temporaries are open: status 128 + the signal, a message, no temporary left and the old
    output as it was. SIGPIPE, when the output's reader goes away, is a failed write."""

    SIGNALS = [(signal.SIGINT, 130, "SIGINT"), (signal.SIGTERM, 143, "SIGTERM"),
               (signal.SIGHUP, 129, "SIGHUP")]

    def setUp(self):
        if not os.path.isdir("/proc/self/fd"):
            self.skipTest("no /proc to see the run's open files")
        super().setUp()

    def start(self, program, folder, stdout=subprocess.DEVNULL):
        feeder = Feeder(os.path.join(folder, "in.o"))
        if program == "prep":
            args = [harness.PREP, "obs", "--epocas", "todas", "in.o", "old.csv"]
        else:
            args = [harness.LAB, "in.o", "g.n", "--csv", "old.csv", "--grafico", "p.svg",
                    "--kml", "p.kml"]
        process = subprocess.Popen(args, cwd=folder, stdout=stdout, stderr=subprocess.PIPE)
        return feeder, process

    def wait_for_temporaries(self, process, folder, count):
        deadline = time.monotonic() + 60
        while len(open_temporaries(process.pid, folder)) < count:
            self.assertIsNone(process.poll(), "the run ended before its outputs were open")
            self.assertLess(time.monotonic(), deadline, "the outputs never opened")
            time.sleep(0.01)

    def test_each_signal_removes_every_temporary(self):
        for program in self.programs():
            for number, status, name in self.SIGNALS:
                with self.subTest(program=program, signal=name):
                    folder = self.start_folder()
                    write(folder, "old.csv", OLD)
                    feeder, process = self.start(program, folder)
                    try:
                        self.wait_for_temporaries(process, folder,
                                                  1 if program == "prep" else 3)
                        time.sleep(0.05)  # well inside the epochs
                        process.send_signal(number)
                        _, err = process.communicate(timeout=60)
                    finally:
                        if process.poll() is None:
                            process.kill()
                        feeder.finish()
                    err = err.decode("latin-1")
                    self.assertNotIn("Sanitizer", err)
                    self.assertEqual(process.returncode, status, err)
                    self.assertIn(name, err)
                    self.assertEqual(read(folder, "old.csv"), OLD)
                    self.assertEqual(sorted(os.listdir(folder)), ["g.n", "g.o", "in.o", "old.csv"])

    def test_a_reader_that_goes_away_is_a_failed_write(self):
        # The lab's table through a pipe closed after its first bytes (tavorin-lab ... | head).
        if harness.LAB is None:
            self.skipTest("tavorin-lab not given")
        folder = self.start_folder()
        write(folder, "old.csv", OLD)
        feeder, process = self.start("lab", folder, stdout=subprocess.PIPE)
        try:
            ready, _, _ = select.select([process.stdout], [], [], 60)
            self.assertTrue(ready, "no table came")
            self.assertTrue(process.stdout.read(1))
            process.stdout.close()
            _, err = process.communicate(timeout=60)
        finally:
            if process.poll() is None:
                process.kill()
            feeder.finish()
        err = err.decode("latin-1")
        self.assertEqual(process.returncode, 1, err)
        self.assertIn("SIGPIPE", err)
        self.assertEqual(read(folder, "old.csv"), OLD)
        self.assertEqual(sorted(os.listdir(folder)), ["g.n", "g.o", "in.o", "old.csv"])


class TwoRunsOnOneOutput(CompanionCase):
    """A second run on the output of a run still going: each writes its own temporary, so
    both end with status 0 and the output is the whole of the one that finished last."""

    def test_prep(self):
        if harness.PREP is None:
            self.skipTest("tavorin-prep not given")
        folder = self.start_folder()
        feeder = Feeder(os.path.join(folder, "in.o"), endless=False)
        os.mkdir(os.path.join(folder, "plain"))
        write(os.path.join(folder, "plain"), "in.o", feeder.text())
        slow = subprocess.Popen([harness.PREP, "obs", "--epocas", "todas", "in.o", "out.o"],
                                cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 60
            while not open_temporaries(slow.pid, folder):
                self.assertIsNone(slow.poll())
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.01)
            code, err = self.run_in(folder, [harness.PREP, "obs", "g.o", "out.o"])
            self.assertEqual(code, 0, err)
            self.assertIn(b"OBSERVATION DATA", read(folder, "out.o"))
            feeder.finish()
            _, slow_err = slow.communicate(timeout=60)
        finally:
            if slow.poll() is None:
                slow.kill()
            feeder.finish()
        self.assertEqual(slow.returncode, 0, slow_err)
        # The slow run's conversion whole, as a run on the same text in a plain file gives.
        plain = os.path.join(folder, "plain")
        code, err = self.run_in(plain, [harness.PREP, "obs", "--epocas", "todas", "in.o",
                                        "expected.o"])
        self.assertEqual(code, 0, err)
        without_date = lambda text: text.split(b"\n", 2)[::2]  # noqa: E731
        self.assertEqual(without_date(read(folder, "out.o")),
                         without_date(read(plain, "expected.o")))
        self.assertEqual(temporaries(folder), [])


if __name__ == "__main__":
    harness.take_programs(sys.argv)
    unittest.main(verbosity=2)
