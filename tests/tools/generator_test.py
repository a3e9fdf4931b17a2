#!/usr/bin/env python3
"""The example generator's pieces against values worked out by hand or from geometry."""
import datetime
import math
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2] / "tools"))
import gps_model as model  # noqa: E402
import make_examples as gen  # noqa: E402

SQRT_A = 5153.7
A = SQRT_A ** 2
MEAN_MOTION = math.sqrt(model.GM / A ** 3)


def ephemeris(**changes):
    """A record with no perturbations at all: circular, no harmonics, no drifts."""
    values = [0.0] * len(model.VALUE_NAMES)
    values[model.SLOT["sqrt_a"]] = SQRT_A
    values[model.SLOT["toe"]] = 259200.0
    for name, value in changes.items():
        values[model.SLOT[name]] = value
    return model.Ephemeris(prn=1, toc=(0, 0, 0.0), toc_sow=values[model.SLOT["toe"]],
                         values=values)


def close(test, got, want, tolerance):
    for g, w in zip(got, want):
        test.assertAlmostEqual(g, w, delta=tolerance)


class RandomNumbers(unittest.TestCase):
    def test_first_outputs_match_the_splitmix64_reference(self):
        rng = gen.Random(0)
        self.assertEqual(rng.next64(), 0xE220A8397B1DCDAF)
        self.assertEqual(rng.next64(), 0x6E789E6AA1B965F4)

    def test_integers_stay_inside_the_inclusive_range(self):
        rng = gen.Random(1)
        seen = {rng.integer(24, 31) for _ in range(400)}
        self.assertEqual(seen, set(range(24, 32)))


class NavigationValueFormat(unittest.TestCase):
    def test_fields_are_19_characters_led_by_a_blank(self):
        rows = [
            (1.23456789012e-4, "  .123456789012D-03"),
            (-8.39701388031e-4, " -.839701388031D-03"),
            (5153.7, "  .515370000000D+04"),
            (259200.0, "  .259200000000D+06"),
            (0.0, "  .000000000000D+00"),
            (0.9999999999996, "  .100000000000D+01"),  # rounding carries into the exponent
            (-1e-20, " -.100000000000D-19"),
        ]
        for value, text in rows:
            with self.subTest(value=value):
                self.assertEqual(model.format_d19(value), text)

    def test_reads_back_to_twelve_significant_digits(self):
        for value in (-0.216561607311, 7.29e-5, 26559999.123456):
            with self.subTest(value=value):
                back = model.read_d19(model.format_d19(value))
                self.assertAlmostEqual(back, value, delta=abs(value) * 5e-12)


class TimeAndCoordinates(unittest.TestCase):
    def test_seconds_of_week_of_a_wednesday(self):
        # 17 May 2023 is a Wednesday, day 3 of GPS week 2262 (which began on 14 May).
        date = datetime.date(2023, 5, 17)
        self.assertEqual(model.gps_week(date), 2262)
        self.assertEqual(model.seconds_of_week(date, 13, 20, 0.0), 3 * 86400 + 48000)

    def test_half_week_wrap(self):
        self.assertEqual(model.wrap_half_week(400000.0), 400000.0 - 604800.0)
        self.assertEqual(model.wrap_half_week(-400000.0), -400000.0 + 604800.0)
        self.assertEqual(model.wrap_half_week(302400.0), 302400.0)
        self.assertEqual(model.wrap_half_week(-1000.0), -1000.0)

    def test_ellipsoid_points(self):
        b = model.WGS84_A * (1.0 - model.WGS84_F)
        close(self, model.geodetic_to_ecef(0.0, 0.0, 0.0), (model.WGS84_A, 0.0, 0.0), 1e-6)
        close(self, model.geodetic_to_ecef(0.0, 90.0, 100.0), (0.0, model.WGS84_A + 100.0, 0.0),
              1e-6)
        close(self, model.geodetic_to_ecef(90.0, 0.0, 0.0), (0.0, 0.0, b), 1e-6)
        self.assertAlmostEqual(b, 6356752.3142, delta=1e-4)

    def test_local_axes_at_latitude_and_longitude_zero(self):
        close(self, model.east_north_up(0.0, 0.0, (1.0, 0.0, 0.0)), (0.0, 0.0, 1.0), 1e-15)
        close(self, model.east_north_up(0.0, 0.0, (0.0, 1.0, 0.0)), (1.0, 0.0, 0.0), 1e-15)
        close(self, model.east_north_up(0.0, 0.0, (0.0, 0.0, 1.0)), (0.0, 1.0, 0.0), 1e-15)

    def test_a_point_fixed_in_space_drifts_west_in_the_turning_frame(self):
        # The Earth turns east (about +z): a point on the x axis ends up on the -y side.
        close(self, model.rotate_z((1.0, 0.0, 5.0), math.pi / 2.0), (0.0, -1.0, 5.0), 1e-15)


