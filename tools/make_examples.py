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

# Constants of the standard broadcast user algorithm and of WGS-84.
GM = 3.986005e14                  # m^3/s^2
EARTH_ROTATION = 7.2921151467e-5  # rad/s
SPEED_OF_LIGHT = 299792458.0      # m/s
RELATIVITY_F = -4.442807633e-10   # s/m^(1/2)
HALF_WEEK = 302400.0              # s
WEEK = 604800.0                   # s
WGS84_A = 6378137.0               # m
WGS84_F = 1.0 / 298.257223563
L1_FREQUENCY = 1575.42e6          # Hz
L2_FREQUENCY = 1227.60e6          # Hz
GAMMA_L2 = (77.0 / 60.0) ** 2     # (f1/f2)^2, scales the group delay on L2
GPS_ORIGIN = datetime.date(1980, 1, 6)

OBSERVATION_NAME = "exem1370.23o"
NAVIGATION_NAME = "exem1370.23n"
TRUTH_NAME = "truth.txt"
PROGRAM_NAME = "make_examples"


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
# Time and coordinates.

def seconds_of_week(date, hour, minute, second):
    """GPS seconds of the week of a date and time of day (GPS time)."""
    day = (date - GPS_ORIGIN).days % 7
    return day * 86400.0 + hour * 3600.0 + minute * 60.0 + second


def gps_week(date):
    """Continuous GPS week number of a date."""
    return (date - GPS_ORIGIN).days // 7


def wrap_half_week(t):
    """Brings a time difference into the half week either side of zero."""
    if t > HALF_WEEK:
        return t - WEEK
    if t < -HALF_WEEK:
        return t + WEEK
    return t


def geodetic_to_ecef(latitude, longitude, height):
    """WGS-84 geodetic coordinates (deg, deg, m) to ECEF (m)."""
    lat = math.radians(latitude)
    lon = math.radians(longitude)
    e2 = WGS84_F * (2.0 - WGS84_F)
    n = WGS84_A / math.sqrt(1.0 - e2 * math.sin(lat) ** 2)
    return ((n + height) * math.cos(lat) * math.cos(lon),
            (n + height) * math.cos(lat) * math.sin(lon),
            (n * (1.0 - e2) + height) * math.sin(lat))


def east_north_up(latitude, longitude, d):
    """Components of the ECEF vector d (m) along east, north and up at a site (deg, deg)."""
    lat = math.radians(latitude)
    lon = math.radians(longitude)
    east = -math.sin(lon) * d[0] + math.cos(lon) * d[1]
    north = (-math.sin(lat) * math.cos(lon) * d[0] - math.sin(lat) * math.sin(lon) * d[1]
             + math.cos(lat) * d[2])
    up = (math.cos(lat) * math.cos(lon) * d[0] + math.cos(lat) * math.sin(lon) * d[1]
          + math.sin(lat) * d[2])
    return east, north, up


def rotate_z(p, angle):
    """Coordinates of the point p (m) in a frame turned by angle (rad) about the z axis."""
    c = math.cos(angle)
    s = math.sin(angle)
    return (c * p[0] + s * p[1], -s * p[0] + c * p[1], p[2])


