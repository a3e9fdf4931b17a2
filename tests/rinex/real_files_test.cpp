// The public RINEX files kept beside the project, read when present.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "tests/rinex/rinex_test_support.h"

namespace {

using rinex_test::fileExists;
using rinex_test::realDataPath;

// A path that cannot be opened gives an empty list, so callers check that the file exists first.
std::vector<std::string> linesOf(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Gives the index of the first line after the header. Without the label it gives the line count,
// so a loop starting there finds no records.
std::size_t headerEnd(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("END OF HEADER") != std::string::npos) return i + 1;
  }
  return lines.size();
}

// A D19.12 (or I, F) field cut from its columns; 0.0 when the line stops before it.
double columnValue(const std::string& line, std::size_t start, std::size_t width) {
  // The guard covers lines whose trailing fields were left off, and it keeps substr from throwing
  // when start lies past the end.
  if (start >= line.size()) return 0.0;
  std::string field = line.substr(start, width);
  // strtod stops at a D, so "3.96D-04" would otherwise be read as 3.96.
  for (char& c : field) {
    if (c == 'D') c = 'E';
  }
  return std::strtod(field.c_str(), nullptr);
}

// Unlike columnValue this has no guard: start must not exceed the line's length. The calls below
// meet that because startsRecord has already required 22 columns.
int columnInt(const std::string& line, std::size_t start, std::size_t width) {
  return std::atoi(line.substr(start, width).c_str());
}

// A record starts where column 2 holds the last digit of the PRN (I2); orbit lines start
// with three blanks.
bool startsRecord(const std::string& line) {
  // 22 columns are the PRN and the time, up to where the first clock value begins. The cast is
  // needed because isdigit is undefined for negative char values.
  return line.size() >= 22 && std::isdigit(static_cast<unsigned char>(line[1]));
}

// Records read by their columns, as the RINEX 2 format lays them out.
std::vector<EphemerisRecord> recordsByColumns(const std::vector<std::string>& lines) {
  std::vector<EphemerisRecord> records;
  // The index moves on by one line, not by a whole record; the orbit lines are then passed over by
  // the startsRecord test.
  for (std::size_t i = headerEnd(lines); i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (!startsRecord(line)) continue;
    // Zeroed first, so slots whose line is missing compare as 0.0.
    EphemerisRecord record{};
    record.prn = columnInt(line, 0, 2);
    record.year = columnInt(line, 2, 3);
    record.month = columnInt(line, 5, 3);
    record.day = columnInt(line, 8, 3);
    record.hour = columnInt(line, 11, 3);
    record.minute = columnInt(line, 14, 3);
    // Narrowed to float because the test compares seconds exactly with the reader's float.
    record.second = static_cast<float>(columnValue(line, 17, 5));
    for (int k = 0; k < 3; ++k) record.values[k] = columnValue(line, 22 + 19 * k, 19);
    // A record at the end of a cut file may have fewer than seven orbit lines, so the bound on the
    // line list matters as well.
    for (int orbit = 0; orbit < 7 && i + 1 + orbit < lines.size(); ++orbit) {
      const std::string& orbitLine = lines[i + 1 + orbit];
      if (startsRecord(orbitLine)) break;
      // Slots 0 to 2 belong to the record's first line, so orbit line index 2 fills slots 11 to 14
      // from columns 3, 22, 41 and 60. The last slot is 3 + 4 * 6 + 3 = 30.
      for (int k = 0; k < 4; ++k)
        record.values[3 + 4 * orbit + k] = columnValue(orbitLine, 3 + 19 * k, 19);
    }
    records.push_back(record);
  }
  return records;
}

// The expected records come from cutting fixed columns, a separate route from the reader's own
// parsing, so a mistake in one is not repeated in the other.
TEST(RealNavigationFiles, EveryRinexTwoFileLoadsEveryRecord) {
  const char* names[] = {"07590920.05n", "30400920.05n", "brdc1820.10n", "brdc1830.10n",
                         "cbw10010.21n", "bahr1620.04n", "brdc0200.05n"};
  int filesRead = 0;
  for (const char* name : names) {
    SCOPED_TRACE(name);
    const std::string path = realDataPath(name);
    if (!fileExists(path)) continue;
    ++filesRead;
    const std::vector<EphemerisRecord> expected = recordsByColumns(linesOf(path));
    // Guards against a comparison that passes because the column reading found next to nothing.
    ASSERT_GT(expected.size(), 30u);
    auto store = rinex_test::makeStore();
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    support::CapturedProblems problems;
    readEphemerides(file, *store);
    EXPECT_EQ(problems.text(), "");
    std::fclose(file);
    // The counts must agree before the loop indexes both lists with the same r.
    ASSERT_EQ(store->ephemerisCount, static_cast<int>(expected.size()));
    for (std::size_t r = 0; r < expected.size(); ++r) {
      const EphemerisRecord& got = store->ephemerides[r];
      const EphemerisRecord& want = expected[r];
      SCOPED_TRACE("record " + std::to_string(r + 1));
      ASSERT_EQ(got.prn, want.prn);
      ASSERT_EQ(got.year, want.year);
      ASSERT_EQ(got.month, want.month);
      ASSERT_EQ(got.day, want.day);
      ASSERT_EQ(got.hour, want.hour);
      ASSERT_EQ(got.minute, want.minute);
      ASSERT_EQ(got.second, want.second);
      for (int slot = 0; slot < kEphemerisValues; ++slot) {
        // Exact equality is intended: both sides convert the same decimal text, so there is no
        // rounding to allow for.
        ASSERT_EQ(got.values[slot], want.values[slot]) << "slot " << slot;
      }
    }
  }
  // Absent files are passed over one by one; the test is marked skipped when none of them was
  // there.
  if (filesRead == 0) GTEST_SKIP() << "no real navigation files beside the project";
}

