#!/usr/bin/env python3
"""A synthetic multi-GNSS day at 1 s for the lab's memory benchmark.

    bench/make_gnss_day.py NAV OUT [--epochs 86400] [--station X Y Z] [--seed 1]

Writes a RINEX 3.04 observation file of a receiver standing still at the station (ESBC's
header position by default) with one code pseudorange per satellite: GPS C1C, GLONASS C1C,
Galileo C1C and BeiDou C2I, for every healthy satellite above 10 degrees that the
navigation file (a RINEX 3 mixed file: the ESBC day's by default in bench/memory.sh) has a
record for. The day is the one that holds most of the navigation file's records, from its midnight.

The ranges are worked out here, independently of the lab: each system's broadcast orbit
(GPS, Galileo and BeiDou Keplerian elements with their own GM and Earth rate, BeiDou GEO
through the 5 degree tilted frame, GLONASS state vectors by Runge-Kutta with J2 and the
message's luni-solar terms), light time with the Earth's rotation, the satellite clock with
its relativistic term and group delay (TGD, BGD E1-E5b, TGD1), GPS's Klobuchar ionosphere
scaled to each frequency, a Saastamoinen troposphere, a receiver clock of tens of
microseconds and 0.3 m of Gaussian noise. They are computed at 30 s nodes and interpolated
to each second by a cubic through four nodes (millimetres); the file is written as it goes.
"""
import argparse
import gzip
import math
import random
import sys

C = 299792458.0
OMEGA_WGS = 7.2921151467e-5
KEPLER = {  # system: GM, Earth rate
    "G": (3.986005e14, 7.2921151467e-5),
    "E": (3.986004418e14, 7.2921151467e-5),
    "C": (3.986004418e14, 7.2921150e-5),
}
GLO_GM, GLO_AE, GLO_J2, GLO_OMEGA = 3.9860044e14, 6378136.0, 1.0826257e-3, 7.292115e-5
F_L1, F_B1I = 1575.42e6, 1561.098e6
LEAP = 18  # GPS - UTC in 2020
WEEK = 604800.0
NODE = 30  # seconds between nodes
CODES = {"G": "C1C", "R": "C1C", "E": "C1C", "C": "C2I"}
MASK = math.radians(10.0)


def open_text(path):
    with open(path, "rb") as f:
        gz = f.read(2) == b"\x1f\x8b"
    return gzip.open(path, "rt", errors="replace") if gz else open(path, errors="replace")


def gps_seconds(y, mo, d, h, mi, s):
    """Seconds since the GPS epoch (1980-01-06) of a calendar time in the same scale."""
    a = (14 - mo) // 12
    yy, mm = y + 4800 - a, mo + 12 * a - 3
    jdn = d + (153 * mm + 2) // 5 + 365 * yy + yy // 4 - yy // 100 + yy // 400 - 32045
    return (jdn - 2444245) * 86400.0 + h * 3600 + mi * 60 + s


def value(text):
    text = text.strip().replace("D", "E").replace("d", "e")
    return float(text) if text else 0.0


