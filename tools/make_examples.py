#!/usr/bin/env python3
"""Writes the example data: a made-up GPS-like constellation as a RINEX 2 navigation file,
a static receiver's code and phase observations as a RINEX 2 observation file, and the truth
they were made from.

The observations come from physics, not from the program's simplified model: the transmit
time by light-time iteration on the broadcast orbit (the standard user algorithm with its own
constants and the half-week wrap), the Earth's rotation during the signal's travel, the
satellite clock with its relativistic term and group delay, the receiver clock, a simple
troposphere and Gaussian noise. There is no ionosphere.

Everything follows from the seed through a self-contained random generator, so the same seed
rebuilds the same files byte for byte on any Python 3.

    python3 tools/make_examples.py [--seed N] [--out FOLDER]
"""
import argparse
import datetime
import math
import pathlib
import sys
from dataclasses import dataclass, field

from example_files import write_example
from gps_model import (EARTH_ROTATION, Ephemeris, GAMMA_L2, GM, L1_FREQUENCY, L2_FREQUENCY,
                       SPEED_OF_LIGHT, VALUE_NAMES, broadcast_position, clock_polynomial, distance,
                       east_north_up, format_d19, geodetic_to_ecef, gps_week, nearest_ephemeris,
                       read_d19, relativistic_term, rotate_z, seconds_of_week)


@dataclass
class Scenario:
    """Every parameter of the example. The defaults make the committed files."""
    seed: int = 7
    date: datetime.date = datetime.date(2023, 5, 17)
    first_epoch: tuple = (13, 20, 0)      # h, min, s of receiver time
    epoch_count: int = 30
    interval: float = 30.0                # s
    latitude: float = -22.0               # deg, geodetic
    longitude: float = -47.9              # deg
    height: float = 850.0                 # m above the ellipsoid
    clock_offset: float = 3.5e-4          # s, receiver minus GPS time at the first epoch
    clock_drift: float = 5.0e-9           # s/s
    elevation_mask: float = 10.0          # deg
    max_satellites: int = 9               # per epoch, the highest ones
    code_noise: float = 0.5               # m, standard deviation of C1 and P2
    zenith_delay: float = 2.3             # m at sea level, scaled by exp(-0.000116 h)
    approx_spread: float = 5.0            # m, each APPROX coordinate is off by up to this
    toe_step: int = 7200                  # s between ephemeris reference times
    satellite_range: tuple = (24, 31)     # constellation size, inclusive


# ---------------------------------------------------------------------------------------
# Random numbers: splitmix64, independent of the Python version.

class Random:
    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next64(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self, low, high):
        """Uniform in [low, high) from 53 random bits."""
        return low + (high - low) * ((self.next64() >> 11) * (1.0 / 9007199254740992.0))

    def integer(self, low, high):
        """Uniform integer in [low, high], inclusive."""
        return low + self.next64() % (high - low + 1)

    def gauss(self, sigma):
        """Normal with mean 0 (Box-Muller, one value per call)."""
        u1 = 1.0 - self.uniform(0.0, 1.0)
        u2 = self.uniform(0.0, 1.0)
        return sigma * math.sqrt(-2.0 * math.log(u1)) * math.cos(2.0 * math.pi * u2)

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.integer(0, i)
            items[i], items[j] = items[j], items[i]


# ---------------------------------------------------------------------------------------
# Constellation.

@dataclass
class Satellite:
    prn: int
    plane: int
    sqrt_a: float
    e: float
    i0: float
    omega0: float
    omega: float
    m0: float           # at the reference time
    delta_n: float
    omega_dot: float
    idot: float
    cuc: float
    cus: float
    crc: float
    crs: float
    cic: float
    cis: float
    af0: float          # at the reference time
    af1: float
    tgd: float
    iode: int
    ambiguity_l1: int   # whole cycles added to the L1 phase
    ambiguity_l2: int


