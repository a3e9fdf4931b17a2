// The Hatanaka decoder against RINEX worked out by hand (fixtures), against the plain twins of
// the peer corpus, and on every way a compressed file can break.
#include "rinex_std/hatanaka.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/files.h"

namespace {

// Outcome of one whole run of the decoder. On a refusal, text still holds what was given out
// before it, and message holds the decoder's reason.
struct Decoding {
  std::string text;
  std::string message;
  long failedLine = 0;  // 1-based; -1 when the end was refused; 0 when all went through
};

// Feeds the decoder one line at a time, without line ends, as a streaming caller would, and stops
// at the first refusal. Only when every line went through is the end checked, so -1 means that
// each line was accepted but the text stopped too early.
Decoding decodeText(std::string_view input) {
  Decoding result;
  HatanakaDecoder decoder = makeHatanakaDecoder();
  long number = 0;
  while (!input.empty()) {
    const std::size_t end = input.find('\n');
    const std::string_view line = input.substr(0, end);
    // A last line with no '\n' is still decoded, while a final '\n' makes no extra empty line.
    // Empty lines in between must reach the decoder: an empty clock line or an empty epoch
    // difference is part of the format.
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    ++number;
    if (!decodeHatanakaLine(decoder, line, result.text, result.message)) {
      result.failedLine = number;
      return result;
    }
  }
  if (!finishHatanaka(decoder, result.message)) result.failedLine = -1;
  return result;
}

// Builds a header line with its label at column 61, where RINEX wants it. Text over 60 characters
// is cut, shorter text is padded with blanks.
std::string header(const char* text, const char* label) {
  std::string line(text);
  // Without the padding the label would follow the text directly and no longer be found by its
  // column.
  line.resize(60, ' ');
  return line + label + "\n";
}

std::string crinex1Lines() {
  return header("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
         header("hand-written                            25-Dec-26 14:00", "CRINEX PROG / DATE");
}

const std::string kRinex2Version =
    header("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");

std::string crinex1Header(const char* types = "     2    C1    L1") {
  return crinex1Lines() + kRinex2Version + header(types, "# / TYPES OF OBSERV") +
         header("", "END OF HEADER");
}

// Also five lines, so the same counting holds for the CRINEX 3 texts. Only system G has types
// here, which is why a satellite such as E11 must be refused.
std::string crinex3Header() {
  return header("3.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
         header("hand-written                            25-Dec-26 14:00", "CRINEX PROG / DATE") +
         header("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE") +
         header("G    2 C1C L1C", "SYS / # / OBS TYPES") + header("", "END OF HEADER");
}

// Epoch lines of the small texts below: the 2.11 one lists satellites from column 33, the
// 3.04 one from column 42.
const std::string kEpoch1 = "&21  1  1  0  0  0.0000000  0  2G01G02\n";
// The first character tells a complete epoch line ('>' here, '&' in CRINEX 1) from one holding
// only the changes to the epoch before.
const std::string kEpoch3 = "> 2022 03 04 00 00  0.0000000  0  1      G01\n";

TEST(Hatanaka, FixturesDecodeToTheRinexWorkedOutByHand) {
  // crinex1: clock with its own start and a first difference; flags set, changed and
  // cleared; a satellite leaving (R05) and one appearing (G03); blank fields; an event with
  // two special records; a chain restarted (L2) and one started after a blank (P2); first,
  // second and third differences; 13 satellites wrapped at 12. crinex3: clock at second
  // order across an event; an escape line; a satellite back after an epoch away starting
  // with blank flags.
  const char* kPairs[][2] = {{"hatanaka/crinex1.21d", "hatanaka/crinex1.21o"},
                             {"hatanaka/crinex3.crx", "hatanaka/crinex3.rnx"}};
  for (const auto& pair : kPairs) {
    SCOPED_TRACE(pair[0]);
    const std::string compressed = support::readFile(support::fixturePath(pair[0]));
    const std::string expected = support::readFile(support::fixturePath(pair[1]));
    // A fixture that is missing or not readable stops the test here, before it could pass for a
    // decoding fault.
    ASSERT_FALSE(compressed.empty());
    ASSERT_FALSE(expected.empty());
    const Decoding decoding = decodeText(compressed);
    EXPECT_EQ(decoding.failedLine, 0) << decoding.message;
    EXPECT_EQ(decoding.text, expected);
  }
}

TEST(Hatanaka, EpochIsGivenOutOnlyWhenItsLastSatelliteIsIn) {
  // One epoch of one satellite: the epoch line without its '\n', an empty clock line, and the
  // satellite line that completes it.
  const std::string lines[] = {kEpoch3.substr(0, kEpoch3.size() - 1), "", "3&1000 3&2000"};
  HatanakaDecoder decoder = makeHatanakaDecoder();
  std::string out;
  std::string message;
  std::istringstream head(crinex3Header());
  for (std::string line; std::getline(head, line);) {
    ASSERT_TRUE(decodeHatanakaLine(decoder, line, out, message)) << message;
  }
  // Where the header's output ends. The epoch must add nothing beyond this mark until its
  // satellite line has come.
  const std::size_t headerSize = out.size();
  ASSERT_TRUE(decodeHatanakaLine(decoder, lines[0], out, message)) << message;
  ASSERT_TRUE(decodeHatanakaLine(decoder, lines[1], out, message)) << message;
  EXPECT_EQ(out.size(), headerSize);
  // Asking for the end too early is refused but does not spoil the decoder: the satellite line
  // after it is still accepted and completes the epoch. A refused line, in contrast, is final.
  EXPECT_FALSE(finishHatanaka(decoder, message));
  EXPECT_NE(message.find("0 de 1 satelites"), std::string::npos) << message;
  ASSERT_TRUE(decodeHatanakaLine(decoder, lines[2], out, message)) << message;
  // The satellite list has moved from the epoch line to the start of each satellite's own line,
  // and blanks at the line ends are dropped. 1000 becomes 1.000 because values are whole
  // thousandths.
  EXPECT_EQ(out.substr(headerSize),
            "> 2022 03 04 00 00  0.0000000  0  1\nG01         1.000           2.000\n");
  EXPECT_TRUE(finishHatanaka(decoder, message)) << message;
}

// Every length of value, both signs, read where fewer than eight characters are left on the
// line and where more are, written as F14.3 (wider past 14 characters, as printf does).
TEST(Hatanaka, ValuesOfEveryLengthKeepTheirDigits) {
  // The value is a count of thousandths as it stands in the compressed text, so 1234567 must come
  // out as 1234.567. The 18-digit values have more digits than a double can hold, so a conversion
  // through floating point would change their last ones.
  struct Case {
    const char* value;
    const char* field;
  };
  const Case kCases[] = {
      {"0", "         0.000"},
      {"1", "         0.001"},
      {"-1", "        -0.001"},
      {"-999", "        -0.999"},
      {"1000", "         1.000"},
      {"-1000", "        -1.000"},
      {"123456", "       123.456"},
      {"1234567", "      1234.567"},
      {"12345678", "     12345.678"},
      {"-12345678", "    -12345.678"},
      {"123456789", "    123456.789"},
      {"100000000000", " 100000000.000"},
      {"999999999999", " 999999999.999"},
      {"-999999999999", "-999999999.999"},
      {"1000000000000", "1000000000.000"},
      {"-1000000000000", "-1000000000.000"},
      {"1234567890123456", "1234567890123.456"},
      {"123456789012345678", "123456789012345.678"},
      {"-123456789012345678", "-123456789012345.678"},
  };
  std::string text = header("3.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") +
                     header("hand-written", "CRINEX PROG / DATE") +
                     header("     3.04           OBSERVATION DATA    G", "RINEX VERSION / TYPE") +
                     header("G    2 C1C L1C", "SYS / # / OBS TYPES") + header("", "END OF HEADER");
  std::string expected;
  for (const Case& c : kCases) {
    // The first epoch has the value as the last thing on its line. The order is 0, so the number
    // stands for itself and no earlier epoch is needed. The empty line is the clock's.
    text += kEpoch3 + "\n0&" + c.value + "\n";
    // The second epoch line starts with a blank, which makes it a difference from the first;
    // repeating the same characters leaves them unchanged. The value starts again with "0&", now
    // followed by a second observation and blank flags, so at least eight characters remain from
    // its first digit on.
    text += std::string(kEpoch3).replace(0, 1, " ") + "\n0&" + c.value + " 0&0     \n";
    expected += std::string("G01") + c.field + "\n";
    expected += std::string("G01") + c.field + "           0.000\n";
  }
  const Decoding decoding = decodeText(text);
  ASSERT_EQ(decoding.failedLine, 0) << decoding.message;
  std::string fields;
  std::istringstream lines(decoding.text);
  for (std::string line; std::getline(lines, line);) {
    // Keeps the satellite lines alone: neither header lines nor epoch lines start with G01.
    if (line.rfind("G01", 0) == 0) fields += line + "\n";
  }
  EXPECT_EQ(fields, expected);
}

TEST(Hatanaka, BrokenInputIsRefusedWithItsReason) {
  // Each text is sound up to one broken place. The number is counted from the start of the text,
  // header included, so a refusal that comes a line early or late fails the test even with the
  // right message.
  struct Case {
    const char* label;
    std::string text;
    long line;  // the refused line, or -1 for the end
    const char* says;
  };
  const std::string h1 = crinex1Header();
  const std::string h3 = crinex3Header();
  // A first-order chain for G01 that starts at 10^18 - 1 and grows by the same amount at each
  // epoch. G02 is there only because the epoch line lists two satellites.
  std::string overflow = h1 + kEpoch1 + "\n1&999999999999999999\n3&1\n";
  // Each round adds four lines: unchanged epoch, empty clock, G01, G02. After eight rounds the
  // value is 9 x (10^18 - 1), still under the 64-bit limit of about 9.22 x 10^18. The ninth would
  // make it ten times the start, and its G01 line is 9 + 8 x 4 + 3 = 44.
  for (int k = 0; k < 9; ++k) overflow += "\n\n999999999999999999\n0\n";
  // In the difference epoch lines below, 16 blanks and a digit change the tens of the seconds: 0
  // becomes 10, then 20. A blank keeps the character above it and '&' turns it into a blank, so "1
  // &&&" sets the count to 1, keeps G01 and removes G02, and "2   G02" brings G02 back.
  const Case kCases[] = {
      {"observation difference without its start", h1 + kEpoch1 + "\n3&1 3&2\n5 6\n", 9,
       "satelite G02: diferenca sem inicializacao"},
      {"difference after a blank field",
       h1 + kEpoch1 + "\n3&1 3&2\n3&1 3&2\n" + std::string(16, ' ') + "1\n\n 7\n4 5\n" +
           std::string(16, ' ') + "2\n\n1 1\n",
       16, "observacao 1 do satelite G01: diferenca sem"},
      {"satellite back after an epoch away",
       h1 + kEpoch1 + "\n3&1\n3&2\n" + std::string(16, ' ') + "1" + std::string(14, ' ') +
           "1   &&&\n\n5\n" + std::string(16, ' ') + "2" + std::string(14, ' ') +
           "2   G02\n\n6\n7\n",
       16, "satelite G02: diferenca sem inicializacao"},
      {"clock difference without its start", h1 + kEpoch1 + "12\n", 7,
       "relogio do receptor sem inicializacao"},
      {"clock difference after a blank clock",
       h1 + kEpoch1 + "1&5\n3&1\n3&1\n" + "                1\n\n1\n1\n" + "                2\n3\n",
       15, "relogio do receptor sem"},
      {"order of two digits", h1 + kEpoch1 + "\n12&100\n", 8, "ordem de diferenca '12' alem"},
      {"count above its list", h1 + "&21  1  1  0  0  0.0000000  0  3G01G02\n", 6,
       "diz 3 satelites e a sua lista tem 2"},
      {"count below its list", h1 + "&21  1  1  0  0  0.0000000  0  1G01G02\n", 6,
       "diz 1 satelites e a sua lista tem 2"},
      {"list cut inside a satellite", h1 + "&21  1  1  0  0  0.0000000  0  2G01G0\n", 6,
       "termina no meio de um satelite"},
      {"satellite listed twice", h1 + "&21  1  1  0  0  0.0000000  0  2G01G01\n", 6,
       "satelite G01 repetido"},
      {"unreadable satellite", h1 + "&21  1  1  0  0  0.0000000  0  1G0x\n", 6,
       "satelite 'G0x' ilegivel"},
      {"unreadable satellite count", h1 + "&21  1  1  0  0  0.0000000  0 x1G01\n", 6,
       "numero de satelites da epoca ilegivel"},
      {"event flag out of range", h1 + "&21  1  1  0  0  0.0000000  7  0\n", 6,
       "indicador de evento '7'"},
      {"first epoch line a difference", h1 + " 21  1  1  0  0  0.0000000  0  1G01\n", 6,
       "antes da primeira epoca completa ('&'"},
      {"CRINEX 3 epoch without its '>'", h3 + "  2022 03 04 00 00  0.0000000  0  1      G01\n", 6,
       "antes da primeira epoca completa ('>'"},
      {"satellite of a system the header has no types for",
       h3 + "> 2022 03 04 00 00  0.0000000  0  1      E11\n", 6, "E11 de um sistema sem tipos"},
      {"unreadable observation", h1 + kEpoch1 + "\n3&1x 3&2\n", 8, "observacao 1 do satelite G01"},
      {"more flags than types", h1 + kEpoch1 + "\n3&1 3&2 12345\n", 8,
       "mais indicadores (LLI, sinal) que 2 tipos"},
      {"values beyond 64 bits", overflow, 44, "observacao 1 do satelite G01 fora do alcance"},
      {"first line without the CRINEX label",
       header("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE"), 1,
       "primeira linha sem CRINEX VERS"},
      {"CRINEX version not read",
       header("3.1                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE"), 1,
       "CRINEX versao '3.1'"},
      {"second line without its label",
       header("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE") + "RNX2CRX\n", 2,
       "segunda linha sem CRINEX PROG / DATE"},
      {"RINEX 3 inside CRINEX 1",
       crinex1Lines() + header("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE"),
       3, "RINEX versao '3.04' num CRINEX 1.0"},
      {"navigation file", crinex1Lines() + header("     2.11           N", "RINEX VERSION / TYPE"),
       3, "nao e de observacoes"},
      {"header without types", crinex1Lines() + kRinex2Version + header("", "END OF HEADER"), 4,
       "cabecalho sem os tipos de observacao"},
      {"too many types", crinex1Header("   100    C1    L1"), 4, "100 tipos de observacao"},
      {"end inside the header", crinex1Lines() + kRinex2Version, -1, "antes do fim do cabecalho"},
      {"end after an epoch line", h1 + kEpoch1, -1, "sem a do relogio"},
      {"end inside an epoch", h1 + kEpoch1 + "\n3&1\n", -1, "no meio de uma epoca: 1 de 2"},
      {"end inside an event's records",
       h1 + "&" + std::string(27, ' ') + "4  2\n" + header("ONE", "COMMENT"), -1,
       "registros especiais de um evento: 1 de 2"},
  };
  // Both place and reason are checked. The expected text is only a part of the message, so the
  // wording around it may change freely.
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    const Decoding decoding = decodeText(c.text);
    EXPECT_EQ(decoding.failedLine, c.line) << decoding.message;
    EXPECT_NE(decoding.message.find(c.says), std::string::npos) << decoding.message;
  }
}

// After one refused line the decoder gives the same reason to every later call, even for a line
// that would have been a good first line.
TEST(Hatanaka, RefusedDecoderStaysRefused) {
  HatanakaDecoder decoder = makeHatanakaDecoder();
  std::string out;
  std::string message;
  EXPECT_FALSE(decodeHatanakaLine(decoder, "not a CRINEX line", out, message));
  const std::string first = message;
  // Cleared before each later call, so that an equal message can only have been written again by
  // the decoder, not left over from the first call.
  message.clear();
  EXPECT_FALSE(decodeHatanakaLine(
      decoder, header("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE"), out,
      message));
  EXPECT_EQ(message, first);
  message.clear();
  EXPECT_FALSE(finishHatanaka(decoder, message));
  EXPECT_EQ(message, first);
  EXPECT_TRUE(out.empty());
}

// A cut label is refused as well as a shifted one: both the place and the whole text of the label
// count.
TEST(Hatanaka, FirstLineIsToldByItsLabelAtColumn61) {
  struct Case {
    const char* label;
    std::string line;
    bool crinex;
  };
  const Case kCases[] = {
      {"CRINEX 1.0", header("1.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE"),
       true},
      {"CRINEX 3.0", header("3.0                 COMPACT RINEX FORMAT", "CRINEX VERS   / TYPE"),
       true},
      {"label one column off", " " + header("1.0", "CRINEX VERS   / TYPE"), false},
      {"plain RINEX", header("     2.11           OBSERVATION DATA", "RINEX VERSION / TYPE"),
       false},
      {"label cut", header("1.0", "CRINEX VERS   /"), false},
      {"empty", "", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string line = c.line;
    // The function is given a line as a line reader hands it over, without its '\n'; the empty
    // case has none to remove.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    EXPECT_EQ(isCrinexFirstLine(line), c.crinex);
  }
}

// ---- The peer corpus: skipped when absent ----

std::string peerPath(const std::string& name) { return TAVORIN_PEER_DATA_DIR "/" + name; }

// Every line comes back ended by '\n', even a last one that had none. Only blanks are removed, no
// other white space.
std::string withoutTrailingBlanks(const std::string& text) {
  std::string result;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // On a line of blanks alone find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // line is erased as it should be.
    line.erase(line.find_last_not_of(' ') + 1);
    result += line + "\n";
  }
  return result;
}

// Values between -1 and 1 written without the zero before the point, as some writers do:
// " 0." becomes "  ." and "-0." becomes " -.", widths kept.
std::string withoutLeadingZeros(std::string text) {
  for (std::size_t at = text.find("0."); at != std::string::npos; at = text.find("0.", at + 1)) {
    // No character stands before the first one, so there is nothing to look at or to move the sign
    // into.
    if (at == 0) continue;
    if (text[at - 1] == ' ') {
      text[at] = ' ';
    } else if (text[at - 1] == '-') {
      text[at - 1] = ' ';
      text[at] = '-';
    }
  }
  return text;
}

// How a plain file may differ from the decoded text. TrailingBlanks and LeadingZeros also demand
// that the two do differ, so a pair that is in fact identical cannot stay under a looser
// comparison unnoticed.
enum class Twin { Identical, TrailingBlanks, LeadingZeros, Prefix };

TEST(Hatanaka, PeerTwinsDecodeToTheirPlainFiles) {
  struct Case {
    const char* compressed;
    std::string plain;
    Twin how;
  };
  const Case kCases[] = {
      {"aopr0010.17d", peerPath("aopr0010.17o"), Twin::Identical},
      {"wsra0010.21d", peerPath("wsra0010.21o"), Twin::Identical},
      {"pdel0010.21d", peerPath("pdel0010.21o"), Twin::Identical},
      {"ACOR00ESP_R_20213550000_01D_30S_MO.crx", peerPath("ACOR00ESP_R_20213550000_01D_30S_MO.rnx"),
       Twin::Identical},
      {"DUTH0630.22D", peerPath("DUTH0630.22O"), Twin::Identical},
      {"AJAC3550.21D", peerPath("AJAC3550.21O"), Twin::Identical},
      {"delf0010.21d", support::realDataPath("delf0010.21o"), Twin::Identical},
      // The plain file keeps trailing blanks that the compressed one dropped.
      {"zegv0010.21d", peerPath("zegv0010.21o"), Twin::TrailingBlanks},
      {"KOSG0010.95D", peerPath("KOSG0010.95O"), Twin::LeadingZeros},
      {"VLNS0010.22D", peerPath("VLNS0010.22O"), Twin::LeadingZeros},
      {"VLNS0630.22D", peerPath("VLNS0630.22O"), Twin::LeadingZeros},
      // The plain file is stored cut after its first epoch.
      {"barq071q.19d", peerPath("barq071q.19o"), Twin::Prefix},
  };
  int compared = 0;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.compressed);
    const std::string compressed = support::readFile(peerPath(c.compressed));
    const std::string plain = support::readFile(c.plain);
    // A pair with either file absent is passed over. The test is skipped only when no pair at all
    // was compared, so a partial corpus still checks what it has.
    if (compressed.empty() || plain.empty()) continue;
    ++compared;
    const Decoding decoding = decodeText(compressed);
    ASSERT_EQ(decoding.failedLine, 0) << decoding.message;
    switch (c.how) {
      case Twin::Identical:
        EXPECT_TRUE(decoding.text == plain);  // not EXPECT_EQ: a diff of megabytes helps nobody
        break;
      case Twin::TrailingBlanks:
        EXPECT_NE(decoding.text, plain);
        EXPECT_TRUE(decoding.text == withoutTrailingBlanks(plain));
        break;
      case Twin::LeadingZeros:
        EXPECT_NE(decoding.text, plain);
        EXPECT_TRUE(withoutLeadingZeros(decoding.text) == withoutLeadingZeros(plain));
        break;
      case Twin::Prefix:
        // Must come first and must stop the test: the comparison and the index below need the
        // decoded text to be at least as long as the plain one.
        ASSERT_GT(decoding.text.size(), plain.size());
        EXPECT_TRUE(decoding.text.compare(0, plain.size(), plain) == 0);
        // The plain file has to end at a line end. Being non-empty, checked above, it also keeps
        // size() - 1 from wrapping round.
        EXPECT_EQ(decoding.text[plain.size() - 1], '\n');
        break;
    }
  }
  if (compared == 0) GTEST_SKIP() << "the Hatanaka twins are absent (../shared/data/peer)";
}

