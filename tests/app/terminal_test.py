#!/usr/bin/env python3
"""The program in a pseudo-terminal: screen set-up, the key read without echo, and the
terminal mode and colours restored on every way out."""
import os
import pty
import select
import signal
import subprocess
import sys
import termios
import time
import unittest

PROGRAM = None
SETUP = b"\x1b[30;107m\x1b[2J\x1b[H"
RESET = b"\x1b[0m"
SPLASH_END = b"PRESSIONE QUALQUER TECLA PARA INICIAR"
PROMPT = b"Opcao: "
SPLASH_TAIL = b"*" * 79 + b"\r\n "


class Session:
    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.saved = termios.tcgetattr(self.slave)
        self.process = subprocess.Popen([PROGRAM], stdin=self.slave, stdout=self.slave,
                                        stderr=self.slave, start_new_session=True)
        self.output = b""

    def read_until(self, marker, count=1, timeout=10.0):
        deadline = time.monotonic() + timeout
        while self.output.count(marker) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("timed out waiting for %r; got %r" % (marker, self.output[-200:]))
            ready, _, _ = select.select([self.master], [], [], left)
            if ready:
                try:
                    self.output += os.read(self.master, 65536)
                except OSError:
                    break

    def drain(self, seconds=0.3):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if ready:
                try:
                    chunk = os.read(self.master, 65536)
                except OSError:
                    return
                if not chunk:
                    return
                self.output += chunk

    def lflag(self):
        return termios.tcgetattr(self.slave)[3]

    def wait_for_mode(self, raw, timeout=5.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            flags = self.lflag()
            if raw == (not flags & termios.ECHO and not flags & termios.ICANON):
                return True
            time.sleep(0.02)
        return False

    def finish(self):
        code = self.process.wait(timeout=10)
        self.drain()
        self.final_lflag = self.lflag()
        os.close(self.master)
        os.close(self.slave)
        return code


class Terminal(unittest.TestCase):
    def test_splash_waits_for_one_key_without_echo_and_restores_on_exit(self):
        session = Session()
        session.read_until(SPLASH_TAIL)
        self.assertTrue(session.wait_for_mode(raw=True), "key wait must turn echo off")
        time.sleep(0.2)
        self.assertIsNone(session.process.poll(), "the splash must wait for a key")
        self.assertNotIn(PROMPT, session.output)
        os.write(session.master, b"k")
        session.read_until(PROMPT)
        self.assertTrue(session.wait_for_mode(raw=False))
        after_key = session.output.split(SPLASH_END)[-1]
        self.assertNotIn(b"k", after_key.split(b"Tavorin")[0], "the key must not be echoed")
        os.write(session.master, b"0\n")
        code = session.finish()
        self.assertEqual(code, 0)
        self.assertEqual(session.output.count(SETUP), 1)
        self.assertTrue(session.output.startswith(SETUP))
        self.assertTrue(session.output.endswith(RESET), session.output[-40:])
        self.assertEqual(session.final_lflag, session.saved[3])

    def test_signals_restore_mode_and_colours(self):
        for label, sig, during_key in [("SIGINT during the key wait", signal.SIGINT, True),
                                       ("SIGTERM during the key wait", signal.SIGTERM, True),
                                       ("SIGINT at a prompt", signal.SIGINT, False),
                                       ("SIGTERM at a prompt", signal.SIGTERM, False)]:
            with self.subTest(label):
                session = Session()
                session.read_until(SPLASH_TAIL)
                self.assertTrue(session.wait_for_mode(raw=True))
                if not during_key:
                    os.write(session.master, b" ")
                    session.read_until(PROMPT)
                session.process.send_signal(sig)
                session.process.wait(timeout=10)
                session.drain()
                flags = session.lflag()
                self.assertTrue(flags & termios.ECHO)
                self.assertTrue(flags & termios.ICANON)
                self.assertEqual(session.lflag(), session.saved[3])
                self.assertTrue(session.output.endswith(RESET), session.output[-40:])
                self.assertEqual(session.process.returncode, -sig)
                os.close(session.master)
                os.close(session.slave)


if __name__ == "__main__":
    PROGRAM = os.path.abspath(sys.argv.pop(1))
    unittest.main()