def read_navigation(path):
    """{system: {prn: [record]}} of the Keplerian and GLONASS records, and the header's
    GPS Klobuchar coefficients."""
    records = {"G": {}, "E": {}, "C": {}, "R": {}}
    alpha, beta = [0.0] * 4, [0.0] * 4
    with open_text(path) as f:
        for line in f:
            if line[60:73] == "END OF HEADER":
                break
            if line[60:76] == "IONOSPHERIC CORR":
                coefficients = [value(line[5 + 12 * k:17 + 12 * k]) for k in range(4)]
                if line.startswith("GPSA"):
                    alpha = coefficients
                elif line.startswith("GPSB"):
                    beta = coefficients
        lines = f.read().splitlines()
    i = 0
    while i < len(lines):
        head = lines[i]
        i += 1
        if not head or head[0] == " ":
            continue
        body = []
        while i < len(lines) and lines[i].startswith("    "):
            body.append(lines[i])
            i += 1
        system = head[0]
        if system not in records:
            continue
        prn = int(head[1:3])
        t = [int(head[4:8]), int(head[9:11]), int(head[12:14]), int(head[15:17]),
             int(head[18:20]), int(head[21:23])]
        v = [value(head[23 + 19 * k:42 + 19 * k]) for k in range(3)]
        for line in body:
            v += [value(line[4 + 19 * k:23 + 19 * k]) for k in range(4)]
        if system == "R":
            if len(v) < 15 or v[6] != 0.0:
                continue
            tb = gps_seconds(*t) + LEAP  # UTC(SU) - 3 h is written as UTC
            records["R"].setdefault(prn, []).append(
                {"t": tb, "clock": v[0], "gamma": v[1],
                 "r": [v[3] * 1e3, v[7] * 1e3, v[11] * 1e3],
                 "v": [v[4] * 1e3, v[8] * 1e3, v[12] * 1e3],
                 "a": [v[5] * 1e3, v[9] * 1e3, v[13] * 1e3], "k": int(v[10])})
            continue
        if len(v) < 27 or v[24] != 0.0:
            continue  # short or unhealthy
        if system == "E" and not (int(v[20]) & 5):
            continue  # F/NAV: E1 users take I/NAV
        shift = 14.0 if system == "C" else 0.0  # BDT + 14 s = GPS time
        week = v[21] + (1356 if system == "C" else 0)
        toe = week * WEEK + v[11] + shift
        toc = gps_seconds(*t) + shift
        delay = v[26] if system == "E" else v[25]  # BGD E5b/E1, TGD, TGD1
        geo = system == "C" and (prn <= 5 or prn >= 59)
        records[system].setdefault(prn, []).append(
            {"t": toe, "toc": toc, "af": v[0:3], "crs": v[4], "dn": v[5], "m0": v[6],
             "cuc": v[7], "e": v[8], "cus": v[9], "a": v[10] ** 2, "cic": v[12],
             "omega0": v[13], "cis": v[14], "i0": v[15], "crc": v[16], "w": v[17],
             "omegadot": v[18], "idot": v[19], "toe_sow": v[11], "delay": delay, "geo": geo})
    return records, alpha, beta


def kepler(rec, system, t):
    """ECEF position and clock offset (relativity and group delay in) at GPS time t."""
    gm, rate = KEPLER[system]
    tk = t - rec["t"]
    n = math.sqrt(gm / rec["a"] ** 3) + rec["dn"]
    m = rec["m0"] + n * tk
    e = rec["e"]
    big_e = m
    for _ in range(30):
        step = (big_e - e * math.sin(big_e) - m) / (1 - e * math.cos(big_e))
        big_e -= step
        if abs(step) < 1e-13:
            break
    nu = math.atan2(math.sqrt(1 - e * e) * math.sin(big_e), math.cos(big_e) - e)
    phi = nu + rec["w"]
    s2, c2 = math.sin(2 * phi), math.cos(2 * phi)
    u = phi + rec["cuc"] * c2 + rec["cus"] * s2
    r = rec["a"] * (1 - e * math.cos(big_e)) + rec["crc"] * c2 + rec["crs"] * s2
    inc = rec["i0"] + rec["idot"] * tk + rec["cic"] * c2 + rec["cis"] * s2
    xp, yp = r * math.cos(u), r * math.sin(u)
    if rec["geo"]:
        omega = rec["omega0"] + rec["omegadot"] * tk - rate * rec["toe_sow"]
        xg = xp * math.cos(omega) - yp * math.cos(inc) * math.sin(omega)
        yg = xp * math.sin(omega) + yp * math.cos(inc) * math.cos(omega)
        zg = yp * math.sin(inc)
        c5, s5 = math.cos(math.radians(-5.0)), math.sin(math.radians(-5.0))
        y1, z1 = c5 * yg + s5 * zg, -s5 * yg + c5 * zg
        cz, sz = math.cos(rate * tk), math.sin(rate * tk)
        x, y, z = cz * xg + sz * y1, -sz * xg + cz * y1, z1
    else:
        omega = rec["omega0"] + (rec["omegadot"] - rate) * tk - rate * rec["toe_sow"]
        x = xp * math.cos(omega) - yp * math.cos(inc) * math.sin(omega)
        y = xp * math.sin(omega) + yp * math.cos(inc) * math.cos(omega)
        z = yp * math.sin(inc)
    dt = t - rec["toc"]
    af = rec["af"]
    clock = (af[0] + af[1] * dt + af[2] * dt * dt
             - 2 * math.sqrt(gm * rec["a"]) / C ** 2 * e * math.sin(big_e) - rec["delay"])
    return (x, y, z), clock


