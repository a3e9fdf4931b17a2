// The real public files beside the project, converted and checked against a column parse
// of the source written here, apart from the converter's own. Skipped when absent.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "prep_test_support.h"
#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "store/data_store.h"
#include "tests/support/console_binding.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// A newline at the end of the text adds no empty last line, so the result has one element for each
// line of the file.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Columns [from, from + width) counted from 0, blank past the end of the line.
std::string cut(const std::string& line, std::size_t from, std::size_t width) {
  // substr throws when the start lies beyond the end of the string, and lines with trailing blanks
  // removed are often shorter than their format's width.
  return from < line.size() ? line.substr(from, width) : std::string();
}

bool blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// The label sits in columns 60 to 79. Its trailing blanks go, so callers can compare it with the
// bare label text.
std::string label(const std::string& line) {
  std::string text = cut(line, 60, 20);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

struct SourceSatellite {
  int prn;
  std::string code;  // the code column's 14 characters
};

struct SourceEpoch {
  int year;  // two digits
  int month, day, hour, minute;
  double second;
  std::vector<SourceSatellite> gps;  // GPS entries with a non-zero code, in file order
};

// Index of the code among the types, or -1.
int typeIndex(const std::vector<std::string>& types, const std::string& code) {
  for (std::size_t k = 0; k < types.size(); ++k) {
    if (types[k] == code) return static_cast<int>(k);
  }
  return -1;
}

// A code written as 0.000 means the same as a blank one here: the satellite has no pseudorange and
// is left out of the expected data.
bool hasCode(const std::string& field) {
  return !blank(field) && std::strtod(field.c_str(), nullptr) != 0.0;
}

// Epochs of a RINEX 2 or 3 observation file as its format's columns give them.
std::vector<SourceEpoch> parseObservationColumns(const std::string& text) {
  const std::vector<std::string> lines = splitLines(text);
  const bool rinex3 = cut(lines.at(0), 5, 1) == "3";
  std::vector<std::string> types;
  std::size_t i = 1;
  // Types announced but not yet read, carried from one header line to the next. With 11 types in
  // RINEX 2 the first line takes 9 and leaves 2, and the continuation line, whose count is blank,
  // takes those.
  int pending = 0;
  for (; label(lines.at(i)) != "END OF HEADER"; ++i) {
    const std::string& line = lines[i];
    if (!rinex3 && label(line) == "# / TYPES OF OBSERV") {
      if (!blank(cut(line, 0, 6))) pending = std::atoi(cut(line, 0, 6).c_str());
      for (int k = 0; k < 9 && pending > 0; ++k, --pending)
        types.push_back(cut(line, 10 + 6 * k, 2));
    } else if (rinex3 && label(line) == "SYS / # / OBS TYPES" && (line[0] == 'G' || pending > 0)) {
      // Only the G line sets the count. Once its types are read pending is 0, so the lines of
      // other systems no longer match, while a GPS continuation line still does.
      if (line[0] == 'G') pending = std::atoi(cut(line, 3, 3).c_str());
      for (int k = 0; k < 13 && pending > 0; ++k, --pending)
        types.push_back(cut(line, 7 + 4 * k, 3));
    }
  }
  const int code = typeIndex(types, rinex3 ? "C1C" : "C1");
  EXPECT_GE(code, 0);
  // RINEX 2 writes five observations to a line, so the division rounds up: 7 types give (7 + 4) /
  // 5 = 2 lines per satellite. RINEX 3 keeps them all on one line.
  const int typeLines = rinex3 ? 1 : (static_cast<int>(types.size()) + 4) / 5;
  std::vector<SourceEpoch> epochs;
  // The index i is the single cursor over the file. The branches below advance it past each
  // continuation and data line they use, so that every pass starts on an epoch line or a blank
  // one.
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (blank(line)) continue;
    const char flag = rinex3 ? line.at(31) : line.at(28);
    const int count = std::atoi(cut(line, rinex3 ? 32 : 29, 3).c_str());
    // Flags 2 to 5 announce events, and the count then gives the number of special lines that
    // follow, not satellites. Reading those as observations would put the cursor out of step.
    if (flag >= '2' && flag <= '5') {
      i += static_cast<std::size_t>(count);
      continue;
    }
    SourceEpoch epoch{};
    const std::size_t at = rinex3 ? 2 : 1;
    // RINEX 3 writes the year with four digits and RINEX 2 with two; the remainder brings 2021 and
    // 21 to the same value.
    epoch.year = std::atoi(cut(line, at, rinex3 ? 4 : 2).c_str()) % 100;
    // From the month on, the RINEX 3 date fields lie 3 columns to the right: 2 from this shift and
    // 1 added in each line. The month moves from column 4 to column 7.
    const std::size_t shift = rinex3 ? 2 : 0;
    epoch.month = std::atoi(cut(line, 4 + shift + (rinex3 ? 1 : 0), 2).c_str());
    epoch.day = std::atoi(cut(line, 7 + shift + (rinex3 ? 1 : 0), 2).c_str());
    epoch.hour = std::atoi(cut(line, 10 + shift + (rinex3 ? 1 : 0), 2).c_str());
    epoch.minute = std::atoi(cut(line, 13 + shift + (rinex3 ? 1 : 0), 2).c_str());
    epoch.second = std::strtod(cut(line, rinex3 ? 18 : 15, 11).c_str(), nullptr);
    std::vector<std::string> ids;
    if (rinex3) {
      for (int k = 0; k < count; ++k) {
        const std::string& data = lines.at(++i);
        // Flag 6 marks cycle slip records, which are laid out like observations: their lines must
        // be consumed but hold no pseudoranges. A blank system letter counts as GPS.
        if (flag == '6' || (data[0] != 'G' && data[0] != ' ')) continue;
        const std::string field = cut(data, 3 + 16 * code, 14);
        if (hasCode(field)) epoch.gps.push_back({std::atoi(cut(data, 1, 2).c_str()), field});
      }
    } else {
      std::string list = cut(line, 32, 36);
      // Each line lists up to 12 satellites in 36 columns, so a count of 30 takes two more lines,
      // for k = 12 and k = 24.
      for (int k = 12; k < count; k += 12) list += cut(lines.at(++i), 32, 36);
      for (int k = 0; k < count; ++k) {
        const std::string id = list.substr(3 * k, 3);
        std::vector<std::string> data;
        // The lines of every satellite are consumed before the GPS check below, since skipping one
        // without reading its lines would shift all that follow.
        for (int l = 0; l < typeLines; ++l) data.push_back(lines.at(++i));
        if (flag == '6' || (id[0] != 'G' && id[0] != ' ')) continue;
        // The type index picks the line and the place in it: index 6 is on the second line (6 / 5
        // = 1) from column 16 (6 % 5 = 1).
        const std::string field = cut(data[code / 5], 16 * (code % 5), 14);
        if (hasCode(field)) epoch.gps.push_back({std::atoi(id.substr(1).c_str()), field});
      }
    }
    // An epoch left with no GPS code is not expected in the output, so the epoch counts match only
    // if the converter drops it too.
    if (flag != '6' && !epoch.gps.empty()) epochs.push_back(epoch);
  }
  return epochs;
}