// The ESBC day (CRINEX 3 in gzip, 9.5 MB of compressed text): decoded line by line with the
// output taken away after every line, so what one call gives is at most an epoch.
TEST(Hatanaka, EsbcDayDecodesAsAStream) {
  const std::string gz = peerPath("ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz");
  if (!support::fileExists(gz)) GTEST_SKIP() << "the ESBC day is absent (../shared/data/peer)";
  // An array, not a pointer to a literal, because mkstemp writes the chosen name over the X's.
  char name[] = "/tmp/hatanaka_esbc_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  // Only the name is needed: the shell opens the file again for gzip's output.
  close(fd);
  ASSERT_EQ(std::system(("gzip -dc '" + gz + "' > '" + name + "'").c_str()), 0);
  std::ifstream in(name);
  // On POSIX an open file stays readable after its name is removed, so nothing is left in /tmp
  // even when a later assertion ends the test.
  std::remove(name);
  ASSERT_TRUE(in);
  HatanakaDecoder decoder = makeHatanakaDecoder();
  std::string out;
  std::string message;
  std::string firstSatellite;
  std::size_t largest = 0;
  long epochs = 0;
  long lines = 0;
  for (std::string line; std::getline(in, line);) {
    ++lines;
    ASSERT_TRUE(decodeHatanakaLine(decoder, line, out, message))
        << "line " << lines << ": " << message;
    largest = std::max(largest, out.size());
    // An epoch is given out whole in one call, so the output of that call starts with its "> "
    // line and the first satellite is the text between the first and the second '\n'. This must
    // run before the count below goes up, or the first epoch would be missed.
    if (epochs == 0 && out.compare(0, 2, "> ") == 0) {
      firstSatellite =
          out.substr(out.find('\n') + 1, out.find('\n', out.find('\n') + 1) - out.find('\n') - 1);
    }
    epochs += static_cast<long>(out.compare(0, 2, "> ") == 0);
    // Without this the header would stay at the front, no epoch would be seen at the start of the
    // output, and the largest size would be that of the whole file.
    out.clear();
  }
  EXPECT_TRUE(finishHatanaka(decoder, message)) << message;
  EXPECT_EQ(epochs, 2880);  // a day at 30 s
  // The compressed text alone has megabytes, so this bound holds only if the decoder gives out its
  // text as it goes and does not save it up.
  EXPECT_LT(largest, std::size_t{64 * 1024});
  // C05 of the first epoch, decoded by hand from its compressed line (12 BeiDou types, the
  // blank ones 16 blanks, LLI and strength from the flag text "&5&&&6&5&&&605&&06").
  EXPECT_EQ(firstSatellite,
            "C05  40715949.461 5                  40715946.882 6        -2.196 5"
            "                        -1.633 6 212018673.07105                 163946288.27506"
            "        34.500                          38.000");
}

}  // namespace
