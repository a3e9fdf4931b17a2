// The SP3-c and SP3-d reader on hand-made files: header, epochs in GPS time from each time
// system, positions in m and clocks in s, the bad-value markers, and its refusals; then the
// two precise orbit files of the ESBC day (gzip) when present.

#include "rinex_std/sp3_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace {

std::string sp3(char version, const std::string& timeSystem, const std::string& satellites,
                const std::string& body) {
  // Starting from a std::string makes version append as a character; adding a char to a bare
  // literal would move the pointer instead.
  return std::string("#") + version +
         "P2020  6 25  0  0  0.00000000       2 ORBIT IGb14 FIT  TST\n"
         "## 2111 345600.00000000   900.00000000 59025 0.0000000000000\n" +
         satellites + "++         5  5  5  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n" +
         "%c M  cc " + timeSystem + " ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n" +
         "%c cc cc ccc ccc cccc cccc cccc cccc ccccc ccccc ccccc ccccc\n"
         "%f  1.2500000  1.025000000  0.00000000000  0.000000000000000\n"
         "%i    0    0    0    0      0      0      0      0         0\n"
         "/* HAND-MADE\n" +
         body;
}

// The count ends at index 5, which the refusal test overwrites, and the three-character
// identifiers start in column 10.
const std::string kThree = "+    3   G05R12C01  0  0  0  0  0  0  0  0  0  0  0  0  0  0\n";

// The first epoch carries both bad-value markers: a clock of 999999.999999 and a position of all
// zeros. The second leaves out C01, puts velocity and correlation records between the positions,
// and ends the PR12 line before the clock.
const std::string kBody =
    "*  2020  6 25  0  0  0.00000000\n"
    "PG05 -11562.163582  14053.114306  23345.128269   -884.707516\n"
    "PR12  11459.480933 -14087.476822 -23374.096011 999999.999999\n"
    "PC01      0.000000      0.000000      0.000000 999999.999999\n"
    "*  2020  6 25  0 15  0.00000000\n"
    "PG05 -11000.000001  14000.000002  23000.000003     12.5\n"
    "VG05  10000.000000  10000.000000  10000.000000      0.000000\n"
    "EP  55   55   55     222 1234567 -1234567 5999999      -30       38      -74\n"
    "PR12  11000.000000 -14000.000000 -23000.000000\n"
    "EOF\n";

TEST(Sp3Reader, HeaderEpochsPositionsAndClocks) {
  const std::string text = sp3('c', "GPS", kThree, kBody);
  LineReader in = makeLineReader(text);
  Sp3Reader reader;
  ConversionError error;
  // openSp3 has to succeed first: it fills the header and readies the reader, which is all the
  // later nextSp3Epoch calls are given.
  ASSERT_TRUE(openSp3(in, reader, error)) << error.message;
  EXPECT_EQ(reader.header.version, 'c');
  EXPECT_EQ(reader.header.epochCount, 2);
  EXPECT_DOUBLE_EQ(reader.header.interval, 900.0);
  EXPECT_EQ(reader.header.coordinateSystem, "IGb14");
  EXPECT_EQ(reader.header.agency, "TST");
  EXPECT_EQ(reader.header.timeSystem, "GPS");
  ASSERT_EQ(reader.header.satellites.size(), 3u);
  EXPECT_EQ(reader.header.satellites[1].system, GnssSystem::glonass);
  EXPECT_EQ(reader.header.satellites[2].system, GnssSystem::beidou);
  ASSERT_TRUE(nextSp3Epoch(reader, error)) << error.message;
  // 25 June 2020 0 h: Thursday of GPS week 2111.
  EXPECT_EQ(reader.epoch.time.week, 2111);
  // Thursday is day 4 of a week that starts on Sunday: 4 * 86400 = 345600.
  EXPECT_DOUBLE_EQ(reader.epoch.time.secondsOfWeek, 345600.0);
  EXPECT_EQ(reader.epoch.line, 10);
  ASSERT_EQ(reader.epoch.satellites.size(), 3u);
  const Sp3Position& g = reader.epoch.satellites[0];
  EXPECT_EQ(g.satellite.number, 5);
  // The file holds kilometres and microseconds: -11562.163582 km becomes -11562163.582 m, and the
  // clock below is scaled by 1e-6 to seconds.
  EXPECT_DOUBLE_EQ(g.position[0], -11562163.582);
  EXPECT_DOUBLE_EQ(g.position[2], 23345128.269);
  EXPECT_TRUE(g.hasClock);
  EXPECT_DOUBLE_EQ(g.clock, -884.707516e-6);
  EXPECT_TRUE(reader.epoch.satellites[1].hasPosition);
  EXPECT_FALSE(reader.epoch.satellites[1].hasClock);
  // A satellite with a bad position stays in the list with its flag cleared, so callers must test
  // hasPosition and hasClock before using the numbers.
  EXPECT_FALSE(reader.epoch.satellites[2].hasPosition);
  ASSERT_TRUE(nextSp3Epoch(reader, error)) << error.message;
  EXPECT_DOUBLE_EQ(reader.epoch.time.secondsOfWeek, 345600.0 + 900.0);
  // Only the two P records count; the VG05 and EP lines add no satellites, and the absent C01 is
  // not an error.
  ASSERT_EQ(reader.epoch.satellites.size(), 2u);
  EXPECT_DOUBLE_EQ(reader.epoch.satellites[0].clock, 12.5e-6);
  EXPECT_FALSE(reader.epoch.satellites[1].hasClock);  // blank clock field
  // False means either the end of the data or a failure; an empty message is what tells the end
  // apart.
  EXPECT_FALSE(nextSp3Epoch(reader, error));
  EXPECT_EQ(error.message, "");
  EXPECT_TRUE(reader.sawEnd);
  EXPECT_EQ(reader.epochsRead, 2);
  EXPECT_EQ(reader.warningCount, 0);
}

