#!/usr/bin/env python3
"""The side-by-side scripts' statistics and epoch matching, and the synthetic multi-GNSS
day's pieces, against values worked out by hand, from published dates and from physics."""
import math
import pathlib
import sys
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
sys.path.insert(0, str(ROOT / "bench"))
import make_gnss_day as day  # noqa: E402
import peer_common as common  # noqa: E402

WEEK_MS = 604800 * 1000


class Statistics(unittest.TestCase):
    def test_distances_median_p95_and_mean_east_north_up(self):
        # On the equator at 0 degrees longitude ECEF x is up, y east, z north.
        reference = (common.A, 0.0, 0.0)
        offsets = [(0, 3, 4), (0, 6, 8), (1, 0, 0), (2, 0, 0), (0, 0, 0)]  # 5, 10, 1, 2, 0 m
        positions = [tuple(reference[k] + o[k] for k in range(3)) for o in offsets]
        count, median, p95, largest, mean = common.statistics(positions, reference)
        self.assertEqual(count, 5)
        self.assertAlmostEqual(median, 2.0, places=6)
        self.assertAlmostEqual(p95, 10.0, places=6)  # nearest rank: the 5th of 5
        self.assertAlmostEqual(largest, 10.0, places=6)
        for got, want in zip(mean, (9 / 5, 12 / 5, 3 / 5)):  # east, north, up
            self.assertAlmostEqual(got, want, places=6)

    def test_even_count_median_is_the_middle_pair_mean(self):
        reference = (common.A, 0.0, 0.0)
        positions = [(common.A + d, 0.0, 0.0) for d in (1.0, 2.0, 4.0, 8.0)]
        self.assertAlmostEqual(common.statistics(positions, reference)[1], 3.0, places=6)

    def test_nearest_rank_percentile(self):
        for n, want in ((20, 19), (100, 95), (1, 1), (21, 20)):
            with self.subTest(n=n):
                self.assertEqual(common.percentile_rank(list(range(1, n + 1)), 0.95), want)

    def test_no_positions_gives_none(self):
        self.assertIsNone(common.statistics([], (common.A, 0.0, 0.0)))


class Epochs(unittest.TestCase):
    def test_week_rollover_dates(self):
        # The published starts of GPS weeks 1024 and 2048.
        self.assertEqual(common.epoch_key("1999/08/22", "00:00:00.000"), 1024 * WEEK_MS)
        self.assertEqual(common.epoch_key("2019-04-07", "00:00:00"), 2048 * WEEK_MS)

    def test_both_programs_times_meet(self):
        lab = {common.epoch_key("2024-04-01", "08:31:17.4427602"): 1,
               common.epoch_key("2024-04-01", "08:31:18.4427602"): 2}
        peer = {common.epoch_key("2024/04/01", "08:31:17.443"): "a",
                common.epoch_key("2024/04/01", "08:31:19.443"): "b"}
        self.assertEqual(len(common.common(lab, peer)), 1)
        self.assertEqual(common.common(lab, peer)[0][0],
                         common.epoch_key("2024-04-01", "08:31:17.4427602"))


class Calendar(unittest.TestCase):
    def test_gps_seconds_of_published_dates(self):
        # Week 2048 began 2019-04-07; the ESBC day's navigation header: week 2111, 345600 s.
        self.assertEqual(day.gps_seconds(2019, 4, 7, 0, 0, 0), 2048 * 604800.0)
        self.assertEqual(day.gps_seconds(2020, 6, 25, 0, 0, 0), 2111 * 604800.0 + 345600)

    def test_calendar_inverts_gps_seconds(self):
        for when in ((2020, 2, 29, 23, 59, 59), (2020, 3, 1, 0, 0, 0), (2000, 12, 31, 12, 0, 1),
                     (1980, 1, 6, 0, 0, 0)):
            with self.subTest(when=when):
                got = day.calendar(day.gps_seconds(*when))
                self.assertEqual(got[:5], when[:5])
                self.assertEqual(got[5], float(when[5]))