def wrap_pi(angle):
    """An angle (rad) brought into [-pi, pi)."""
    return (angle + math.pi) % (2.0 * math.pi) - math.pi


def make_constellation(rng, scenario):
    """Six planes 60 degrees apart in node, four or five satellites each, near-circular
    orbits of about 26560 km at about 55 degrees."""
    count = rng.integer(*scenario.satellite_range)
    prns = list(range(1, 33))
    rng.shuffle(prns)
    prns = sorted(prns[:count])
    per_plane = [count // 6 + (1 if p < count % 6 else 0) for p in range(6)]
    node_base = rng.uniform(-math.pi, math.pi)
    satellites = []
    index = 0
    for plane in range(6):
        plane_node = node_base + plane * math.pi / 3.0 + rng.uniform(-0.03, 0.03)
        phase = rng.uniform(0.0, 2.0 * math.pi)
        for slot in range(per_plane[plane]):
            omega = rng.uniform(-math.pi, math.pi)
            latitude_argument = (phase + slot * 2.0 * math.pi / per_plane[plane]
                                 + rng.uniform(-0.25, 0.25))
            satellites.append(Satellite(
                prn=prns[index], plane=plane,
                sqrt_a=5153.7 + rng.uniform(-0.2, 0.2),
                e=rng.uniform(0.0005, 0.02),
                i0=0.96 + rng.uniform(-0.015, 0.015),
                omega0=wrap_pi(plane_node),
                omega=omega,
                m0=wrap_pi(latitude_argument - omega),
                delta_n=rng.uniform(3.8e-9, 5.4e-9),
                omega_dot=rng.uniform(-8.6e-9, -7.6e-9),
                idot=rng.uniform(-4e-10, 4e-10),
                cuc=rng.uniform(-5e-6, 5e-6),
                cus=rng.uniform(-1e-5, 1e-5),
                crc=rng.uniform(150.0, 350.0),
                crs=rng.uniform(-130.0, 130.0),
                cic=rng.uniform(-2e-7, 2e-7),
                cis=rng.uniform(-2e-7, 2e-7),
                af0=rng.uniform(-5e-4, 5e-4),
                af1=rng.uniform(-1.2e-11, 1.2e-11),
                tgd=rng.uniform(-1.1e-8, 6e-9),
                iode=rng.integer(0, 255),
                ambiguity_l1=rng.integer(-500000, 500000),
                ambiguity_l2=rng.integer(-500000, 500000)))
            index += 1
    satellites.sort(key=lambda s: s.prn)
    return satellites


def make_ephemerides(satellites, scenario):
    """Records every toe_step seconds through the day, each propagated from the same
    elements so that the orbits join up; values kept as they read back from the file."""
    day_start = seconds_of_week(scenario.date, 0, 0, 0.0)
    week = float(gps_week(scenario.date))
    records = []
    for k in range(86400 // scenario.toe_step):
        for sat in satellites:
            toe = day_start + k * scenario.toe_step
            dt = toe - day_start
            n = math.sqrt(GM / sat.sqrt_a ** 6) + sat.delta_n
            raw = {
                "af0": sat.af0 + sat.af1 * dt, "af1": sat.af1, "af2": 0.0,
                "iode": float((sat.iode + k) % 256), "crs": sat.crs, "delta_n": sat.delta_n,
                "m0": wrap_pi(sat.m0 + n * dt), "cuc": sat.cuc, "e": sat.e, "cus": sat.cus,
                "sqrt_a": sat.sqrt_a, "toe": toe, "cic": sat.cic,
                "omega0": wrap_pi(sat.omega0 + sat.omega_dot * dt), "cis": sat.cis,
                "i0": sat.i0 + sat.idot * dt, "crc": sat.crc, "omega": sat.omega,
                "omega_dot": sat.omega_dot, "idot": sat.idot, "l2_codes": 1.0, "week": week,
                "l2p_flag": 0.0, "accuracy": 2.0, "health": 0.0, "tgd": sat.tgd,
                "iodc": float((sat.iode + k) % 256), "transmission_time": toe - 7200.0 + 18.0,
                "fit_interval": 4.0, "spare1": 0.0, "spare2": 0.0,
            }
            values = [read_d19(format_d19(raw[name])) for name in VALUE_NAMES]
            seconds = dt
            toc = (int(seconds // 3600), int(seconds % 3600 // 60), 0.0)
            records.append(Ephemeris(sat.prn, toc, toe, values))
    return records


# ---------------------------------------------------------------------------------------
# Observations.

@dataclass
class Observation:
    prn: int
    elevation: float      # deg
    azimuth: float        # deg
    travel_time: float    # s, true signal travel time
    transmit_time: float  # s of week, GPS time
    geometric_range: float  # m, receiver to satellite at transmit time, receive frame
    sat_clock: float      # s, polynomial + relativistic term (group delay apart)
    relativity: float     # s, the relativistic part of sat_clock
    tgd: float            # s
    troposphere: float    # m
    noise_c1: float       # m
    noise_p2: float       # m
    c1: float             # m, as written
    p2: float             # m, as written
    l1: float             # cycles, as written
    l2: float             # cycles, as written
    ephemeris: Ephemeris = None
    sat_receive_frame: tuple = None   # m, ECEF at receive time
    sat_transmit_frame: tuple = None  # m, ECEF at transmit time


@dataclass
class Epoch:
    clock_time: tuple     # (h, min, s) as written: receiver time
    receive_sow: float    # s of week, receiver time as written
    receiver_clock: float  # s, receiver minus GPS time
    observations: list = field(default_factory=list)


def solve_light_time(eph, receiver, receive_time):
    """Travel time (s), transmit time (s of week), satellite position at transmit time in
    the frame of that instant and in the frame of the receive time (m)."""
    tau = 0.075
    for _ in range(20):
        transmit = receive_time - tau
        sat, _ = broadcast_position(eph, transmit)
        sat_rx = rotate_z(sat, EARTH_ROTATION * tau)
        new_tau = distance(sat_rx, receiver) / SPEED_OF_LIGHT
        converged = abs(new_tau - tau) < 1e-14
        tau = new_tau
        if converged:
            break
    transmit = receive_time - tau
    sat, e_anomaly = broadcast_position(eph, transmit)
    return tau, transmit, sat, rotate_z(sat, EARTH_ROTATION * tau), e_anomaly


def tropospheric_delay(scenario, elevation):
    """Slant delay (m): zenith delay scaled for height, simple elevation mapping."""
    zenith = scenario.zenith_delay * math.exp(-0.000116 * scenario.height)
    s = math.sin(math.radians(elevation))
    return zenith * 1.001 / math.sqrt(0.002001 + s * s)


def round3(x):
    return float("%.3f" % x)


def make_epochs(rng, scenario, receiver, satellites, ephemerides):
    h, m, s = scenario.first_epoch
    first = seconds_of_week(scenario.date, h, m, s)
    wavelength_l1 = SPEED_OF_LIGHT / L1_FREQUENCY
    wavelength_l2 = SPEED_OF_LIGHT / L2_FREQUENCY
    by_prn = {sat.prn: sat for sat in satellites}
    epochs = []
    for k in range(scenario.epoch_count):
        clock_reading = first + k * scenario.interval
        receiver_clock = scenario.clock_offset + scenario.clock_drift * k * scenario.interval
        receive_time = clock_reading - receiver_clock
        seconds_of_day = clock_reading % 86400.0
        epoch = Epoch((int(seconds_of_day // 3600), int(seconds_of_day % 3600 // 60),
                       seconds_of_day % 60.0), clock_reading, receiver_clock)
        visible = []
        for sat in satellites:
            eph = nearest_ephemeris(ephemerides, sat.prn, receive_time)
            tau, transmit, sat_tx, sat_rx, e_anomaly = solve_light_time(eph, receiver,
                                                                         receive_time)
            d = [sat_rx[i] - receiver[i] for i in range(3)]
            east, north, up = east_north_up(scenario.latitude, scenario.longitude, d)
            elevation = math.degrees(math.atan2(up, math.hypot(east, north)))
            if elevation > scenario.elevation_mask:
                azimuth = math.degrees(math.atan2(east, north)) % 360.0
                visible.append((elevation, azimuth, sat.prn, eph, tau, transmit, sat_tx,
                                sat_rx, e_anomaly))
        visible.sort(key=lambda v: -v[0])
        chosen = sorted(visible[:scenario.max_satellites], key=lambda v: v[2])
        for elevation, azimuth, prn, eph, tau, transmit, sat_tx, sat_rx, e_anomaly in chosen:
            rel = relativistic_term(eph, e_anomaly)
            sat_clock = clock_polynomial(eph, transmit) + rel
            geometric = SPEED_OF_LIGHT * tau
            tropo = tropospheric_delay(scenario, elevation)
            clocks = SPEED_OF_LIGHT * (receiver_clock - sat_clock)
            code_l1 = geometric + clocks + SPEED_OF_LIGHT * eph.tgd + tropo
            code_l2 = geometric + clocks + SPEED_OF_LIGHT * GAMMA_L2 * eph.tgd + tropo
            noise_c1 = rng.gauss(scenario.code_noise)
            noise_p2 = rng.gauss(scenario.code_noise)
            sat = by_prn[prn]
            epoch.observations.append(Observation(
                prn=prn, elevation=elevation, azimuth=azimuth, travel_time=tau,
                transmit_time=transmit, geometric_range=geometric, sat_clock=sat_clock,
                relativity=rel, tgd=eph.tgd, troposphere=tropo, noise_c1=noise_c1,
                noise_p2=noise_p2,
                c1=round3(code_l1 + noise_c1), p2=round3(code_l2 + noise_p2),
                l1=round3(code_l1 / wavelength_l1 + sat.ambiguity_l1),
                l2=round3(code_l2 / wavelength_l2 + sat.ambiguity_l2),
                ephemeris=eph, sat_receive_frame=sat_rx, sat_transmit_frame=sat_tx))
        epochs.append(epoch)
    return epochs


# ---------------------------------------------------------------------------------------
# The whole example.

@dataclass
class Example:
    scenario: Scenario
    receiver: tuple        # m, ECEF, as written in the truth file
    approx: tuple          # m, ECEF, as written in the observation header
    satellites: list
    ephemerides: list
    epochs: list


def build_example(scenario=None):
    scenario = scenario or Scenario()
    rng = Random(scenario.seed)
    receiver = tuple(float("%.4f" % c) for c in
                     geodetic_to_ecef(scenario.latitude, scenario.longitude, scenario.height))
    approx = tuple(float("%.4f" % (c + rng.uniform(-scenario.approx_spread,
                                                   scenario.approx_spread)))
                   for c in receiver)
    satellites = make_constellation(rng, scenario)
    ephemerides = make_ephemerides(satellites, scenario)
    epochs = make_epochs(rng, scenario, receiver, satellites, ephemerides)
    return Example(scenario, receiver, approx, satellites, ephemerides, epochs)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seed", type=int, default=Scenario.seed)
    parser.add_argument("--out", default=str(pathlib.Path(__file__).resolve().parent.parent
                                             / "examples"))
    args = parser.parse_args(argv)
    example = build_example(Scenario(seed=args.seed))
    write_example(example, args.out)
    counts = [len(e.observations) for e in example.epochs]
    print("%d satellites, %d ephemeris records, %d epochs with %d to %d satellites, in %s"
          % (len(example.satellites), len(example.ephemerides), len(example.epochs),
             min(counts), max(counts), args.out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