// Literal values guard against an error shared by the reader and the column cutting. Slot 13 is
// the third value of the third orbit line (3 + 4 * 2 + 2), and slot 27 the first of the seventh.
TEST(RealNavigationFiles, SpotValuesEqualTheFilesText) {
  const std::string path = realDataPath("07590920.05n");
  if (!fileExists(path)) GTEST_SKIP() << path;
  auto store = rinex_test::makeStore();
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  readEphemerides(file, *store);
  std::fclose(file);
  ASSERT_EQ(store->ephemerisCount, 162);
  // " 1 05  4  2  2  0  0.0 3.966595977540D-04 ..." and its orbit lines.
  const EphemerisRecord& first = store->ephemerides[0];
  EXPECT_EQ(first.prn, 1);
  EXPECT_EQ(first.hour, 2);
  EXPECT_EQ(first.values[0], 3.966595977540e-04);
  EXPECT_EQ(first.values[4], -5.218750000000e+01);
  EXPECT_EQ(first.values[13], -2.493184817740e+00);
  EXPECT_EQ(first.values[27], 5.195760000000e+05);
  EXPECT_EQ(first.values[28], 0.0);  // the line stops after the transmission time
}

TEST(RealNavigationFiles, RinexThreeFileIsRefused) {
  const std::string path = realDataPath("76193040.14n");
  if (!fileExists(path)) GTEST_SKIP() << path;
  auto store = rinex_test::makeStore();
  // A count set beforehand shows that a refused file leaves the stored ephemerides count as it
  // was.
  store->ephemerisCount = 4;
  std::FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  support::CapturedProblems captured;
  readEphemerides(file, *store);
  const std::string problems = captured.text();
  std::fclose(file);
  EXPECT_EQ(store->ephemerisCount, 4);
  EXPECT_NE(problems.find("Arquivo RINEX versao 3.02: este leitor aceita somente a versao 2"),
            std::string::npos)
      << problems;
}

// None of the public observation files has the token layout the reader takes (see the
// data folder's notes), so each must be refused at its first epoch with the reason, its
// header position still read by its columns.
TEST(RealObservationFiles, EachIsRefusedWithItsReason) {
  // typesWarning says whether the warning about the header's declared types must accompany the
  // refusal. The version 3 file is turned away without it.
  const struct {
    const char* name;
    const char* reason;
    bool typesWarning;
  } cases[] = {
      {"07590920.05o", "Epoca 1 nao lida: a lista de satelites \"8G\" tem menos entradas", true},
      {"30400920.05o", "Epoca 1 nao lida: a lista de satelites \"9G\" tem menos entradas", true},
      {"delf0010.21o",
       "Epoca 1 nao lida: depois da lista de satelites vem \"R18G13R01R16R17G15R02R15\" no lugar "
       "do deslocamento do relogio do receptor",
       true},
      {"bahr1620.04o", "Epoca 1 nao lida: a lista de satelites \"8G\" tem menos entradas", true},
      {"usno0200.05o", "Epoca 1 nao lida: a lista de satelites \"10G30G\" tem menos entradas",
       true},
      {"76193040.14o", "Arquivo RINEX versao 3.02: este leitor aceita somente a versao 2", false},
  };
  int filesRead = 0;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const std::string path = realDataPath(row.name);
    if (!fileExists(path)) continue;
    ++filesRead;
    // The position stays at zero if the header has no such line, and the store must then hold
    // zeros too.
    double x = 0.0, y = 0.0, z = 0.0;
    for (const std::string& line : linesOf(path)) {
      if (line.find("APPROX POSITION XYZ") == std::string::npos) continue;
      // X, Y and Z stand in three adjoining fields of 14 columns, at 0, 14 and 28.
      x = columnValue(line, 0, 14);
      y = columnValue(line, 14, 14);
      z = columnValue(line, 28, 14);
      break;
    }
    auto store = rinex_test::makeStore();
    // Observations differ from ephemerides here: a refusal must bring the old count of 5 down to
    // 0, not keep it.
    store->epochCount = 5;
    std::FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    auto progress = rinex_test::emptyFile();
    support::CapturedProblems captured;
    readObservations(file, kMaxEpochs, *store, progress.get());
    const std::string problems = captured.text();
    std::fclose(file);
    EXPECT_EQ(store->epochCount, 0);
    EXPECT_EQ(rinex_test::contentsOf(progress.get()), "");
    EXPECT_EQ(store->approx.x, x);
    EXPECT_EQ(store->approx.y, y);
    EXPECT_EQ(store->approx.z, z);
    EXPECT_NE(problems.find(row.reason), std::string::npos) << problems;
    EXPECT_NE(problems.find("tavorin-prep obs ARQUIVO SAIDA\n"), std::string::npos) << problems;
    // Comparing two booleans checks both directions, so an unexpected warning fails just as a
    // missing one does.
    EXPECT_EQ(problems.find("Aviso: o cabecalho declara") != std::string::npos, row.typesWarning)
        << problems;
  }
  if (filesRead == 0) GTEST_SKIP() << "no real observation files beside the project";
}

}  // namespace