// A failed conversion is recorded without stopping the test, as a function that returns a value
// cannot use a fatal assertion. The output is then whatever was written before the error.
std::string runToFile(const std::string& input, const ObservationOptions& options,
                      ObservationReport& report) {
  const auto run = prep_test::convertObservationText(input, options);
  EXPECT_TRUE(run.converted) << run.error.line << ": " << run.error.message;
  report = run.report;
  return run.output;
}

// Converted epochs against the column parse: same times, PRNs in file order up to the
// limit, and every pseudorange equal to the source's code column.
void expectSameEpochs(const prep_test::TokenFile& converted, const std::vector<SourceEpoch>& source,
                      std::size_t epochLimit, std::size_t satelliteLimit) {
  const std::size_t expected = std::min(source.size(), epochLimit);
  // The sizes are fatal checks because the loops below index both sides by position.
  ASSERT_EQ(converted.epochs.size(), expected);
  for (std::size_t j = 0; j < expected; ++j) {
    SCOPED_TRACE("epoca " + std::to_string(j + 1));
    const auto& out = converted.epochs[j];
    const auto& in = source[j];
    EXPECT_EQ(out.year, in.year);
    EXPECT_EQ(out.month, in.month);
    EXPECT_EQ(out.day, in.day);
    EXPECT_EQ(out.hour, in.hour);
    EXPECT_EQ(out.minute, in.minute);
    EXPECT_EQ(out.second, in.second);
    const std::size_t satellites = std::min(in.gps.size(), satelliteLimit);
    ASSERT_EQ(out.prns.size(), satellites);
    for (std::size_t k = 0; k < satellites; ++k) {
      EXPECT_EQ(out.prns[k], in.gps[k].prn);
      // Checking the size of prns is enough to index pseudoranges too: readTokenLayout adds one of
      // each per satellite. Exact equality asks that the converter keep every digit of the code
      // column.
      EXPECT_EQ(out.pseudoranges[k], std::strtod(in.gps[k].code.c_str(), nullptr))
          << "G" << in.gps[k].prn << " '" << in.gps[k].code << "'";
    }
  }
}

