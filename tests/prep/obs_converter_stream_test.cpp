// The converter reading files as the program does: through a stream in blocks, with any
// line ends, lines shorter or longer than their fields, and a file cut inside an epoch.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prep/obs_converter.h"
#include "prep_test_support.h"

namespace {

using prep_test::convertObservationText;
using prep_test::epochStart;
using prep_test::epochWith;
using prep_test::tokenView;

// The conversion read through a stream, as the program reads files: in blocks.
prep_test::ObservationRun convertThroughStream(const std::string& input,
                                               const ObservationOptions& options) {
  prep_test::ObservationRun run;
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (in == nullptr || out == nullptr) return run;
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  LineReader reader = makeLineReader(in);
  run.converted = convertObservations(reader, out, options, run.report, run.error);
  std::rewind(out);
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;) {
    run.output.append(block, got);
  }
  std::fclose(in);
  std::fclose(out);
  return run;
}

std::string withCarriageReturns(const std::string& text) {
  std::string withCr;
  for (const char c : text) {
    if (c == '\n') withCr.push_back('\r');
    withCr.push_back(c);
  }
  return withCr;
}

// The data part of an output: everything after END OF HEADER.
std::string dataPart(const std::string& output) {
  const std::size_t end = output.find("END OF HEADER\n");
  return end == std::string::npos ? std::string() : output.substr(end + 14);
}

struct LongDay {
  std::string input;
  std::string expectedData;  // written here column by column, as the output must read
};

// Epochs of three satellites with types L1 C1 L2 P2, most values plain (point in column
// 11), some negative, blank or left-justified, which are read the slower way.
LongDay longDay(int epochs) {
  LongDay day;
  day.input = prep_test::rinex2File({});
  const int prns[] = {1, 5, 9};
  for (int e = 0; e < epochs; ++e) {
    const std::string start = epochStart(e / 3600, e / 60 % 60, e % 60);
    day.input += start + "  3G 1G 5G 9\n";
    day.expectedData += start + "  3G01G05G09" + std::string(27, ' ') + " 0.000000000\n";
    for (int s = 0; s < 3; ++s) {
      char l1[32], c1[32], l2[32], p2[32];
      std::snprintf(l1, sizeof l1, "%14.3f", 100000000.0 + 1000.0 * e + s);
      std::snprintf(c1, sizeof c1, "%14.3f", 20000000.0 + 0.125 * e + prns[s]);
      std::snprintf(l2, sizeof l2, "%14.3f", 80000000.0 + 250.0 * e);
      std::snprintf(p2, sizeof p2, "%14.3f", 20000003.0 + 0.25 * e);
      std::string l2In = std::string(l2) + "  ";
      std::string l2Out = l2;
      std::string p2In = std::string(p2) + "  ";
      std::string p2Out = p2;
      if (e % 7 == 3 && s == 1) {
        l2In = "       -1234.5  ";
        l2Out = "       -1234.5";
      }
      if (e % 11 == 5 && s == 2) {
        p2In = "                ";
        p2Out = "         0.000";
      }
      if (e % 13 == 8 && s == 0) {
        l2In = "80000000.25     ";
        l2Out = "   80000000.25";
      }
      day.input += std::string(l1) + "1 " + c1 + "  " + l2In + p2In + "\n";
      day.expectedData += std::string(l1) + "  " + l2Out + "  " + c1 + "  " + p2Out + "\n";
    }
  }
  return day;
}

TEST(ObservationConverter, LinesAcrossReadBlocksConvertAsWrittenOut) {
  // Over 3 MiB, so the reader's 1 MiB blocks end inside lines; LF and CR LF line ends.
  const LongDay day = longDay(16000);
  ASSERT_GT(day.input.size(), std::size_t{3} << 20);
  ObservationOptions options;
  options.maxEpochs = 0;
  for (const bool crlf : {false, true}) {
    SCOPED_TRACE(crlf ? "CR LF" : "LF");
    const std::string input = crlf ? withCarriageReturns(day.input) : day.input;
    const auto stream = convertThroughStream(input, options);
    ASSERT_TRUE(stream.converted) << stream.error.message;
    EXPECT_EQ(stream.report.epochsWritten, 16000);
    EXPECT_TRUE(dataPart(stream.output) == day.expectedData);
    const auto memory = convertObservationText(input, options);
    ASSERT_TRUE(memory.converted) << memory.error.message;
    EXPECT_TRUE(dataPart(memory.output) == day.expectedData);
  }
}