class Models(unittest.TestCase):
    def test_klobuchar_night_floor_at_the_zenith(self):
        # Without coefficients only the 5 ns floor is left, times the obliquity
        # 1 + 16 (0.53 - 0.5)^3 at the zenith.
        got = day.klobuchar([0.0] * 4, [0.0] * 4, 0.5, 0.1, 0.0, math.pi / 2, 3600.0)
        self.assertAlmostEqual(got, day.C * 5e-9 * (1 + 16 * 0.03 ** 3), places=9)

    def test_klobuchar_peak_at_14h_local_time(self):
        # alpha0 alone, observer at longitude 0, the pierce point's latitude unimportant:
        # at 14 h local time (50400 s) the cosine term is its full amplitude.
        alpha = [20e-9, 0.0, 0.0, 0.0]
        beta = [72000.0, 0.0, 0.0, 0.0]
        t = 50400.0  # local time at the pierce point = t at the zenith of longitude 0
        got = day.klobuchar(alpha, beta, 0.0, 0.0, 0.0, math.pi / 2, t)
        self.assertAlmostEqual(got, day.C * (5e-9 + 20e-9) * (1 + 16 * 0.03 ** 3), places=6)

    def test_saastamoinen_zenith_at_sea_level(self):
        # Worked by hand: 0.0022768 * 1013.25 hPa = 2.3070 m dry; 70 % of the 17.16 hPa
        # saturation pressure at 15 C gives 12.01 hPa, 0.002277 (1255 / 288.16 + 0.05) 12.01
        # = 0.1205 m wet.
        self.assertAlmostEqual(day.saastamoinen(math.pi / 4, 0.0, math.pi / 2), 2.4275,
                               delta=0.001)
        # The mapping 1 / sin(elevation): twice the delay at 30 degrees.
        self.assertAlmostEqual(day.saastamoinen(math.pi / 4, 0.0, math.pi / 6),
                               2 * day.saastamoinen(math.pi / 4, 0.0, math.pi / 2), places=9)

    def keplerian(self, **changes):
        record = {"t": 0.0, "toc": 0.0, "af": [0.0, 0.0, 0.0], "crs": 0.0, "dn": 0.0,
                  "m0": 0.0, "cuc": 0.0, "e": 0.0, "cus": 0.0, "a": 26560e3,
                  "cic": 0.0, "omega0": 0.0, "cis": 0.0, "i0": 0.0, "crc": 0.0, "w": 0.0,
                  "omegadot": 0.0, "idot": 0.0, "toe_sow": 0.0, "delay": 0.0, "geo": False}
        record.update(changes)
        return record

    def test_circular_equatorial_orbit_in_the_earth_fixed_frame(self):
        for system in ("G", "E", "C"):
            with self.subTest(system=system):
                gm, rate = day.KEPLER[system]
                a = 26560e3
                tk = 1000.0
                (x, y, z), clock = day.kepler(self.keplerian(a=a), system, tk)
                angle = math.sqrt(gm / a ** 3) * tk - rate * tk
                self.assertAlmostEqual(x, a * math.cos(angle), delta=1e-3)
                self.assertAlmostEqual(y, a * math.sin(angle), delta=1e-3)
                self.assertAlmostEqual(z, 0.0, delta=1e-3)
                self.assertEqual(clock, 0.0)  # circular: no relativistic term

    def test_clock_polynomial_relativity_and_group_delay(self):
        # e = 0.01, at M = pi/2: E solves E - e sin E = pi/2, the term is
        # -2 sqrt(GM a) / c^2 e sin E; the group delay is taken off.
        a, e = 26560e3, 0.01
        gm = day.KEPLER["G"][0]
        n = math.sqrt(gm / a ** 3)
        tk = (math.pi / 2) / n
        big_e = math.pi / 2
        for _ in range(50):
            big_e = math.pi / 2 + e * math.sin(big_e)
        record = self.keplerian(a=a, e=e, af=[1e-4, 1e-11, 0.0], toc=tk - 100.0, delay=5e-9)
        _, clock = day.kepler(record, "G", tk)
        want = 1e-4 + 1e-11 * 100.0 - 2 * math.sqrt(gm * a) / day.C ** 2 * e * math.sin(big_e) \
            - 5e-9
        self.assertAlmostEqual(clock, want, delta=1e-15)

    def test_glonass_integration_keeps_a_circular_orbit(self):
        # J2 off: a circular equatorial orbit, started with the inertial circular speed less
        # the frame's, must come back to radius R at angle (n - omega) t in the rotating
        # frame; a wrong sign of the Coriolis or centrifugal term is kilometres off.
        saved = day.GLO_J2
        day.GLO_J2 = 0.0
        try:
            radius = 25510e3
            speed = math.sqrt(day.GLO_GM / radius)
            record = {"t": 0.0, "r": [radius, 0.0, 0.0],
                      "v": [0.0, speed - day.GLO_OMEGA * radius, 0.0], "a": [0.0, 0.0, 0.0]}
            states = day.glonass_states(record, [-900.0, 0.0, 450.0, 900.0])
        finally:
            day.GLO_J2 = saved
        n = speed / radius
        for t, (r, _, _) in states.items():
            with self.subTest(t=t):
                angle = (n - day.GLO_OMEGA) * t
                self.assertAlmostEqual(r[0], radius * math.cos(angle), delta=0.01)
                self.assertAlmostEqual(r[1], radius * math.sin(angle), delta=0.01)


if __name__ == "__main__":
    unittest.main()