TEST(Sp3Reader, TimeSystemsTakenToGpsTime) {
  const struct {
    const char* system;
    double seconds;  // of GPS week 2111 at the file's 0 h
  } rows[] = {{"GPS", 345600.0}, {"GAL", 345600.0}, {"BDT", 345614.0},
              {"UTC", 345618.0}, {"TAI", 345581.0}, {"GLO", 345600.0 - 10800.0 + 18.0}};
  // GPS time runs 14 s ahead of BDT, 18 s ahead of UTC at this date and 19 s behind TAI. GLO is
  // UTC plus three hours, hence 345600 - 10800 + 18 = 334818.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.system);
    const std::string text = sp3('d', row.system, kThree, kBody);
    LineReader in = makeLineReader(text);
    Sp3Reader reader;
    ConversionError error;
    ASSERT_TRUE(openSp3(in, reader, error)) << error.message;
    // The start time in the header is converted as well, and here it is the same instant as the
    // first epoch.
    EXPECT_DOUBLE_EQ(reader.header.start.secondsOfWeek, row.seconds);
    ASSERT_TRUE(nextSp3Epoch(reader, error)) << error.message;
    EXPECT_EQ(reader.epoch.time.week, 2111);
    EXPECT_DOUBLE_EQ(reader.epoch.time.secondsOfWeek, row.seconds);
  }
}

TEST(Sp3Reader, Sp3dListsOfMoreThanEightyFiveSatellites) {
  // SP3-d lets the list run past SP3-c's five lines of 17.
  std::string list = "+   90   ";
  for (int k = 0; k < 90; ++k) {
    // A new list line starts after every 17 identifiers, so 90 of them fill five lines and put 5
    // on a sixth.
    if (k > 0 && k % 17 == 0) list += "\n+        ";
    char id[4];
    // Each letter covers 18 numbers: k = 17 gives G18, k = 18 gives R01 and k = 89 gives J18, the
    // satellite checked below. The buffer holds the three characters and the terminator.
    std::snprintf(id, sizeof id, "%c%02d", "GRECJ"[k / 18], k % 18 + 1);
    list += id;
  }
  list += "\n";
  const std::string text = sp3('d', "GPS", list, "*  2020  6 25  0  0  0.00000000\nEOF\n");
  LineReader in = makeLineReader(text);
  Sp3Reader reader;
  ConversionError error;
  ASSERT_TRUE(openSp3(in, reader, error)) << error.message;
  ASSERT_EQ(reader.header.satellites.size(), 90u);
  EXPECT_EQ(reader.header.satellites[89].system, GnssSystem::qzss);
  EXPECT_EQ(reader.header.satellites[89].number, 18);
  ASSERT_TRUE(nextSp3Epoch(reader, error)) << error.message;
  // An epoch line followed directly by EOF is a valid epoch without satellites.
  EXPECT_TRUE(reader.epoch.satellites.empty());
}