TEST(ObservationConverter, LastLineWithoutLineEndConverts) {
  const LongDay day = longDay(3);
  ASSERT_EQ(day.input.back(), '\n');
  const std::string crlf = withCarriageReturns(day.input);
  for (const std::string& input :
       {day.input.substr(0, day.input.size() - 1), crlf.substr(0, crlf.size() - 2)}) {
    SCOPED_TRACE(input.size());
    const auto stream = convertThroughStream(input, {});
    ASSERT_TRUE(stream.converted) << stream.error.message;
    EXPECT_EQ(dataPart(stream.output), day.expectedData);
    const auto memory = convertObservationText(input);
    ASSERT_TRUE(memory.converted) << memory.error.message;
    EXPECT_EQ(dataPart(memory.output), day.expectedData);
  }
}

TEST(ObservationConverter, LinesShorterOrLongerThanTheirFieldsAreReadAsTheyAre) {
  // The first satellite's line has two fields (32 columns), the second's 31 columns: the
  // second line's end falls in column 65 of the first, where a full line would end. The
  // third has more columns than its four fields, which are not read.
  std::string input = prep_test::rinex2File({});
  input += epochStart(0, 0, 0.0) + "  3G 1G 2G 3\n";
  input += "   1234567.125    20000001.000  \n";
  input += "   2345678.250    20000002.000 \n";
  const std::size_t first = input.find("   1234567.125");
  ASSERT_EQ(input.find("   2345678.250") - first, 33u);
  ASSERT_EQ(input.size() - first, 65u);
  input += "   3456789.375    20000003.000     4567890.500    20000003.500    C5 G01\n";
  const auto run = convertObservationText(input);
  ASSERT_TRUE(run.converted) << run.error.message;
  EXPECT_EQ(dataPart(run.output),
            epochStart(0, 0, 0.0) + "  3G01G02G03" + std::string(27, ' ') + " 0.000000000\n" +
                "   1234567.125           0.000    20000001.000           0.000\n"
                "   2345678.250           0.000    20000002.000           0.000\n"
                "   3456789.375     4567890.500    20000003.000    20000003.500\n");
}

}  // namespace

namespace {

long lineOf(const std::string& text, const std::string& part) {
  const std::size_t at = text.find(part);
  EXPECT_NE(at, std::string::npos) << part;
  return 1 +
         static_cast<long>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// A file that ends inside its last epoch keeps every complete epoch and names the cut one.
TEST(ObservationConverter, FileEndingInsideItsLastEpochKeepsTheCompleteOnes) {
  const std::string two = prep_test::rinex2File(
      {epochWith(epochStart(0, 0, 0.0), {3, 7}), epochWith(epochStart(0, 0, 30.0), {3, 7})});
  const std::string cutStart = epochStart(0, 1, 0.0);
  const std::string full = prep_test::rinex2File({epochWith(epochStart(0, 0, 0.0), {3, 7}),
                                                  epochWith(epochStart(0, 0, 30.0), {3, 7}),
                                                  epochWith(cutStart, {3, 7})});
  // Thirteen satellites: the list goes on in a continuation line, which is missing.
  std::string listCut = two + cutStart + " 13";
  for (int prn = 1; prn <= 12; ++prn) {
    listCut += "G" + std::string(prn < 10 ? "0" : "") + std::to_string(prn);
  }
  listCut += "\n";
  struct Case {
    const char* name;
    std::string input;
  };
  const Case kCases[] = {
      {"last satellite's line missing", full.substr(0, full.rfind('\n', full.size() - 2) + 1)},
      {"every satellite missing", full.substr(0, full.find('\n', full.find(cutStart)) + 1)},
      {"satellite list cut", listCut},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    const auto run = convertObservationText(row.input);
    ASSERT_TRUE(run.converted) << run.error.message;
    EXPECT_EQ(run.report.epochsWritten, 2);
    EXPECT_TRUE(run.report.read.stoppedInsideEpoch);
    EXPECT_EQ(run.report.read.cutEpochLine, lineOf(row.input, cutStart));
    const auto file = tokenView(run.output);
    ASSERT_EQ(file.epochs.size(), 2u);
    EXPECT_EQ(file.epochs[1].second, 30.0);
  }
}

}  // namespace

namespace {

// A header whose letter says GLONASS over GPS data: the data decide, with a warning.
TEST(ObservationConverter, HeaderSystemLetterThatDisagreesWithTheDataIsOverruled) {
  const auto run =
      convertObservationText(prep_test::readFile(prep_test::fixturePath("bad/obs_glonass_only.o")));
  ASSERT_TRUE(run.converted) << run.error.message;
  ASSERT_EQ(run.report.warnings.size(), 1u);
  EXPECT_EQ(run.report.warnings[0].line, 1);
  EXPECT_NE(run.report.warnings[0].message.find("sistema 'R' (GLONASS"), std::string::npos);
  const auto file = tokenView(run.output);
  ASSERT_EQ(file.epochs.size(), 1u);
  EXPECT_EQ(file.epochs[0].prns, (std::vector<int>{7, 12}));
  EXPECT_EQ(file.epochs[0].pseudoranges, (std::vector<double>{21000001.333, 22000001.333}));
}

}  // namespace