class BroadcastOrbit(unittest.TestCase):
    def test_circular_orbit_at_the_node_and_a_quarter_period_later(self):
        inclination = 0.96
        node0 = 0.5
        eph = ephemeris(i0=inclination, omega0=node0)
        toe = eph.toe
        position, _ = model.broadcast_position(eph, toe)
        node = node0 - model.EARTH_ROTATION * toe
        close(self, position, (A * math.cos(node), A * math.sin(node), 0.0), 1e-6)

        quarter = math.pi / 2.0 / MEAN_MOTION
        position, _ = model.broadcast_position(eph, toe + quarter)
        node = node0 - model.EARTH_ROTATION * (toe + quarter)
        want = (-A * math.cos(inclination) * math.sin(node),
                A * math.cos(inclination) * math.cos(node), A * math.sin(inclination))
        close(self, position, want, 1e-5)

    def test_eccentric_orbit_is_nearest_at_perigee_and_farthest_half_a_period_on(self):
        eph = ephemeris(e=0.02)
        position, anomaly = model.broadcast_position(eph, eph.toe)
        self.assertAlmostEqual(math.sqrt(sum(c * c for c in position)), A * 0.98, delta=1e-6)
        self.assertAlmostEqual(anomaly, 0.0, delta=1e-15)
        position, anomaly = model.broadcast_position(eph, eph.toe + math.pi / MEAN_MOTION)
        self.assertAlmostEqual(math.sqrt(sum(c * c for c in position)), A * 1.02, delta=1e-6)
        self.assertAlmostEqual(anomaly, math.pi, delta=1e-12)

    def test_eccentric_anomaly_solves_keplers_equation(self):
        e = 0.02
        eph = ephemeris(e=e, m0=1.0)
        _, anomaly = model.broadcast_position(eph, eph.toe)
        self.assertAlmostEqual(anomaly - e * math.sin(anomaly), 1.0, delta=1e-15)

    def test_harmonic_corrections_at_argument_of_latitude_zero(self):
        # At phi = 0 only the cosine terms act: radius + Crc, latitude + Cuc, inclination + Cic.
        eph = ephemeris(crc=100.0, cuc=1e-6, cic=1e-3, crs=50.0, cus=5e-6, cis=5e-3)
        position, _ = model.broadcast_position(eph, eph.toe)
        radius = A + 100.0
        node = -model.EARTH_ROTATION * eph.toe
        u = 1e-6
        want = (radius * (math.cos(u) * math.cos(node) - math.sin(u) * math.cos(1e-3)
                          * math.sin(node)),
                radius * (math.cos(u) * math.sin(node) + math.sin(u) * math.cos(1e-3)
                          * math.cos(node)),
                radius * math.sin(u) * math.sin(1e-3))
        close(self, position, want, 1e-6)

    def test_a_week_later_wraps_back_to_the_reference_time(self):
        eph = ephemeris(e=0.01, i0=0.95, omega0=1.0, m0=0.3, omega_dot=-8e-9)
        here, _ = model.broadcast_position(eph, eph.toe + 100.0)
        week_on, _ = model.broadcast_position(eph, eph.toe + 100.0 + model.WEEK)
        self.assertEqual(here, week_on)