TEST(Sp3Reader, RefusalsNameTheLine) {
  std::string badCount = kThree;
  // The header now announces 4 satellites while the list still holds 3.
  badCount[5] = '4';
  const struct {
    const char* name;
    std::string text;
    bool opens;
    long line;
    const char* words;
  } rows[] = {
      {"a RINEX file", "     3.04           N: GNSS NAV DATA    M: MIXED\n", false, 1,
       "nao e um arquivo SP3"},
      {"SP3-a", sp3('a', "GPS", kThree, kBody), false, 1, "versao SP3 'a'"},
      {"fewer satellites than announced", sp3('c', "GPS", badCount, kBody), false, 10,
       "anuncia 4 satelites e lista 3"},
      {"unknown satellite letter", sp3('c', "GPS", "+    1   X05\n", kBody), false, 3,
       "satelite ilegivel nas colunas 10-12"},
      {"unknown time system", sp3('c', "XYZ", kThree, kBody), false, 5,
       "sistema de tempo SP3 desconhecido"},
      {"impossible epoch", sp3('c', "GPS", kThree, "*  2020  2 30  0  0  0.00000000\n"), true, 10,
       "data ou hora impossivel"},
      {"unreadable coordinate",
       sp3('c', "GPS", kThree,
           "*  2020  6 25  0  0  0.00000000\nPG05 -11562.16x582  14053.114306  23345.128269\n"),
       true, 11, "colunas 5-18"},
      {"record before an epoch", sp3('c', "GPS", kThree, "PG05 1.0 2.0 3.0\n"), false, 10,
       "linha de cabecalho SP3 desconhecida"},
      {"unknown record",
       sp3('c', "GPS", kThree, "*  2020  6 25  0  0  0.00000000\nXG05 1.0 2.0 3.0\n"), true, 11,
       "linha SP3 desconhecida"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    LineReader in = makeLineReader(row.text);
    Sp3Reader reader;
    ConversionError error;
    const bool opened = openSp3(in, reader, error);
    ASSERT_EQ(opened, row.opens) << error.message;
    if (opened) {
      // An epoch with a bad record is refused whole, even when its own time line was good.
      EXPECT_FALSE(nextSp3Epoch(reader, error));
    }
    EXPECT_EQ(error.line, row.line);
    EXPECT_NE(error.message.find(row.words), std::string::npos) << error.message;
  }
}

TEST(Sp3Reader, AMissingEofIsAWarning) {
  const std::string text = sp3('c', "GPS", kThree,
                               "*  2020  6 25  0  0  0.00000000\n"
                               "PG05 -11562.163582  14053.114306  23345.128269   -884.707516\n");
  LineReader in = makeLineReader(text);
  Sp3Reader reader;
  ConversionError error;
  ASSERT_TRUE(openSp3(in, reader, error)) << error.message;
  ASSERT_TRUE(nextSp3Epoch(reader, error)) << error.message;
  EXPECT_EQ(reader.epoch.satellites.size(), 1u);
  // The epoch already read stays valid; the missing EOF line only raises the warning count and
  // leaves the message empty.
  EXPECT_FALSE(nextSp3Epoch(reader, error));
  EXPECT_EQ(error.message, "");
  EXPECT_EQ(reader.warningCount, 1);
}

TEST(Sp3Reader, ThePreciseOrbitsOfTheEsbcDayThroughGzip) {
  // Counts of the files' own headers: GRG 96 epochs of 75 satellites (no BeiDou), the
  // other 97 epochs of 121 (BeiDou too).
  const struct {
    const char* name;
    int epochs;
    std::size_t satellites;
  } rows[] = {{"GRG0MGXFIN_20201770000_01D_15M_ORB.SP3.gz", 96, 75}, {"Sta21114.sp3.gz", 97, 121}};
  int present = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string path = std::string(TAVORIN_PEER_DATA_DIR "/") + row.name;
    // The compressed bytes are opened as they are, so decompression is left to the line reader. A
    // unique_ptr does not call its deleter on null, so an absent file needs no special closing.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                         &std::fclose);
    if (!file) continue;
    ++present;
    LineReader in = makeLineReader(file.get());
    Sp3Reader reader;
    ConversionError error;
    ASSERT_TRUE(openSp3(in, reader, error)) << error.message;
    EXPECT_EQ(reader.header.epochCount, row.epochs);
    EXPECT_EQ(reader.header.satellites.size(), row.satellites);
    long records = 0;
    // The loop also stops on an error, so the empty message must be checked afterwards.
    while (nextSp3Epoch(reader, error)) {
      records += static_cast<long>(reader.epoch.satellites.size());
    }
    EXPECT_EQ(error.message, "") << "line " << error.line;
    EXPECT_EQ(reader.epochsRead, row.epochs);
    EXPECT_TRUE(reader.sawEnd);
    // Every listed satellite must have a record in every epoch: 96 * 75 = 7200 and 97 * 121 =
    // 11737.
    EXPECT_EQ(records, static_cast<long>(row.epochs) * static_cast<long>(row.satellites));
  }
  // The test is skipped only when both files are absent; one alone is still checked.
  if (present == 0) GTEST_SKIP() << "the precise orbit files are absent (../shared/data/peer)";
}

}  // namespace
