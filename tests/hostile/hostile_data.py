"""Inputs for the hostile-input table, made at test time, and the listings they must give.

The files are in the standard RINEX 2 columns and, at the same time, in the token layout the
program reads (a blank before every value, zero-padded PRNs, a clock offset on every epoch).

A made-up constellation on Keplerian orbits (no harmonic terms, clocks at zero) and a static
receiver whose pseudoranges are geometric ranges at transmit time, so that the processing
converges. Every field of both files is kept as the text written, so that a case can put any
text in any one field. The expected listings are formatted here from that text, after the
listing formats of options 2 and 4.
"""
import math
import struct

GM = 3.98601e14                  # m^3/s^2, the program's own value
EARTH_ROTATION = 7.292115147e-5  # rad/s, the program's own value
SPEED_OF_LIGHT = 299792458.0     # m/s

# Wednesday 2005-04-06 12:00:00 GPS time: seconds of the GPS week and the civil fields.
FIRST_EPOCH_SOW = 3 * 86400 + 12 * 3600
WEEK_START_DAY = 3  # 2005-04-03 was a Sunday
YEAR, MONTH = 5, 4

RECEIVER = (-3976219.5082, 3382372.5671, 3652512.9849)  # m, ECEF
HEADER_APPROX = ("-3976221.0000", "3382370.0000", "3652515.0000")  # a few metres off


def float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