class Clocks(unittest.TestCase):
    def test_clock_polynomial_about_toc(self):
        eph = ephemeris(af0=1e-4, af1=1e-11, af2=1e-18)
        self.assertAlmostEqual(model.clock_polynomial(eph, eph.toc_sow + 1000.0),
                               1e-4 + 1e-8 + 1e-12, delta=1e-20)

    def test_relativistic_term_at_a_quarter_turn_of_the_eccentric_anomaly(self):
        eph = ephemeris(e=0.01)
        # F e sqrt(A) = -4.442807633e-10 * 0.01 * 5153.7 = -2.28970...e-8 s
        self.assertAlmostEqual(model.relativistic_term(eph, math.pi / 2.0), -2.2897e-8,
                               delta=1e-12)


class LightTime(unittest.TestCase):
    def test_range_exceeds_the_transmit_frame_range_by_the_sagnac_term(self):
        # A satellite about 20000 km above a site: the standard first-order Earth rotation
        # correction (omega / c)(x_s y_r - y_s x_r) accounts for the difference.
        receiver = model.geodetic_to_ecef(-22.0, -47.9, 850.0)
        eph = ephemeris(i0=0.96, omega0=-0.1, m0=-0.6)
        receive = eph.toe + 600.0
        tau, transmit, sat_tx, sat_rx, _ = gen.solve_light_time(eph, receiver, receive)
        self.assertGreater(tau, 0.064)
        self.assertLess(tau, 0.090)
        self.assertAlmostEqual(transmit, receive - tau, delta=1e-12)
        self.assertAlmostEqual(model.distance(sat_rx, receiver), model.SPEED_OF_LIGHT * tau,
                               delta=1e-5)
        sagnac = model.EARTH_ROTATION / model.SPEED_OF_LIGHT * (
            sat_tx[0] * receiver[1] - sat_tx[1] * receiver[0])
        self.assertGreater(abs(sagnac), 1.0)
        self.assertAlmostEqual(model.SPEED_OF_LIGHT * tau - model.distance(sat_tx, receiver),
                               sagnac, delta=1e-3)


class Troposphere(unittest.TestCase):
    def test_zenith_delay_at_sea_level_and_at_height(self):
        scenario = gen.Scenario(height=0.0)
        self.assertAlmostEqual(gen.tropospheric_delay(scenario, 90.0), 2.3, delta=1e-12)
        scenario = gen.Scenario(height=1000.0)
        self.assertAlmostEqual(gen.tropospheric_delay(scenario, 90.0),
                               2.3 * math.exp(-0.116), delta=1e-12)

    def test_low_satellites_see_about_five_and_a_half_zenith_delays(self):
        scenario = gen.Scenario(height=0.0)
        # 1.001 / sqrt(0.002001 + sin^2 10 deg) = 5.582...
        self.assertAlmostEqual(gen.tropospheric_delay(scenario, 10.0) / 2.3, 5.582, delta=1e-3)


class EphemerisChoice(unittest.TestCase):
    def test_nearest_reference_time_of_the_same_prn_and_the_earlier_on_a_tie(self):
        records = []
        for prn, toe in ((1, 0.0), (1, 7200.0), (2, 3000.0), (1, 14400.0)):
            eph = ephemeris(toe=toe)
            eph.prn = prn
            records.append(eph)
        self.assertIs(model.nearest_ephemeris(records, 1, 3000.0), records[0])
        self.assertIs(model.nearest_ephemeris(records, 1, 3700.0), records[1])
        self.assertIs(model.nearest_ephemeris(records, 1, 3600.0), records[0])
        self.assertIs(model.nearest_ephemeris(records, 2, 90000.0), records[2])
        self.assertIsNone(model.nearest_ephemeris(records, 3, 0.0))


if __name__ == "__main__":
    unittest.main()
