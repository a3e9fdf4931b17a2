"""GPS time, WGS-84 coordinates and the broadcast orbit and clock by the standard user
algorithm, with its own constants: the physics the example data are made from, and the
tests' independent reference.
"""
import datetime
import math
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