def civil(sow):
    """Day, hour, minute and seconds of a time in the week of the data."""
    day = WEEK_START_DAY + int(sow // 86400)
    rest = sow - (day - WEEK_START_DAY) * 86400
    return day, int(rest // 3600), int(rest % 3600 // 60), rest % 60


class Orbit:
    """A satellite on a Keplerian orbit; elements at a reference toe."""

    def __init__(self, prn):
        plane, slot = divmod(prn - 1, 4)
        self.prn = prn
        self.sqrt_a = 5153.6
        self.e = 0.004 + 0.001 * slot
        self.i0 = math.radians(55.0)
        self.omega0 = math.radians(10.0 + 45.0 * plane)
        self.omega = 0.3 + 0.1 * plane
        self.m0_ref = math.radians(90.0 * slot + 37.0 * plane)
        self.toe_ref = FIRST_EPOCH_SOW

    def mean_motion(self):
        return math.sqrt(GM / self.sqrt_a ** 6)

    def m0(self, toe):
        return self.m0_ref + self.mean_motion() * (toe - self.toe_ref)

    def position(self, t, toe):
        a = self.sqrt_a ** 2
        tk = t - toe
        mean = self.m0(toe) + self.mean_motion() * tk
        ecc = mean
        for _ in range(30):
            ecc = mean + self.e * math.sin(ecc)
        true = math.atan2(math.sqrt(1 - self.e ** 2) * math.sin(ecc), math.cos(ecc) - self.e)
        u = true + self.omega
        r = a * (1 - self.e * math.cos(ecc))
        x, y = r * math.cos(u), r * math.sin(u)
        node = self.omega0 - EARTH_ROTATION * tk - EARTH_ROTATION * toe
        return (x * math.cos(node) - y * math.cos(self.i0) * math.sin(node),
                x * math.sin(node) + y * math.cos(self.i0) * math.cos(node),
                y * math.sin(self.i0))


def pseudorange(orbit, receive_sow, toe):
    travel = 0.075
    for _ in range(5):
        sat = orbit.position(receive_sow - travel, toe)
        travel = math.dist(sat, RECEIVER) / SPEED_OF_LIGHT
    return travel * SPEED_OF_LIGHT


def elevation(orbit, sow):
    sat = orbit.position(sow, sow)
    los = [s - r for s, r in zip(sat, RECEIVER)]
    up = [r / math.hypot(*RECEIVER) for r in RECEIVER]
    return math.degrees(math.asin(sum(a * b for a, b in zip(los, up)) / math.hypot(*los)))


def visible_prns(count):
    """The first count PRNs of the 32 above 15 degrees at the first epoch."""
    prns = [p for p in range(1, 33) if elevation(Orbit(p), FIRST_EPOCH_SOW) > 15.0]
    if len(prns) < count:
        raise AssertionError("constellation too thin: %r" % prns)
    return prns[:count]


def d_text(value):
    # Eleven decimals keep a blank before every value in its 19 columns, negative or not.
    return ("%.11E" % value).replace("E", "D")


# ---------------------------------------------------------------------------------------
# Observation file: the header position, then epochs of (prn, four value texts).


def make_epoch(index, prns):
    sow = FIRST_EPOCH_SOW + 30 * index
    day, hour, minute, second = civil(sow)
    satellites = []
    for prn in prns:
        rho = pseudorange(Orbit(prn), sow, FIRST_EPOCH_SOW)
        satellites.append([prn, ["%.3f" % (rho / 0.19029367), "%.3f" % (rho / 0.24421021),
                                 "%.3f" % rho, "%.3f" % (rho + 1.5)]])
    return {"year": "%02d" % YEAR, "month": str(MONTH), "day": str(day), "hour": str(hour),
            "minute": str(minute), "second": "%.7f" % second, "flag": "0",
            "clock": "0.000000000", "satellites": satellites}


def make_observations(epoch_count, prns):
    return {"approx": list(HEADER_APPROX),
            "epochs": [make_epoch(e, prns) for e in range(epoch_count)]}


def observation_text(obs):
    lines = ["     2.10           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE",
             "hostile             test                                    PGM / RUN BY / DATE",
             "".join("%14s" % v for v in obs["approx"]) + " " * 18 + "APPROX POSITION XYZ",
             "     4    L1    L2    C1    P2                              # / TYPES OF OBSERV",
             "                                                            END OF HEADER"]
    for epoch in obs["epochs"]:
        sats = epoch["satellites"]
        entries = ["G%02d" % prn for prn, _ in sats]
        head = " %s %2s %2s %2s %2s%11s  %s%3d%-36s%12s" % (
            epoch["year"], epoch["month"], epoch["day"], epoch["hour"], epoch["minute"],
            epoch["second"], epoch["flag"], len(sats), "".join(entries[:12]), epoch["clock"])
        lines.append(head)
        # More than 12 satellites continue on the next lines, as RINEX 2 writes them.
        for first in range(12, len(entries), 12):
            lines.append(" " * 32 + "".join(entries[first:first + 12]))
        for _, values in sats:
            lines.append("".join("%14s  " % v for v in values).rstrip())
    return "\n".join(lines) + "\n"


def observation_listing(obs, epochs_kept=None):
    x, y, z = (float(v) for v in obs["approx"])
    out = "\n\nCoordenadas Aproximadas: (x) %f (y) %f  (Z) %f\n" % (x, y, z)
    epochs = obs["epochs"] if epochs_kept is None else obs["epochs"][:epochs_kept]
    for number, epoch in enumerate(epochs, start=1):
        sats = epoch["satellites"]
        out += "\n\nEPOCA : %d" % number
        out += "\nTotal Satelites : %d " % len(sats)
        out += "\nANO: %d MES: %d DIA: %d HORA: %d MIN: %d SEG: %f \n" % (
            int(epoch["year"]), int(epoch["month"]), int(epoch["day"]), int(epoch["hour"]),
            int(epoch["minute"]), float32(float(epoch["second"])))
        for prn, values in sats:
            out += "\n  PseudoDist  SAT[%d] = %f " % (prn, float(values[2]))
    return out


def without_prn(obs, prn):
    copy = {"approx": list(obs["approx"]), "epochs": []}
    for epoch in obs["epochs"]:
        e = dict(epoch)
        e["satellites"] = [s for s in epoch["satellites"] if s[0] != prn]
        copy["epochs"].append(e)
    return copy


# ---------------------------------------------------------------------------------------
# Navigation file: records of PRN, epoch fields and 31 value texts.


def make_record(prn, toe):
    orbit = Orbit(prn)
    day, hour, minute, second = civil(toe)
    values = [0.0] * 31
    values[3] = 1.0
    values[6] = math.remainder(orbit.m0(toe), 2 * math.pi)
    values[8] = orbit.e
    values[10] = orbit.sqrt_a
    values[11] = toe
    values[13] = orbit.omega0
    values[15] = orbit.i0
    values[17] = orbit.omega
    values[20] = 1.0
    values[21] = 1316.0
    values[23] = 2.0
    values[26] = 1.0
    values[27] = toe - 30.0
    values[28] = 4.0
    return {"prn": str(prn), "year": "%02d" % YEAR, "month": str(MONTH), "day": str(day),
            "hour": str(hour), "minute": str(minute), "second": "%.1f" % second,
            "values": [d_text(v) for v in values]}


def navigation_text(records):
    lines = ["     2.10           N: GPS NAV DATA                         RINEX VERSION / TYPE",
             "hostile             test                                    PGM / RUN BY / DATE",
             "                                                            END OF HEADER"]
    for r in records:
        v = r["values"]
        lines.append("%2s %s %2s %2s %2s %2s%5s" % (
            r["prn"], r["year"], r["month"], r["day"], r["hour"], r["minute"], r["second"])
            + "".join("%19s" % t for t in v[0:3]))
        for first in range(3, 31, 4):
            lines.append("   " + "".join("%19s" % t for t in v[first:first + 4]))
    return "\n".join(lines) + "\n"


SLOT_FORMATS = (["%1.11E\t", "%1.11E\t", "%1.11E\n"]
                + ["\t%1.11E\t", "%1.11E\t", "%1.11E\t", "%1.11E\n"] * 6
                + ["\t%1.11E\t", "%1.11E\t", "%1.11E\t", "%1.11E\n\n"])


def navigation_listing(records):
    out = ""
    for number, r in enumerate(records, start=1):
        out += " %d Item \n\n" % number
        out += "\n%d" % int(r["prn"])
        for name in ("year", "month", "day", "hour", "minute"):
            out += " %2d" % int(r[name])
        out += " %2.3f\t\t" % float32(float(r["second"]))
        for form, text in zip(SLOT_FORMATS, r["values"]):
            out += form % float(text.replace("D", "E"))
    return out