struct RealFile {
  const char* name;
  std::size_t count;  // epochs or records, as the data folder's README counts them
};

// Printed in test names.
std::ostream& operator<<(std::ostream& out, const RealFile& file) { return out << file.name; }

// Loads and parses the file anew for each test. A skip or a fatal failure in SetUp keeps the test
// body from running, so the bodies can rely on both members being filled.
class RealObservationFile : public testing::TestWithParam<RealFile> {
 protected:
  void SetUp() override {
    const std::string path = prep_test::realDataPath(GetParam().name);
    if (!prep_test::fileExists(path)) GTEST_SKIP() << path << " ausente";
    text_ = prep_test::readFile(path);
    source_ = parseObservationColumns(text_);
    // Checks the column parse itself against a count obtained elsewhere. Without it, epochs missed
    // by this parser would be blamed on the converter.
    ASSERT_EQ(source_.size(), GetParam().count);
  }
  std::string text_;
  std::vector<SourceEpoch> source_;
};

TEST_P(RealObservationFile, EveryEpochAndPseudorangeEqualsTheSourceColumn) {
  ObservationOptions options;
  // Zero is expected to lift the epoch limit, as the comparison below asks for all the source's
  // epochs, up to 2880 in these files.
  options.maxEpochs = 0;
  options.maxSatellites = 99;
  ObservationReport report;
  const std::string output = runToFile(text_, options, report);
  prep_test::TokenFile converted;
  std::string problem;
  ASSERT_TRUE(prep_test::readTokenLayout(output, converted, problem)) << problem;
  expectSameEpochs(converted, source_, source_.size(), 99);
}

// With default options the output must be the first kMaxEpochs epochs and, in each, the first
// kMaxSatellites satellites in file order. A shorter source must come through whole.
TEST_P(RealObservationFile, DefaultsKeepTheProgramsCapacity) {
  ObservationReport report;
  const std::string output = runToFile(text_, ObservationOptions{}, report);
  prep_test::TokenFile converted;
  std::string problem;
  ASSERT_TRUE(prep_test::readTokenLayout(output, converted, problem)) << problem;
  expectSameEpochs(converted, source_, kMaxEpochs, kMaxSatellites);
}

TEST_P(RealObservationFile, TheProgramsReaderTakesTheConvertedFileWithoutAWarning) {
  ObservationReport report;
  const std::string output = runToFile(text_, ObservationOptions{}, report);
  FilePointer file(std::tmpfile(), &std::fclose);
  FilePointer progress(std::tmpfile(), &std::fclose);
  std::fwrite(output.data(), 1, output.size(), file.get());
  // Writing leaves the position at the end of the stream, and C requires repositioning before a
  // read that follows a write.
  std::rewind(file.get());
  auto store = std::make_unique<DataStore>();
  // Created before the read, so that its text can be compared with an empty one afterwards.
  support::CapturedProblems problems;
  readObservations(file.get(), kMaxEpochs, *store, progress.get());
  EXPECT_EQ(problems.text(), "");
  const std::size_t expected = std::min<std::size_t>(source_.size(), kMaxEpochs);
  ASSERT_EQ(store->epochCount, static_cast<int>(expected));
  for (std::size_t j = 0; j < expected; ++j) {
    SCOPED_TRACE("epoca " + std::to_string(j + 1));
    const ObservationEpoch& epoch = store->epochs[j];
    // The source value is narrowed to float before comparing, since a value such as 0.1 differs
    // between float and double. The pseudoranges below are compared as double.
    EXPECT_EQ(epoch.second, static_cast<float>(source_[j].second));
    const std::size_t satellites = std::min<std::size_t>(source_[j].gps.size(), kMaxSatellites);
    ASSERT_EQ(epoch.satelliteCount, static_cast<int>(satellites));
    for (std::size_t k = 0; k < satellites; ++k) {
      EXPECT_EQ(epoch.prn[k], source_[j].gps[k].prn);
      EXPECT_EQ(epoch.pseudorange[k], std::strtod(source_[j].gps[k].code.c_str(), nullptr));
    }
  }
}