def distance(a, b):
    return math.sqrt((a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2)


# ---------------------------------------------------------------------------------------
# Broadcast ephemeris: the 31 values of a RINEX 2 record, in file order.

VALUE_NAMES = ("af0", "af1", "af2", "iode", "crs", "delta_n", "m0", "cuc", "e", "cus",
               "sqrt_a", "toe", "cic", "omega0", "cis", "i0", "crc", "omega", "omega_dot",
               "idot", "l2_codes", "week", "l2p_flag", "accuracy", "health", "tgd", "iodc",
               "transmission_time", "fit_interval", "spare1", "spare2")
SLOT = {name: index for index, name in enumerate(VALUE_NAMES)}


@dataclass
class Ephemeris:
    prn: int
    toc: tuple            # (hour, minute, second) of the record's clock epoch
    toc_sow: float        # s of the week
    values: list          # 31 doubles, exactly as they read back from the file

    def __getattr__(self, name):
        if name in SLOT:
            return self.values[SLOT[name]]
        raise AttributeError(name)


def format_d19(value):
    """A value in the 19 characters of a RINEX 2 D19.12 field, with the leading zero
    dropped so that a blank always leads: '  .123456789012D-03', ' -.123456789012D+04'."""
    if value == 0.0:
        return "  .000000000000D+00"
    text = "%.11E" % abs(value)  # d.ddddddddddd E+xx, 12 significant digits
    mantissa, exponent = text.split("E")
    digits = mantissa.replace(".", "")
    exponent = int(exponent) + 1
    if not -99 <= exponent <= 99:
        raise ValueError("exponent out of range: %r" % value)
    sign = "-" if value < 0 else " "
    return " %s.%sD%s%02d" % (sign, digits, "-" if exponent < 0 else "+", abs(exponent))


def read_d19(text):
    return float(text.replace("D", "E"))


def broadcast_position(eph, t, gm=GM, earth_rotation=EARTH_ROTATION):
    """ECEF position (m) at GPS time t (s of week) in the frame of that instant, and the
    eccentric anomaly (rad), by the standard broadcast user algorithm."""
    a = eph.sqrt_a ** 2
    n = math.sqrt(gm / a ** 3) + eph.delta_n
    tk = wrap_half_week(t - eph.toe)
    m = eph.m0 + n * tk
    e_anomaly = m
    for _ in range(50):
        step = (e_anomaly - eph.e * math.sin(e_anomaly) - m) / (1.0 - eph.e * math.cos(e_anomaly))
        e_anomaly -= step
        if abs(step) < 1e-15:
            break
    v = math.atan2(math.sqrt(1.0 - eph.e ** 2) * math.sin(e_anomaly),
                   math.cos(e_anomaly) - eph.e)
    phi = v + eph.omega
    s2 = math.sin(2.0 * phi)
    c2 = math.cos(2.0 * phi)
    u = phi + eph.cus * s2 + eph.cuc * c2
    r = a * (1.0 - eph.e * math.cos(e_anomaly)) + eph.crs * s2 + eph.crc * c2
    inc = eph.i0 + eph.idot * tk + eph.cis * s2 + eph.cic * c2
    node = eph.omega0 + (eph.omega_dot - earth_rotation) * tk - earth_rotation * eph.toe
    xp = r * math.cos(u)
    yp = r * math.sin(u)
    return ((xp * math.cos(node) - yp * math.cos(inc) * math.sin(node),
             xp * math.sin(node) + yp * math.cos(inc) * math.cos(node),
             yp * math.sin(inc)), e_anomaly)


def clock_polynomial(eph, t):
    """Satellite clock offset (s) from af0, af1, af2 about toc, at GPS time t."""
    d = wrap_half_week(t - eph.toc_sow)
    return eph.af0 + eph.af1 * d + eph.af2 * d * d


def relativistic_term(eph, e_anomaly):
    """Periodic relativistic clock term (s) of the eccentric orbit."""
    return RELATIVITY_F * eph.e * eph.sqrt_a * math.sin(e_anomaly)


def nearest_ephemeris(ephemerides, prn, t):
    """The record of the PRN whose toe is nearest to t; the earlier one on a tie."""
    best = None
    for eph in ephemerides:
        if eph.prn == prn and (best is None or
                               abs(wrap_half_week(t - eph.toe)) <
                               abs(wrap_half_week(t - best.toe))):
            best = eph
    return best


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


def header_line(text, label):
    return "%-60s%s" % (text, label)


def navigation_text(example):
    sc = example.scenario
    lines = [
        header_line("     2.11           N: GPS NAV DATA", "RINEX VERSION / TYPE"),
        header_line("%-20s%-20s%s" % (PROGRAM_NAME, "tavorin",
                                      sc.date.strftime("%Y%m%d") + " 000000 UTC"),
                    "PGM / RUN BY / DATE"),
        header_line("Made-up constellation of %d satellites, seed %d"
                    % (len(example.satellites), sc.seed), "COMMENT"),
        header_line("No ionosphere in the example: ION ALPHA/BETA left out", "COMMENT"),
        header_line("%6d" % 18, "LEAP SECONDS"),
        header_line("", "END OF HEADER"),
    ]
    yy = sc.date.year % 100
    for eph in sorted(example.ephemerides, key=lambda e: (e.prn, e.toe)):
        v = [format_d19(x) for x in eph.values]
        lines.append("%2d %02d %2d %2d %2d %2d%5.1f%s%s%s" % (
            eph.prn, yy, sc.date.month, sc.date.day, eph.toc[0], eph.toc[1], eph.toc[2],
            v[0], v[1], v[2]))
        for row in range(7):
            lines.append("   " + "".join(v[3 + 4 * row:7 + 4 * row]))
    return "\n".join(lines) + "\n"


def observation_text(example):
    sc = example.scenario
    first = example.epochs[0]
    lines = [
        header_line("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE"),
        header_line("%-20s%-20s%s" % (PROGRAM_NAME, "tavorin",
                                      sc.date.strftime("%Y%m%d") + " 000000 UTC"),
                    "PGM / RUN BY / DATE"),
        header_line("Made-up receiver and constellation, seed %d" % sc.seed, "COMMENT"),
        header_line("EXEMPLO", "MARKER NAME"),
        header_line("%-20s%-40s" % ("tavorin", "tavorin"), "OBSERVER / AGENCY"),
        header_line("%-20s%-20s%-20s" % ("1", "SIMULATED", "1.0"), "REC # / TYPE / VERS"),
        header_line("%-20s%-20s" % ("1", "SIMULATED"), "ANT # / TYPE"),
        header_line("%14.4f%14.4f%14.4f" % example.approx, "APPROX POSITION XYZ"),
        header_line("%14.4f%14.4f%14.4f" % (0.0, 0.0, 0.0), "ANTENNA: DELTA H/E/N"),
        header_line("%6d%6d" % (1, 1), "WAVELENGTH FACT L1/2"),
        header_line("%6d    L1    L2    C1    P2" % 4, "# / TYPES OF OBSERV"),
        header_line("%10.3f" % sc.interval, "INTERVAL"),
        header_line("%6d%6d%6d%6d%6d%13.7f     GPS" % (
            sc.date.year, sc.date.month, sc.date.day, first.clock_time[0],
            first.clock_time[1], first.clock_time[2]), "TIME OF FIRST OBS"),
        header_line("%6d" % 0, "RCV CLOCK OFFS APPL"),
        header_line("", "END OF HEADER"),
    ]
    yy = sc.date.year % 100
    for epoch in example.epochs:
        sats = "".join("G%02d" % o.prn for o in epoch.observations)
        head = " %02d %2d %2d %2d %2d%11.7f  %d%3d%s" % (
            yy, sc.date.month, sc.date.day, epoch.clock_time[0], epoch.clock_time[1],
            epoch.clock_time[2], 0, len(epoch.observations), sats)
        lines.append("%-68s%12.9f" % (head, epoch.receiver_clock))
        for o in epoch.observations:
            lines.append("".join("%14.3f  " % x for x in (o.l1, o.l2, o.c1, o.p2)).rstrip())
    return "\n".join(lines) + "\n"


def truth_text(example):
    sc = example.scenario
    lat, lon = sc.latitude, sc.longitude
    out = [
        "# Truth of the example files, written by tools/make_examples.py; do not edit.",
        "# Rebuild: python3 tools/make_examples.py --seed %d" % sc.seed,
        "",
        "[files]",
        "observation = %s" % OBSERVATION_NAME,
        "navigation = %s" % NAVIGATION_NAME,
        "",
        "[receiver]",
        "x = %.4f  # m, ECEF" % example.receiver[0],
        "y = %.4f  # m, ECEF" % example.receiver[1],
        "z = %.4f  # m, ECEF" % example.receiver[2],
        "latitude = %.6f  # deg, WGS-84 geodetic" % lat,
        "longitude = %.6f  # deg" % lon,
        "height = %.3f  # m above the ellipsoid" % sc.height,
        "approx_x = %.4f  # m, header APPROX POSITION XYZ" % example.approx[0],
        "approx_y = %.4f  # m" % example.approx[1],
        "approx_z = %.4f  # m" % example.approx[2],
        "clock_offset = %.6e  # s, receiver minus GPS time at the first epoch"
        % sc.clock_offset,
        "clock_drift = %.6e  # s/s" % sc.clock_drift,
        "",
        "[generator]",
        "seed = %d" % sc.seed,
        "date = %s  # GPS week %d" % (sc.date.isoformat(), gps_week(sc.date)),
        "first_epoch = %02d:%02d:%06.3f  # receiver time" % sc.first_epoch,
        "epochs = %d" % sc.epoch_count,
        "interval = %.1f  # s" % sc.interval,
        "satellites = %d  # in the constellation" % len(example.satellites),
        "ephemeris_records = %d  # toe every %d s through the day"
        % (len(example.ephemerides), sc.toe_step),
        "elevation_mask = %.1f  # deg" % sc.elevation_mask,
        "max_satellites = %d  # per epoch, the highest" % sc.max_satellites,
        "code_noise = %.3f  # m, standard deviation of C1 and P2" % sc.code_noise,
        "zenith_delay = %.3f  # m at sea level, times exp(-0.000116 h), mapping "
        "1.001/sqrt(0.002001 + sin^2 el)" % sc.zenith_delay,
        "ionosphere = none",
        "relativity = F e sqrt(A) sin E in the satellite clock, F = %.9e s/m^0.5"
        % RELATIVITY_F,
        "group_delay = TGD on C1, %.6f TGD on P2" % GAMMA_L2,
        "earth_rotation_during_travel = yes",
        "gm = %.6e  # m^3/s^2" % GM,
        "earth_rotation = %.10e  # rad/s" % EARTH_ROTATION,
        "speed_of_light = %.1f  # m/s" % SPEED_OF_LIGHT,
        "",
        "[epochs]",
        "# epoch receiver_time receiver_clock_s satellites",
    ]
    for k, epoch in enumerate(example.epochs, start=1):
        out.append("%d %02d:%02d:%06.3f %.12e %s" % (
            k, epoch.clock_time[0], epoch.clock_time[1], epoch.clock_time[2],
            epoch.receiver_clock, " ".join("G%02d" % o.prn for o in epoch.observations)))
    out += [
        "",
        "[observations]",
        "# epoch prn elevation_deg azimuth_deg travel_time_s range_m sat_clock_s "
        "relativity_s tgd_s troposphere_m noise_c1_m",
    ]
    for k, epoch in enumerate(example.epochs, start=1):
        for o in epoch.observations:
            out.append("%d G%02d %.3f %.3f %.12e %.4f %.12e %.6e %.6e %.4f %.4f" % (
                k, o.prn, o.elevation, o.azimuth, o.travel_time, o.geometric_range, o.sat_clock,
                o.relativity, o.tgd, o.troposphere, o.noise_c1))
    return "\n".join(out) + "\n"


def write_example(example, folder):
    folder = pathlib.Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    for name, text in ((OBSERVATION_NAME, observation_text(example)),
                       (NAVIGATION_NAME, navigation_text(example)),
                       (TRUTH_NAME, truth_text(example))):
        (folder / name).write_bytes(text.encode("ascii"))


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
