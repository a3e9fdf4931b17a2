#!/usr/bin/env python3
"""Hostile field values through the interactive program's processing, and its full tables.

Non-finite and unusable values in any field the processing reads, one at a time: the program
goes on, reports what it leaves out, and the results match those worked out from the text
written (hostile_data.py).

    processing_test.py PATH_TO_TAVORIN [PATH_TO_TAVORIN_PREP [PATH_TO_TAVORIN_LAB]]
"""
import os
import re
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir))
import hostile_data as data  # noqa: E402
import hostile_run as harness  # noqa: E402
from hostile_run import (GOOD_NAV, GOOD_OBS, GOOD_PRNS, ProgramTestCase,  # noqa: E402
                         result_blocks, run, write)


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


if __name__ == "__main__":
    harness.take_programs(sys.argv)
    unittest.main(verbosity=2)