// Each count is the number of epochs with at least one GPS code, as SetUp compares it with the
// parse above. Replacing a file means updating its count.
INSTANTIATE_TEST_SUITE_P(
    Files, RealObservationFile,
    testing::Values(RealFile{"07590920.05o", 120}, RealFile{"30400920.05o", 120},
                    RealFile{"delf0010.21o", 105}, RealFile{"bahr1620.04o", 120},
                    RealFile{"usno0200.05o", 2880}, RealFile{"76193040.14o", 570}));

struct SourceRecord {
  int prn;
  int fields[5];  // year (two digits), month, day, hour, minute
  double second;
  // The 3 values of the epoch line followed by 4 from each of the 7 orbit lines: 3 + 7 * 4 = 31.
  double values[31];
};

// strtod does not know the Fortran exponent letter D and would read "1.5D-05" as 1.5, so it
// becomes E in the copy passed by value. A blank field counts as 0.
double navValue(std::string text) {
  for (char& c : text) {
    if (c == 'D' || c == 'd') c = 'E';
  }
  return blank(text) ? 0.0 : std::strtod(text.c_str(), nullptr);
}

// GPS records of a RINEX 2 or 3 navigation file by the format's columns.
std::vector<SourceRecord> parseNavigationColumns(const std::string& text) {
  const std::vector<std::string> lines = splitLines(text);
  const bool rinex3 = cut(lines.at(0), 5, 1) == "3";
  std::size_t i = 0;
  while (label(lines.at(i)) != "END OF HEADER") ++i;
  std::vector<SourceRecord> records;
  for (++i; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (blank(line)) continue;
    // Records of other systems differ in length, so their end is found by the leading blank of
    // continuation lines instead of a fixed count.
    if (rinex3 && line[0] != 'G') {
      while (i + 1 < lines.size() && cut(lines[i + 1], 0, 1) == " ") ++i;
      continue;
    }
    SourceRecord record{};
    // Columns before the first value on an orbit line. The epoch line uses the same margin plus
    // one 19-column field for the date, so its values start at column 23 in RINEX 3 and 22 in
    // RINEX 2.
    const std::size_t lead = rinex3 ? 4 : 3;
    record.prn = std::atoi(cut(line, rinex3 ? 1 : 0, 2).c_str());
    // The RINEX 3 year occupies columns 4 to 7; starting at 6 takes only its last two digits, as
    // in RINEX 2.
    const std::size_t dateAt[5] = {rinex3 ? 6u : 3u, rinex3 ? 9u : 6u, rinex3 ? 12u : 9u,
                                   rinex3 ? 15u : 12u, rinex3 ? 18u : 15u};
    for (int k = 0; k < 5; ++k) record.fields[k] = std::atoi(cut(line, dateAt[k], 2).c_str());
    record.second = std::strtod(cut(line, rinex3 ? 21 : 17, rinex3 ? 2 : 5).c_str(), nullptr);
    for (int k = 0; k < 3; ++k) record.values[k] = navValue(cut(line, lead + 19 + 19 * k, 19));
    for (int l = 0; l < 7; ++l) {
      const std::string& orbit = lines.at(++i);
      // Values continue after the three of the epoch line: the last, with l = 6 and k = 3, goes to
      // index 3 + 24 + 3 = 30. Fields absent from a short line read as 0.
      for (int k = 0; k < 4; ++k)
        record.values[3 + 4 * l + k] = navValue(cut(orbit, lead + 19 * k, 19));
    }
    records.push_back(record);
  }
  return records;
}