def glonass_acceleration(r, v, a_ls):
    x, y, z = r
    rr = x * x + y * y + z * z
    rn = math.sqrt(rr)
    mu = GLO_GM / (rr * rn)
    j = 1.5 * GLO_J2 * GLO_GM * GLO_AE ** 2 / (rr * rr * rn)
    zz = 5 * z * z / rr
    w2 = GLO_OMEGA ** 2
    return (-mu * x - j * x * (1 - zz) + w2 * x + 2 * GLO_OMEGA * v[1] + a_ls[0],
            -mu * y - j * y * (1 - zz) + w2 * y - 2 * GLO_OMEGA * v[0] + a_ls[1],
            -mu * z - j * z * (3 - zz) + a_ls[2])


def rk4(r, v, a_ls, h):
    def f(state):
        acc = glonass_acceleration(state[:3], state[3:], a_ls)
        return state[3:] + list(acc)
    s = r + v
    k1 = f(s)
    k2 = f([s[i] + h / 2 * k1[i] for i in range(6)])
    k3 = f([s[i] + h / 2 * k2[i] for i in range(6)])
    k4 = f([s[i] + h * k3[i] for i in range(6)])
    s = [s[i] + h / 6 * (k1[i] + 2 * k2[i] + 2 * k3[i] + k4[i]) for i in range(6)]
    return s[:3], s[3:]


def glonass_states(rec, times):
    """{node time: (r, v, a)} of a GLONASS record at the node times within 15 min of tb,
    integrated outward from tb in steps of at most 30 s."""
    out = {}
    for direction in (1, -1):
        t, r, v = rec["t"], list(rec["r"]), list(rec["v"])
        for node in sorted((n for n in times if 0 <= direction * (n - rec["t"]) <= 900),
                           key=lambda n: direction * n):
            while abs(node - t) > 1e-9:
                h = max(-30.0, min(30.0, node - t))
                r, v = rk4(r, v, rec["a"], h)
                t += h
            out[node] = (r, v, glonass_acceleration(r, v, rec["a"]))
    return out


def geodetic(x, y, z):
    a, f = 6378137.0, 1 / 298.257223563
    e2 = f * (2 - f)
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1 - e2))
    for _ in range(10):
        n = a / math.sqrt(1 - e2 * math.sin(lat) ** 2)
        h = p / math.cos(lat) - n
        lat = math.atan2(z, p * (1 - e2 * n / (n + h)))
    return lat, math.atan2(y, x), h


def klobuchar(alpha, beta, lat, lon, az, el, t):
    """GPS L1 ionospheric delay (m), the ICD's algorithm in semicircles."""
    e = el / math.pi
    psi = 0.0137 / (e + 0.11) - 0.022
    phi = lat / math.pi + psi * math.cos(az)
    phi = max(-0.416, min(0.416, phi))
    lam = lon / math.pi + psi * math.sin(az) / math.cos(phi * math.pi)
    phim = phi + 0.064 * math.cos((lam - 1.617) * math.pi)
    local = (43200 * lam + t) % 86400
    f = 1 + 16 * (0.53 - e) ** 3
    amp = max(0.0, sum(alpha[k] * phim ** k for k in range(4)))
    per = max(72000.0, sum(beta[k] * phim ** k for k in range(4)))
    x = 2 * math.pi * (local - 50400) / per
    delay = 5e-9 + (amp * (1 - x * x / 2 + x ** 4 / 24) if abs(x) < 1.57 else 0.0)
    return C * f * delay


