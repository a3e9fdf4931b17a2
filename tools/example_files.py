"""The example as file text: the RINEX 2 navigation and observation files and the truth
they were made from, and writing the three to a folder.
"""
import pathlib

from gps_model import (EARTH_ROTATION, GAMMA_L2, GM, RELATIVITY_F, SPEED_OF_LIGHT, format_d19,
                       gps_week)

OBSERVATION_NAME = "exem1370.23o"
NAVIGATION_NAME = "exem1370.23n"
TRUTH_NAME = "truth.txt"
PROGRAM_NAME = "make_examples"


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