// Records of the converted file read as tokens: 7 epoch fields and 31 values each.
std::vector<SourceRecord> readNavigationTokens(const std::string& text) {
  std::istringstream in(text);
  std::string token;
  while (in >> token && token.compare(0, 6, "HEADER") != 0) {
  }
  std::vector<SourceRecord> records;
  SourceRecord record{};
  // The loop ends when no further PRN can be read, whether at the end of the text or at a token
  // that is not an integer; the check after the loop tells them apart.
  while (in >> record.prn) {
    for (int& field : record.fields) in >> field;
    in >> record.second;
    for (double& value : record.values) {
      in >> token;
      // A value fills at most 19 columns. Two full-width values written with no blank between them
      // would arrive as one longer token and fail here.
      EXPECT_LE(token.size(), 19u);
      value = navValue(token);
    }
    records.push_back(record);
  }
  EXPECT_TRUE(in.eof());
  return records;
}

class RealNavigationFile : public testing::TestWithParam<RealFile> {};

TEST_P(RealNavigationFile, EveryGpsRecordKeepsItsEpochAndValues) {
  const std::string path = prep_test::realDataPath(GetParam().name);
  if (!prep_test::fileExists(path)) GTEST_SKIP() << path << " ausente";
  const std::string text = prep_test::readFile(path);
  const auto run = prep_test::convertNavigationText(text);
  ASSERT_TRUE(run.converted) << run.error.line << ": " << run.error.message;
  const auto source = parseNavigationColumns(text);
  // As with the observations, the known count tests this parser before its records are used to
  // judge the converter.
  ASSERT_EQ(source.size(), GetParam().count);
  const auto converted = readNavigationTokens(run.output);
  ASSERT_EQ(converted.size(), source.size());
  EXPECT_EQ(run.report.recordsWritten, static_cast<long>(source.size()));
  for (std::size_t r = 0; r < source.size(); ++r) {
    SCOPED_TRACE("registro " + std::to_string(r + 1));
    EXPECT_EQ(converted[r].prn, source[r].prn);
    // Year, month, day, hour and minute are compared as integers, so a different padding of the
    // date in the output does not matter.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(converted[r].fields[k], source[r].fields[k]);
    EXPECT_EQ(converted[r].second, source[r].second);
    // Negative values keep 12 significant digits; the 13th digit these files write is
    // always 0, so every value comes through exactly.
    for (int k = 0; k < 31; ++k) EXPECT_EQ(converted[r].values[k], source[r].values[k]) << k;
  }
}

TEST_P(RealNavigationFile, TheProgramsReaderTakesEveryRecordWithoutAWarning) {
  const std::string path = prep_test::realDataPath(GetParam().name);
  if (!prep_test::fileExists(path)) GTEST_SKIP() << path << " ausente";
  const std::string text = prep_test::readFile(path);
  const auto run = prep_test::convertNavigationText(text);
  ASSERT_TRUE(run.converted);
  const auto source = parseNavigationColumns(text);
  ASSERT_EQ(source.size(), GetParam().count);
  FilePointer file(std::tmpfile(), &std::fclose);
  std::fwrite(run.output.data(), 1, run.output.size(), file.get());
  std::rewind(file.get());
  auto store = std::make_unique<DataStore>();
  support::CapturedProblems problems;
  readEphemerides(file.get(), *store);
  EXPECT_EQ(problems.text(), "");
  // The store must hold every record, up to 422 in these files; the loop then indexes both sides
  // in file order.
  ASSERT_EQ(store->ephemerisCount, static_cast<int>(source.size()));
  for (std::size_t r = 0; r < source.size(); ++r) {
    SCOPED_TRACE("registro " + std::to_string(r + 1));
    EXPECT_EQ(store->ephemerides[r].prn, source[r].prn);
    // fields[3] is the hour. Here only the PRN, the hour and the values are compared; the test
    // above covers the rest of the date in the converted text.
    EXPECT_EQ(store->ephemerides[r].hour, source[r].fields[3]);
    for (int k = 0; k < 31; ++k) EXPECT_EQ(store->ephemerides[r].values[k], source[r].values[k]);
  }
}

// The counts are of GPS records alone, since the parse passes over other systems in a RINEX 3
// file.
INSTANTIATE_TEST_SUITE_P(
    Files, RealNavigationFile,
    testing::Values(RealFile{"07590920.05n", 162}, RealFile{"30400920.05n", 164},
                    RealFile{"brdc1820.10n", 421}, RealFile{"brdc1830.10n", 422},
                    RealFile{"cbw10010.21n", 187}, RealFile{"bahr1620.04n", 166},
                    RealFile{"brdc0200.05n", 404}, RealFile{"76193040.14n", 13}));

}  // namespace