def saastamoinen(lat, height, el):
    """Standard atmosphere at the height (15 C and 1013.25 hPa at sea level, 70 %)."""
    pressure = 1013.25 * (1 - 2.2557e-5 * height) ** 5.2568
    temperature = 15.0 - 6.5e-3 * height + 273.16
    e = 6.108 * 0.7 * math.exp((17.15 * temperature - 4684.0) / (temperature - 38.45))
    z = math.pi / 2 - el
    dry = 0.0022768 * pressure / (1 - 0.00266 * math.cos(2 * lat) - 0.00028 * height / 1e3)
    wet = 0.002277 * (1255.0 / temperature + 0.05) * e
    return (dry + wet) / math.cos(z)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("nav")
    parser.add_argument("out")
    parser.add_argument("--epochs", type=int, default=86400)
    parser.add_argument("--station", type=float, nargs=3,
                        default=(3582105.2910, 532589.7313, 5232754.8054))
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    records, alpha, beta = read_navigation(args.nav)
    rx = tuple(args.station)
    lat, lon, height = geodetic(*rx)
    up = (math.cos(lat) * math.cos(lon), math.cos(lat) * math.sin(lon), math.sin(lat))
    east = (-math.sin(lon), math.cos(lon), 0.0)
    north = (-math.sin(lat) * math.cos(lon), -math.sin(lat) * math.sin(lon), math.cos(lat))
    toes = [rec["t"] for sats in records.values() for recs in sats.values() for rec in recs]
    if not toes:
        sys.exit("make_gnss_day: no usable record in " + args.nav)
    day0 = int(sorted(toes)[len(toes) // 2] // 86400) * 86400  # the records' middle day
    nodes = [day0 + NODE * k for k in range(-1, args.epochs // NODE + 3)]

    def receiver_clock(t):
        return 2.0e-5 + 5.0e-10 * (t - day0)

    def observe(system, prn, t, sat, clock, k):
        """Pseudorange and elevation of a satellite whose position (a function of the
        transmit time) and clock are given, at receiver time t; None below 5 degrees."""
        tr = t - receiver_clock(t)
        tau = 0.075
        for _ in range(3):
            p = sat(tr - tau)
            th = OMEGA_WGS * tau
            x = math.cos(th) * p[0] + math.sin(th) * p[1]
            y = -math.sin(th) * p[0] + math.cos(th) * p[1]
            d = (x - rx[0], y - rx[1], p[2] - rx[2])
            rho = math.sqrt(d[0] ** 2 + d[1] ** 2 + d[2] ** 2)
            tau = rho / C
        el = math.asin(sum(d[i] * up[i] for i in range(3)) / rho)
        if el < math.radians(5.0):
            return None
        az = math.atan2(sum(d[i] * east[i] for i in range(3)),
                        sum(d[i] * north[i] for i in range(3)))
        scale = 1.0
        if system == "C":
            scale = (F_L1 / F_B1I) ** 2
        elif system == "R":
            scale = (F_L1 / (1602e6 + k * 0.5625e6)) ** 2
        iono = klobuchar(alpha, beta, lat, lon, az, el, (tr - tau) % WEEK) * scale
        return (rho + C * (receiver_clock(t) - clock(tr - tau)) + iono
                + saastamoinen(lat, height, el), el)

    # Every satellite's range and elevation at every node.
    table = {}
    for system in ("G", "R", "E", "C"):
        for prn, recs in sorted(records[system].items()):
            key = f"{system}{prn:02d}"
            values = {}
            if system == "R":
                states = {}
                for rec in sorted(recs, key=lambda r: r["t"]):
                    for node, state in glonass_states(rec, nodes).items():
                        if node not in states or abs(rec["t"] - node) < abs(states[node][0] - node):
                            states[node] = (rec["t"], rec, state)
                for node, (_, rec, (r, v, a)) in states.items():
                    def sat(tt, r=r, v=v, a=a, node=node):
                        dt = tt - node
                        return [r[i] + v[i] * dt + a[i] * dt * dt / 2 for i in range(3)]

                    def clock(tt, rec=rec):
                        return rec["clock"] + rec["gamma"] * (tt - rec["t"])
                    o = observe(system, prn, node, sat, clock, rec["k"])
                    if o is not None:
                        values[node] = o
            else:
                limit = 3600 if system == "C" else 7200
                for node in nodes:
                    rec = min(recs, key=lambda r: abs(r["t"] - node))
                    if abs(rec["t"] - node) > limit:
                        continue
                    o = observe(system, prn, node, lambda tt: kepler(rec, system, tt)[0],
                                lambda tt: kepler(rec, system, tt)[1], 0)
                    if o is not None:
                        values[node] = o
            if values:
                table[key] = values

    rng = random.Random(args.seed)
    weights = []
    for j in range(NODE):  # Lagrange weights of nodes -1, 0, 1, 2 at j / NODE
        s = j / NODE
        weights.append(((-s * (s - 1) * (s - 2)) / 6, ((s + 1) * (s - 1) * (s - 2)) / 2,
                        (-(s + 1) * s * (s - 2)) / 2, ((s + 1) * s * (s - 1)) / 6))
    with open(args.out, "w") as out:
        y, mo, d, *_ = calendar(day0)
        out.write("".join(f"{line:<60}{label}\n" for line, label in [
            ("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE"),
            ("make_gnss_day.py    tavorin", "PGM / RUN BY / DATE"),
            ("SINTETICO", "MARKER NAME"),
            ("%14.4f%14.4f%14.4f" % rx, "APPROX POSITION XYZ"),
            ("        0.0000        0.0000        0.0000", "ANTENNA: DELTA H/E/N"),
            *[(f"{s}    1 {CODES[s]}", "SYS / # / OBS TYPES") for s in ("G", "R", "E", "C")],
            ("     1.000", "INTERVAL"),
            (f"  {y:4d}    {mo:2d}    {d:2d}     0     0    0.0000000     GPS",
             "TIME OF FIRST OBS"),
            ("", "END OF HEADER")]))
        keys = sorted(table, key=lambda k: ("GREC".index(k[0]), k))
        for epoch in range(args.epochs):
            t = day0 + epoch
            base = day0 + (epoch // NODE) * NODE
            w = weights[epoch % NODE]
            around = (base - NODE, base, base + NODE, base + 2 * NODE)
            lines = []
            for key in keys:
                values = table[key]
                if not all(n in values for n in around):
                    continue
                el = sum(w[i] * values[around[i]][1] for i in range(4))
                if el < MASK:
                    continue
                rho = sum(w[i] * values[around[i]][0] for i in range(4))
                lines.append(f"{key}{rho + rng.gauss(0.0, 0.3):14.3f}\n")
            y, mo, d, h, mi, s = calendar(t)
            out.write(f"> {y:4d} {mo:02d} {d:02d} {h:02d} {mi:02d}{s:11.7f}  0{len(lines):3d}\n")
            out.write("".join(lines))
    return 0


def calendar(t):
    """Calendar date and time of GPS seconds t (same scale)."""
    days, rest = divmod(int(t), 86400)
    jdn = int(days) + 2444245
    a = jdn + 32044
    b = (4 * a + 3) // 146097
    c = a - 146097 * b // 4
    d = (4 * c + 3) // 1461
    e = c - 1461 * d // 4
    m = (5 * e + 2) // 153
    day = e - (153 * m + 2) // 5 + 1
    month = m + 3 - 12 * (m // 10)
    year = 100 * b + d - 4800 + m // 10
    h, rest = divmod(rest, 3600)
    mi, s = divmod(rest, 60)
    return year, month, day, h, mi, float(s)


if __name__ == "__main__":
    sys.exit(main())
