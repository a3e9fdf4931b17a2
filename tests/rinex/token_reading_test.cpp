/*
 * Checks the layer between the raw field scanner and the record readers: how a failed field is
 * worded as a problem, and how the header is passed over. Each case puts a short text in a file,
 * wraps a scanner over it in a TokenReading together with the wording of a unit and that unit's
 * number, and compares the captured problem text. The unit's number drives the message, since the
 * units read before are one fewer.
 */
#include "rinex/token_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/console_binding.h"
#include "tests/support/files.h"

namespace {

// The words are joined in this order around the number: name, failure, count of those read, the
// phrase for none read, then the hint.
constexpr ReadingUnit kWithHint{"Epoca", "nao lida", "Epocas lidas", "nenhuma epoca lida",
                                "converta antes\n"};
// The null hint marks a unit whose problems end after the count.
constexpr ReadingUnit kWithoutHint{"Registro", "nao lido", "Registros lidos",
                                   "nenhum registro lido", nullptr};

TEST(TokenReading, ReportsTheUnitItsNumberAndThoseReadBefore) {
  const struct {
    const char* label;
    const ReadingUnit* unit;
    bool fileEnded;
    const char* expected;
  } cases[] = {
      {"hint after a field it cannot take", &kWithHint, false,
       "\nEpoca 3 nao lida: x. Epocas lidas: 2.\nconverta antes\n"},
      {"no hint at the end of the file", &kWithHint, true,
       "\nEpoca 3 nao lida: x. Epocas lidas: 2.\n"},
      {"a unit without a hint", &kWithoutHint, false,
       "\nRegistro 3 nao lido: x. Registros lidos: 2.\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto file = support::fileWithText("");
    // Unit 3 is the one being read, hence "lidas: 2" in the expected texts.
    TokenReading r{makeFieldScanner(file.get()), row.unit, 3};
    support::CapturedProblems problems;
    // The hint advises on a file laid out differently, so it is left off when the file simply
    // ended.
    reportUnitProblem(r, "x", row.fileEnded);
    EXPECT_EQ(problems.text(), row.expected);
  }
}

TEST(TokenReading, IntegerFieldReportsWhatStandsThere) {
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {" 12 ", ""},
      {" abc",
       "\nRegistro 1 nao lido: o campo mes nao e um numero (\"abc\"). Registros lidos: 0.\n"},
      {"  \n", "\nRegistro 1 nao lido: falta o campo mes (fim do arquivo). Registros lidos: 0.\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    auto file = support::fileWithText(row.text);
    TokenReading r{makeFieldScanner(file.get()), &kWithoutHint, 1};
    support::CapturedProblems problems;
    // An empty expected text stands for success, which saves a separate column in the table.
    const bool fine = std::string(row.expected).empty();
    int value = -1;
    EXPECT_EQ(readIntField(r, "mes", value), fine);
    EXPECT_EQ(problems.text(), row.expected);
    if (fine) {
      EXPECT_EQ(value, 12);
    }
  }
}

TEST(TokenReading, HeaderSkipStopsRightAfterTheHeaderLabel) {
  auto file = support::fileWithText(
      "     2.10           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
      "                                                            END OF HEADER\n"
      " 7 rest\n");
  TokenReading r{makeFieldScanner(file.get()), &kWithoutHint, 0};
  HeaderFacts facts;
  std::string token;
  support::CapturedProblems problems;
  ASSERT_TRUE(skipHeader(r, facts, token));
  EXPECT_EQ(token, "HEADER");
  EXPECT_EQ(facts.version, "2.10");
  EXPECT_EQ(facts.fileType, 'N');
  // Reading the 7 next shows that the skip consumed nothing beyond the label, so the first record
  // is whole for its reader.
  int next = 0;
  ASSERT_TRUE(scanInt(r.in, next));
  EXPECT_EQ(next, 7);
  EXPECT_EQ(problems.text(), "");
}

TEST(TokenReading, HeaderSkipWithoutTheLabelSaysNothingWasRead) {
  auto file =
      support::fileWithText("     2.10           OBSERVATION DATA    RINEX VERSION / TYPE\n");
  // This unit has a hint, yet the expected message ends without it, as a missing label means the
  // file ran out.
  TokenReading r{makeFieldScanner(file.get()), &kWithHint, 0};
  HeaderFacts facts;
  std::string token;
  support::CapturedProblems problems;
  EXPECT_FALSE(skipHeader(r, facts, token));
  EXPECT_EQ(problems.text(), "\nArquivo sem o rotulo END OF HEADER: nenhuma epoca lida.\n");
}

}  // namespace
