// Navigation records of every system read into the lab's store: each system's layout, its
// time scale taken to GPS time, the GPS-only reader left as it was, and the refusals.

#include "rinex_std/broadcast_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "tests/support/text.h"

namespace {

using support::headerLine;

// A line of values in 19 columns after lead columns (the first line's satellite and time,
// or blanks).
std::string valueLine(const std::string& lead, std::initializer_list<double> values) {
  // "%19.12e" fills exactly 19 columns for two-digit exponents: -1.0e-4 becomes
  // "-1.000000000000e-04", and a positive value gets a blank in place of the sign. A three-digit
  // exponent would be wider and shift the fields after it.
  std::string line = lead;
  for (const double value : values) {
    char field[32];
    std::snprintf(field, sizeof field, "%19.12e", value);
    line += field;
  }
  return line + "\n";
}

// Six orbit lines of four values and a seventh of two, value k being base + k, with sqrt A
// and e set to what a satellite can have.
std::string keplerLines(const std::string& lead, double base, double sqrtA) {
  std::string text;
  for (int line = 0; line < 7; ++line) {
    double v[4];
    // The record's first line already holds values 0 to 2, so numbering resumes at 3. With base
    // 100 the first orbit value is 103, and distinct numbers reveal a field read from the wrong
    // slot.
    for (int k = 0; k < 4; ++k) v[k] = base + 3 + 4 * line + k;
    if (line == 1) {
      v[1] = 0.01;   // e
      v[3] = sqrtA;  // sqrt A
    }
    // The same toe goes into every record built here: 345600 is Thursday 0 h, the day of the 2020
    // records.
    if (line == 2) v[0] = 345600.0;  // toe
    // The seventh line stops after two values, so these records also exercise a shortened last
    // line.
    text += line == 6 ? valueLine(lead, {v[0], v[1]}) : valueLine(lead, {v[0], v[1], v[2], v[3]});
  }
  return text;
}

// A GLONASS record of the ESBC day (R01, 25 June 2020 0:15 UTC), its fourth line as
// RINEX 3.05 writes it.
const std::string kGlonassLines =
    "R01 2020 06 25 00 15 00 6.356183439493e-05 0.000000000000e+00 3.456000000000e+05\n"
    "     1.682726318359e+04 1.726848602295e+00 0.000000000000e+00 0.000000000000e+00\n"
    "     5.647285644531e+03 1.820017814636e+00 9.313225746155e-10 1.000000000000e+00\n"
    "     1.833408203125e+04-2.144553184509e+00-2.793967723846e-09 0.000000000000e+00\n"
    "                         .999999999999e+09 1.500000000000e+01\n";

// SBAS S23: geostationary, 42 164 km from the centre.
const std::string kSbasLines = valueLine("S23 2020 06 25 00 01 04", {1.0e-08, 2.0e-12, 345664.0}) +
                               valueLine("    ", {42164.0, 0.0, 0.0, 0.0}) +
                               valueLine("    ", {100.0, 0.0, 0.0, 4.0}) +
                               valueLine("    ", {10.0, 0.0, 0.0, 77.0});

// One record of each of five systems, with the two kinds deliberately interleaved: G05, R01, E11,
// C01, S23. The Kepler list must come out as G, E, C and the state vectors as R, S, each in file
// order. The 18 leap seconds in the header are what GLONASS times need to become GPS time.
const std::string kMixed305 =
    headerLine("     3.05           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
    headerLine("    18", "LEAP SECONDS") + headerLine("", "END OF HEADER") +
    valueLine("G05 2020 06 25 02 00 00", {-1.0e-4, 1.0e-12, 0.0}) + keplerLines("    ", 0, 5153.6) +
    kGlonassLines + valueLine("E11 2020 06 25 00 10 00", {2.0e-4, 0.0, 0.0}) +
    keplerLines("    ", 100, 5440.6) + valueLine("C01 2020 06 25 00 00 00", {3.0e-4, 0.0, 0.0}) +
    keplerLines("    ", 200, 6493.5) + kSbasLines;

// Everything one read produces, returned together so that a test can check the outcome and still
// print the error.
struct Read {
  NavigationStore store;
  BroadcastReading reading;
  ConversionError error;
  bool ok = false;
};

// The reader itself is dropped on return; tests that need its header or its counters call the
// reading functions themselves.
Read readText(const std::string& text) {
  Read r;
  LineReader in = makeLineReader(text);
  NavigationReader reader;
  r.ok = readBroadcastRecords(in, reader, r.store, r.reading, r.error);
  return r;
}

TEST(BroadcastRecords, EveryRinex3SystemIntoTheStoreInGpsTime) {
  const Read r = readText(kMixed305);
  ASSERT_TRUE(r.ok) << r.error.message;
  ASSERT_EQ(r.store.kepler.size(), 3u);
  ASSERT_EQ(r.store.stateVectors.size(), 2u);
  // An empty count of left-out records matters here because a dropped record would otherwise show
  // up just as a shorter list.
  EXPECT_EQ(r.reading.leftOut, 0);
  // 25 June 2020 is the Thursday of GPS week 2111: 0 h is 345 600 s of the week.
  const KeplerRecord& gps = r.store.kepler[0];
  EXPECT_EQ(gps.satellite.system, GnssSystem::gps);
  EXPECT_EQ(gps.toc.week, 2111);
  // The record is for 2 h, so 7200 s are added to the start of Thursday.
  EXPECT_DOUBLE_EQ(gps.toc.secondsOfWeek, 345600.0 + 7200.0);
  EXPECT_DOUBLE_EQ(gps.sqrtA, 5153.6);
  const KeplerRecord& galileo = r.store.kepler[1];
  EXPECT_EQ(galileo.satellite.system, GnssSystem::galileo);
  EXPECT_EQ(galileo.satellite.number, 11);
  EXPECT_DOUBLE_EQ(galileo.toc.secondsOfWeek, 345600.0 + 600.0);  // GST runs with GPS time
  EXPECT_DOUBLE_EQ(galileo.af0, 2.0e-4);
  // This is the first orbit value of a record built on base 100, that is 100 + 3.
  EXPECT_DOUBLE_EQ(galileo.iode, 103.0);
  // BDT is 14 s behind GPS time: the record's 0 h and toe 345 600 are 345 614 s of GPS.
  const KeplerRecord& beidou = r.store.kepler[2];
  EXPECT_EQ(beidou.satellite.system, GnssSystem::beidou);
  EXPECT_DOUBLE_EQ(beidou.toc.secondsOfWeek, 345614.0);
  EXPECT_EQ(beidou.toe.week, 2111);
  EXPECT_DOUBLE_EQ(beidou.toe.secondsOfWeek, 345614.0);
  EXPECT_DOUBLE_EQ(beidou.sqrtA, 6493.5);
  // GLONASS writes UTC: 0:15 UTC is 0:15:18 GPS time in 2020.
  const StateVectorRecord& glonass = r.store.stateVectors[0];
  EXPECT_EQ(glonass.satellite.system, GnssSystem::glonass);
  EXPECT_EQ(glonass.satellite.number, 1);
  EXPECT_EQ(glonass.time.week, 2111);
  // 0:15 is 900 s into the day, and the header's 18 leap seconds come on top.
  EXPECT_DOUBLE_EQ(glonass.time.secondsOfWeek, 345600.0 + 900.0 + 18.0);
  EXPECT_DOUBLE_EQ(glonass.clockBias, 6.356183439493e-05);
  // The file gives kilometres and the store holds metres, so 1.682726318359e+04 becomes
  // 16827263.18359. Velocity and acceleration are scaled by the same thousand.
  EXPECT_DOUBLE_EQ(glonass.position[0], 16827263.18359);
  EXPECT_DOUBLE_EQ(glonass.velocity[2], -2144.553184509);
  EXPECT_DOUBLE_EQ(glonass.acceleration[1], 9.313225746155e-07);
  // The channel is the fourth value of the second orbit line, next to the y acceleration.
  EXPECT_EQ(glonass.frequencyChannel, 1);
  // The frame time is written as 345600 s and is moved to GPS time like the record's epoch.
  EXPECT_DOUBLE_EQ(glonass.frameTime, 345618.0);
  const StateVectorRecord& sbas = r.store.stateVectors[1];
  EXPECT_EQ(sbas.satellite.system, GnssSystem::sbas);
  EXPECT_EQ(sbas.satellite.number, 23);
  EXPECT_DOUBLE_EQ(sbas.time.secondsOfWeek, 345664.0);  // SBAS writes GPS time
  EXPECT_DOUBLE_EQ(sbas.position[0], 42164000.0);
}

TEST(BroadcastRecords, TheHeadersBeidouAndGalileoIonosphere) {
  // The ESBC day's header lines, and BeiDou's as a RINEX 3.04 file writes them.
  const std::string text =
      headerLine("     3.04           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
      headerLine("GAL    2.8250e+01  7.8125e-03  1.0071e-02  0.0000E+00", "IONOSPHERIC CORR") +
      headerLine("GPSA   4.6566e-09  1.4901e-08 -5.9605e-08 -1.1921E-07", "IONOSPHERIC CORR") +
      headerLine("BDSA   1.1176e-08  2.9802e-08 -4.1723e-07  6.5565e-07", "IONOSPHERIC CORR") +
      headerLine("BDSB   1.4131e+05 -5.2429e+05  1.6384e+06 -4.5875e+05", "IONOSPHERIC CORR") +
      headerLine("", "END OF HEADER");
  LineReader in = makeLineReader(text);
  NavigationReader reader;
  // This has to be set before the header is opened, because the header lines of the other systems
  // are kept or passed over during that call.
  reader.everySystem = true;
  ConversionError error;
  ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
  const NavigationHeader& h = reader.header;
  ASSERT_TRUE(h.hasGalileoIonosphere && h.hasBdsAlpha && h.hasBdsBeta && h.hasIonAlpha);
  // The text has a GPSA line but no GPSB, so each set of coefficients must be flagged separately.
  // BDSB being present must not set the GPS flag.
  EXPECT_FALSE(h.hasIonBeta);
  // The Galileo line has three coefficients that are checked by index from 0; its fourth column is
  // a zero filler.
  EXPECT_DOUBLE_EQ(h.galileoIonosphere[0], 28.25);
  EXPECT_DOUBLE_EQ(h.galileoIonosphere[2], 1.0071e-02);
  EXPECT_DOUBLE_EQ(h.bdsAlpha[3], 6.5565e-07);
  EXPECT_DOUBLE_EQ(h.bdsBeta[1], -5.2429e+05);
  // GPSA comes before BDSA in the text, so a shared array would hold 1.1176e-08 here by the time
  // the header ends.
  EXPECT_DOUBLE_EQ(h.ionAlpha[0], 4.6566e-09);  // GPS's apart from BeiDou's

  // The GPS reader leaves them alone.
  LineReader again = makeLineReader(text);
  // A default reader takes GPS alone; the same text read again shows that the flag makes the
  // difference.
  NavigationReader gps;
  ASSERT_TRUE(openNavigation(again, gps, error)) << error.message;
  EXPECT_FALSE(gps.header.hasBdsAlpha || gps.header.hasGalileoIonosphere);
}

TEST(BroadcastRecords, TheGpsReaderStillSkipsAndCountsTheOtherSystems) {
  LineReader in = makeLineReader(kMixed305);
  NavigationReader reader;
  ConversionError error;
  ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
  ASSERT_TRUE(nextNavigationRecord(reader, error)) << error.message;
  EXPECT_EQ(reader.record.prn, 5);
  // False has two meanings, end of file and failure. The empty message on the next check tells
  // that this was the end.
  EXPECT_FALSE(nextNavigationRecord(reader, error));
  EXPECT_EQ(error.message, "");
  EXPECT_EQ(reader.recordsRead, 1);
  // The four are R01, E11, C01 and S23; they are counted even though their values are not handed
  // out.
  EXPECT_EQ(reader.otherSystemRecords, 4);
}

TEST(BroadcastRecords, Rinex2GlonassAndGalileoFiles) {
  // The first record of a GLONASS file of 1 April 2009 (GPS week 1525, a Wednesday), when
  // GPS time was 15 s ahead of UTC.
  const std::string glonass =
      headerLine("     2.01           GLONASS NAV DATA", "RINEX VERSION / TYPE") +
      headerLine("    15", "LEAP SECONDS") + headerLine("", "END OF HEADER") +
      " 2 09  4  1  0 15  0.0 0.206762924790E-04-0.272848410532E-11 0.900000000000E+03\n"
      "    0.936473925781E+04-0.267867088318E+00 0.000000000000E+00 0.000000000000E+00\n"
      "   -0.159087973633E+05 0.239853191376E+01 0.186264514923E-08 0.100000000000E+01\n"
      "   -0.176143896484E+05-0.230765628815E+01 0.186264514923E-08 0.000000000000E+00\n"
      " 3 09  4  1  0 15  0.0-0.342596322298E-04-0.272848410532E-11 0.000000000000E+00\n"
      "    0.256211230469E+04-0.189046859741E+00-0.186264514923E-08 0.000000000000E+00\n"
      "   -0.253048676758E+05 0.253620147705E+00-0.931322574616E-09 0.500000000000E+01\n"
      "   -0.194164404297E+04-0.356233310700E+01 0.279396772385E-08 0.000000000000E+00\n";
  // RINEX 2 lines carry a bare satellite number, so the system has to come from the file type in
  // the header. These records also have three orbit lines, without the fourth that the 3.05 sample
  // has.
  Read r = readText(glonass);
  ASSERT_TRUE(r.ok) << r.error.message;
  ASSERT_EQ(r.store.stateVectors.size(), 2u);
  const StateVectorRecord& first = r.store.stateVectors[0];
  EXPECT_EQ(first.satellite.number, 2);
  EXPECT_EQ(first.time.week, 1525);
  // Wednesday is day 3 of a week that starts on Sunday: 259200 s, plus 900 s for 0:15 and 15 s of
  // leap seconds.
  EXPECT_DOUBLE_EQ(first.time.secondsOfWeek, 3 * 86400.0 + 900.0 + 15.0);
  EXPECT_DOUBLE_EQ(first.position[1], -15908797.3633);
  EXPECT_EQ(first.frequencyChannel, 1);
  // A second record with another channel shows that the values are taken afresh for each
  // satellite.
  EXPECT_EQ(r.store.stateVectors[1].frequencyChannel, 5);

  // The version is a bare "2" without decimals and the type letter is L. The orbit lines lead with
  // three blanks here, against four in RINEX 3.
  const std::string galileo =
      headerLine("     2              L GALILEO NAVIGATION", "RINEX VERSION / TYPE") +
      headerLine("", "END OF HEADER") + valueLine(" 1 09  4  1  0  0  0.0", {1.0e-5, 0.0, 0.0}) +
      keplerLines("   ", 0, 5440.7);
  // The whole result is replaced, so no GLONASS record from the first half can be counted below.
  r = readText(galileo);
  ASSERT_TRUE(r.ok) << r.error.message;
  ASSERT_EQ(r.store.kepler.size(), 1u);
  EXPECT_EQ(r.store.kepler[0].satellite.system, GnssSystem::galileo);
  // No leap seconds are added, although the GLONASS file of the same day needed 15.
  EXPECT_DOUBLE_EQ(r.store.kepler[0].toc.secondsOfWeek, 3 * 86400.0);
  EXPECT_DOUBLE_EQ(r.store.kepler[0].sqrtA, 5440.7);
}

// Two lines long, without leap seconds; the records after it are announced by their own "> EPH"
// lines.
std::string rinex4Header() {
  return headerLine("     4.01           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
         headerLine("", "END OF HEADER");
}

TEST(BroadcastRecords, Rinex4LegacyMessagesOfEverySystemAndTheOthersCounted) {
  // The CNV1 and CNAV records are laid out exactly like the legacy ones, so nothing but the
  // message name can keep them out. Their clock values of 9.0 would give them away in the store.
  const std::string text =
      rinex4Header() + "> EPH E11 INAV\n" + valueLine("E11 2023 03 12 01 30 00", {1.0, 0.0, 0.0}) +
      keplerLines("    ", 0, 5440.6) + "> EPH C20 CNV1\n" +
      valueLine("C20 2023 03 12 01 30 00", {9.0, 9.0, 9.0}) + keplerLines("    ", 0, 5282.6) +
      "> EPH C20 D1\n" + valueLine("C20 2023 03 12 01 00 00", {2.0, 0.0, 0.0}) +
      keplerLines("    ", 0, 5282.6) + "> EPH R01 FDMA\n" + kGlonassLines + "> EPH G05 CNAV\n" +
      valueLine("G05 2023 03 12 01 30 00", {9.0, 9.0, 9.0}) + keplerLines("    ", 0, 5153.6);
  LineReader in = makeLineReader(text);
  NavigationReader reader;
  NavigationStore store;
  BroadcastReading reading;
  ConversionError error;
  ASSERT_TRUE(readBroadcastRecords(in, reader, store, reading, error)) << error.message;
  ASSERT_EQ(store.kepler.size(), 2u);
  EXPECT_EQ(store.kepler[0].satellite.system, GnssSystem::galileo);
  EXPECT_DOUBLE_EQ(store.kepler[0].af0, 1.0);
  EXPECT_EQ(store.kepler[1].satellite.system, GnssSystem::beidou);
  // C20 appears twice, and the bias of 2.0 shows that the D1 message was the one stored.
  EXPECT_DOUBLE_EQ(store.kepler[1].af0, 2.0);
  EXPECT_EQ(store.stateVectors.size(), 1u);
  // Messages passed over are counted apart for GPS and for the other systems, so each counter must
  // stand at one.
  EXPECT_EQ(reader.otherMessages, 1);     // C20 CNV1
  EXPECT_EQ(reader.otherGpsMessages, 1);  // G05 CNAV
}

TEST(BroadcastRecords, RecordsNoSatelliteCanHaveAreLeftOutWithAWarning) {
  std::string farGlonass = kGlonassLines;
  // The replacement has the same 18 characters, so the columns stay in place. The x coordinate
  // grows tenfold to about 168000 km, which no GLONASS orbit reaches.
  farGlonass.replace(farGlonass.find("1.682726318359e+04"), 18, "1.682726318359e+05");
  // A toe no week holds (the reader once spent its time walking weeks to it).
  std::string farToe =
      valueLine("E13 2020 06 25 00 10 00", {2.0e-4, 0.0, 0.0}) + keplerLines("    ", 0, 5440.6);
  // find stops at the first match, which is the toe on the third orbit line, as no earlier value
  // prints that way.
  farToe.replace(farToe.find("3.456000000000e+05"), 18, "1.000000000000e+18");
  // E12 is sound and stands between the bad records, so it shows that reading goes on after one is
  // left out. E11's sqrt A of 100 would mean a semi-major axis of 10 km.
  const std::string text =
      headerLine("     3.04           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
      headerLine("", "END OF HEADER") + farGlonass +
      valueLine("E11 2020 06 25 00 10 00", {2.0e-4, 0.0, 0.0}) + keplerLines("    ", 0, 100.0) +
      valueLine("E12 2020 06 25 00 10 00", {2.0e-4, 0.0, 0.0}) + keplerLines("    ", 0, 5440.6) +
      farToe;
  const Read r = readText(text);
  // Implausible values do not fail the read; they cost the record and add a warning, unlike the
  // malformed files of the next test.
  ASSERT_TRUE(r.ok) << r.error.message;
  EXPECT_EQ(r.store.stateVectors.size(), 0u);
  ASSERT_EQ(r.store.kepler.size(), 1u);
  EXPECT_EQ(r.store.kepler[0].satellite.number, 12);
  EXPECT_EQ(r.reading.leftOut, 3);
  ASSERT_EQ(r.reading.warnings.size(), 3u);
  EXPECT_EQ(r.reading.warnings[0].line, 3);
  EXPECT_NE(r.reading.warnings[0].message.find("R1 deixado de fora: raio"), std::string::npos)
      << r.reading.warnings[0].message;
  EXPECT_NE(r.reading.warnings[1].message.find("E11 deixado de fora: raiz"), std::string::npos)
      << r.reading.warnings[1].message;
  EXPECT_NE(r.reading.warnings[2].message.find("E13 deixado de fora: toe fora da semana"),
            std::string::npos)
      << r.reading.warnings[2].message;
}

TEST(BroadcastRecords, MalformedFilesAreRefusedAndTheStoreKeepsWhatItHad) {
  const std::string header305 =
      headerLine("     3.05           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE") +
      headerLine("", "END OF HEADER");
  // One line of satellite and time, the seven orbit lines a Kepler record may have, and one too
  // many.
  std::string nineLines = valueLine("E11 2020 06 25 00 10 00", {2.0e-4, 0.0, 0.0}) +
                          keplerLines("    ", 0, 5440.6) + valueLine("    ", {1.0, 2.0});
  const struct {
    const char* name;
    std::string text;
    long line;
    const char* words;
  } cases[] = {
      {"GLONASS with two orbit lines",
       header305 +
           "R01 2020 06 25 00 15 00 6.356183439493e-05 0.000000000000e+00 3.456000000000e+05\n"
           "     1.682726318359e+04 1.726848602295e+00 0.000000000000e+00 0.000000000000e+00\n"
           "     5.647285644531e+03 1.820017814636e+00 9.313225746155e-10 1.000000000000e+00\n" +
           kSbasLines,
       3, "R1 incompleto: 2 linhas de orbita, esperadas 3"},
      {"eight orbit lines", header305 + nineLines, 11, "mais de 7 linhas"},
      {"unreadable GLONASS value",
       header305 + "R01 2020 06 25 00 15 00 6.356183439493e-05 0.000000000000e+00 3.4560e+05\n" +
           "     1.682726318359e+04 1.7268486xx295e+00 0.000000000000e+00 0.000000000000e+00\n",
       4, "valor ilegivel"},
      {"type G in a RINEX 3 file",
       headerLine("     3.04           G: GLONASS NAV DATA", "RINEX VERSION / TYPE") +
           headerLine("", "END OF HEADER"),
       1, "so existe em RINEX 2"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    NavigationStore store;
    // Entries placed beforehand make a cleared store visible; after the refusal both sizes must be
    // unchanged.
    store.kepler.resize(2);
    store.stateVectors.resize(1);
    LineReader in = makeLineReader(row.text);
    NavigationReader reader;
    BroadcastReading reading;
    ConversionError error;
    EXPECT_FALSE(readBroadcastRecords(in, reader, store, reading, error));
    EXPECT_EQ(error.line, row.line);
    EXPECT_NE(error.message.find(row.words), std::string::npos) << error.message;
    EXPECT_EQ(store.kepler.size(), 2u);
    EXPECT_EQ(store.stateVectors.size(), 1u);
  }
}

TEST(BroadcastRecords, TheEsbcDayOfEverySystem) {
  const std::string path =
      std::string(TAVORIN_PEER_DATA_DIR "/") + "ESBC00DNK_R_20201770000_01D_MN.rnx.gz";
  // The pointer closes the file on every way out, including a failed ASSERT that returns early,
  // and does not call fclose when fopen gave null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) GTEST_SKIP() << "ESBC00DNK_R_20201770000_01D_MN.rnx.gz is absent";
  LineReader in = makeLineReader(file.get());
  NavigationReader reader;
  NavigationStore store;
  BroadcastReading reading;
  ConversionError error;
  // This also fails on a file that reads well for a while and then breaks, since one bad record
  // refuses the whole.
  ASSERT_TRUE(readBroadcastRecords(in, reader, store, reading, error)) << error.message;
  // The records after the header by their first letter (counted with awk): G 257, R 510,
  // E 1602, C 357, J 15, S 2130.
  const long expected[kSystemCount] = {257, 510, 1602, 357, 15, 0, 2130};
  for (int s = 0; s < kSystemCount; ++s) {
    SCOPED_TRACE(systemLetter(static_cast<GnssSystem>(s)));
    EXPECT_EQ(reading.stored[s] + 0, expected[s]);
  }
  // With nothing left out, the 4871 records counted in the file are all in the store.
  EXPECT_EQ(reading.leftOut, 0);
}

}  // namespace
