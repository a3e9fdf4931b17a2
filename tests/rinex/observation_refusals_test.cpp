// The observation reader on what it cannot take: where it stops, what it keeps and what it says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "rinex/observation_reader.h"
#include "tests/rinex/observation_text.h"
#include "tests/rinex/rinex_test_support.h"

namespace {

using rinex_test::kConvertFirst;
using rinex_test::kHeader;
using rinex_test::prnList;
using rinex_test::ReadResult;
using rinex_test::readText;
using rinex_test::satellite;

// In each row the first epoch is good and the second fails: what was complete stays, the broken
// epoch is not counted, and the message gives its number. Three epochs are asked for, so the stop
// comes from the input and not from reaching the number wanted.
TEST(ObservationReader, StopsAtABadEpochAndKeepsTheOnesBefore) {
  const std::string firstEpoch = " 05  4  2  0  0  0.0  0  1G05 0.0\n" + satellite("20000005.5");
  // Fields are split at blanks, which explains several messages. In "3G 3G 7G 8" the first token
  // declares 3 satellites but holds only a "G" after the count. In "1G05\n G05 b" no offset
  // follows the list, so "G05" turns up where a number is due. "1G05-0.5" is refused because an
  // offset may be glued on after the twelfth entry, not after fewer.
  const struct {
    const char* label;
    // A continuation must be one token with exactly the entries still due. With 14 declared,
    // "G13G" holds one and a stray letter; with 13 declared, "G13G14" holds one too many. With 12
    // declared none is due, so a thirteenth entry stands where the clock offset belongs and is
    // refused.
    std::string secondEpoch;
    const char* message;
  } cases[] = {
      {"blank-padded PRNs", " 05  4  2  0  0 30.0  0  3G 3G 7G 8 0.0\n",
       "a lista de satelites \"3G\" tem menos entradas que os 3"},
      {"pseudorange not a number", " 05  4  2  0  0 30.0  0  1G05 0.0\n a b abc d\n",
       "o campo pseudodistancia do satelite G05 nao e um numero (\"abc\")"},
      {"end of file inside the satellite data",
       " 05  4  2  0  0 30.0  0  2G05G06 0.0\n a b 1.5 d\n a b",
       "falta o campo pseudodistancia do satelite G06 (fim do arquivo)"},
      {"end of file before the epoch", "", "falta o campo ano (fim do arquivo)"},
      {"end of file inside the epoch line", " 05  4  2  0",
       "falta o campo minuto (fim do arquivo)"},
      {"month not a number", " 05 APR 2  0  0 30.0  0  1G05 0.0\n",
       "o campo mes nao e um numero (\"APR\")"},
      {"seconds not a number", " 05  4  2  0  0 x  0  1G05 0.0\n",
       "o campo segundos nao e um numero (\"x\")"},
      {"no clock offset", " 05  4  2  0  0 30.0  0  1G05\n G05 b 1.5 d\n",
       "vem \"G05\" no lugar do deslocamento do relogio do receptor"},
      {"more entries than the count", " 05  4  2  0  0 30.0  0  1G05G06 0.0\n",
       "a lista de satelites \"1G05G06\" tem mais texto que os 1 satelites declarados"},
      {"clock glued below twelve entries", " 05  4  2  0  0 30.0  0  1G05-0.5\n",
       "a lista de satelites \"1G05-0.5\" tem mais texto"},
      {"list without a count", " 05  4  2  0  0 30.0  0  G05 0.0\n",
       "a lista de satelites \"G05\" nao comeca pelo numero"},
      {"PRN not two digits", " 05  4  2  0  0 30.0  0  2G05GAB 0.0\n",
       "PRN invalido na lista de satelites (\"GAB\")"},
      {"continuation split by a blank",
       " 05  4  2  0  0 30.0  0 14" + prnList(1, 12) + " 0.0\n G13G 4\n",
       "a continuacao da lista de satelites \"G13G\""},
      {"continuation longer than the count",
       " 05  4  2  0  0 30.0  0 13" + prnList(1, 12) + " 0.0\n G13G14\n",
       "a continuacao da lista de satelites \"G13G14\""},
      {"text glued after the twelfth entry", " 05  4  2  0  0 30.0  0 12" + prnList(1, 13) + "\n",
       "o texto \"G13\" depois da lista de satelites"},
      {"end of file inside the continuation",
       " 05  4  2  0  0 30.0  0 14" + prnList(1, 12) + " 0.0\n",
       "falta o campo continuacao da lista de satelites (fim do arquivo)"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    const ReadResult result = readText(kHeader + firstEpoch + row.secondEpoch, 3, *store);
    // A progress line stands for an epoch read to its end, so the second leaves none even when it
    // fails at its last satellite.
    EXPECT_EQ(result.progress, "\nProcesando epoca : 1 ");
    ASSERT_EQ(store->epochCount, 1);
    EXPECT_EQ(store->epochs[0].prn[0], 5);
    EXPECT_EQ(store->epochs[0].pseudorange[0], 20000005.5);
    EXPECT_NE(result.problems.find("Epoca 2 nao lida: "), std::string::npos) << result.problems;
    EXPECT_NE(result.problems.find(row.message), std::string::npos) << result.problems;
    EXPECT_NE(result.problems.find("Epocas lidas: 1."), std::string::npos) << result.problems;
    // A file that only ends early needs no conversion; any other stop names the way out.
    const bool endOfFile = std::string(row.message).find("(fim do arquivo)") != std::string::npos;
    EXPECT_EQ(result.problems.find(kConvertFirst) != std::string::npos, !endOfFile)
        << result.problems;
    if (!endOfFile) {
      EXPECT_EQ(result.problems.substr(result.problems.size() - std::strlen(kConvertFirst)),
                kConvertFirst);
    }
  }
}

// HEADER counts only after APPROX, and the position is stored even if the header never ends. In
// "END OF HEADER 1 2 3 APPROX" the early HEADER is passed over, x becomes 1.0, and then the file
// runs out. Without APPROX the old position stays. Either way epochCount drops to 0, so epochs of
// an earlier load are not taken for this file's.
TEST(ObservationReader, MissingLabelsLeaveNoEpochs) {
  const struct {
    const char* label;
    const char* text;
    double x;  // approx.x afterwards; 99.0 is the value held before
    const char* message;
  } cases[] = {
      {"no APPROX", "1 2 3 POSITION XYZ\n END OF HEADER\n", 99.0,
       "Arquivo sem o rotulo APPROX POSITION XYZ: nenhuma epoca lida."},
      {"empty file", "", 99.0, "Arquivo sem o rotulo APPROX POSITION XYZ"},
      {"no HEADER after APPROX", "1 2 3 APPROX POSITION XYZ\n END OF HEAD\n", 1.0,
       "Arquivo sem o rotulo END OF HEADER: nenhuma epoca lida."},
      {"HEADER only before APPROX", "END OF HEADER 1 2 3 APPROX\n", 1.0,
       "Arquivo sem o rotulo END OF HEADER"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    store->approx = {99.0, 98.0, 97.0};
    store->epochCount = 3;
    const ReadResult result = readText(row.text, 3, *store);
    EXPECT_EQ(store->epochCount, 0);
    EXPECT_EQ(store->approx.x, row.x);
    EXPECT_EQ(result.progress, "");
    EXPECT_NE(result.problems.find(row.message), std::string::npos) << result.problems;
  }
}

TEST(ObservationReader, RefusesRinexThree) {
  auto store = rinex_test::makeStore();
  // Both labels and a good position are present, so the version alone must cause the refusal.
  // Comparing the whole problem text also rules out a second message about the line starting with
  // ">".
  const std::string text =
      "     3.02           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
      "  -740287.1908 -5457064.3395  3207279.4677                  APPROX POSITION XYZ\n"
      "                                                            END OF HEADER\n"
      "> 2014 10 31 20 28  0.0000000  0  2\n";
  const ReadResult result = readText(text, 1, *store);
  EXPECT_EQ(store->epochCount, 0);
  EXPECT_EQ(result.problems,
            std::string("\nArquivo RINEX versao 3.02: este leitor aceita somente a versao 2; "
                        "nenhuma epoca lida.\n") +
                kConvertFirst);
}

// The file type is judged before the version and the labels: the 3.02 navigation file gets the
// navigation message, not the one about version 3. The observation row also has a G, but in a
// later field, where it must not pass for GLONASS navigation. A blank type is read as
// observations.
TEST(ObservationReader, NamesAFileOfAnotherTypeByItsVersionLine) {
  const struct {
    const char* label;
    const char* versionLine;
    const char* message;  // empty: read as observations
  } cases[] = {
      {"GPS navigation", "     2.11           N: GPS NAV DATA                         ",
       "\nArquivo de navegacao (tipo N na linha RINEX VERSION / TYPE), nao de observacao: use a "
       "opcao 3 para le-lo; nenhuma epoca lida.\n"},
      {"RINEX 3 navigation", "     3.02           N: GNSS NAV DATA    G: GPS              ",
       "\nArquivo de navegacao (tipo N na linha RINEX VERSION / TYPE), nao de observacao: use a "
       "opcao 3 para le-lo; nenhuma epoca lida.\n"},
      {"GLONASS navigation", "     2.10           G: GLONASS NAV DATA                     ",
       "\nArquivo de navegacao GLONASS (tipo G na linha RINEX VERSION / TYPE), nao de "
       "observacao: nenhuma epoca lida.\n"},
      {"meteorological", "     2.11           METEOROLOGICAL DATA                     ",
       "\nArquivo de dados meteorologicos (tipo M na linha RINEX VERSION / TYPE), nao de "
       "observacao: nenhuma epoca lida.\n"},
      {"observation", "     2.11           OBSERVATION DATA    G (GPS)             ", ""},
      {"type field blank", "     2.11                                                   ", ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    // Without a position, the type message must replace the one about the missing label. With it,
    // the text is a readable observation file apart from its type, so only the type check can stop
    // it.
    for (const bool withPosition : {false, true}) {
      SCOPED_TRACE(withPosition ? "with APPROX POSITION XYZ" : "navigation-like header");
      std::string text = std::string(row.versionLine) + "RINEX VERSION / TYPE\n";
      if (withPosition) {
        text += "  3967096.5302 -4390478.7758 -2374727.3033                  APPROX POSITION XYZ\n";
      }
      text +=
          "                                                            END OF HEADER\n"
          " 05  4  2  0  0 30.0  0  1G05 0.0\n a b 20000005.5 d\n";
      auto store = rinex_test::makeStore();
      store->epochCount = 3;
      const ReadResult result = readText(text, 1, *store);
      // Without a position even an observation file yields no epoch, because APPROX is missing.
      // That is a legitimate problem, so only messages starting with "Arquivo de ", the ones about
      // the type, are ruled out here.
      if (*row.message == '\0') {
        EXPECT_EQ(store->epochCount, withPosition ? 1 : 0) << result.problems;
        EXPECT_EQ(result.problems.find("Arquivo de "), std::string::npos) << result.problems;
      } else {
        EXPECT_EQ(store->epochCount, 0);
        EXPECT_EQ(result.problems, row.message);
      }
    }
  }
}

// The reader takes the third field as the pseudorange, so the third declared type should be a
// code: C1 passes, L2 warns. Seven types warn even with C1 third, since four fields are read per
// satellite.
TEST(ObservationReader, WarnsWhenTheThirdTypeIsNoCode) {
  const struct {
    const char* label;
    const char* typesLine;
    bool warns;
  } cases[] = {
      {"code third",
       "     4    L1    L2    C1    P2                              # / TYPES OF OBSERV\n", false},
      {"phase third",
       "     4    L1    C1    L2    P2                              # / TYPES OF OBSERV\n", true},
      {"seven types",
       "     7    L1    L2    C1    P2    P1    S1    S2            # / TYPES OF OBSERV\n", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    const std::string text = std::string("1 2 3 APPROX POSITION XYZ\n") + row.typesLine +
                             " END OF HEADER\n 05  4  2  0  0  0.0  0  1G05 0.0\n" +
                             satellite("20000005.5");
    const ReadResult result = readText(text, 1, *store);
    EXPECT_EQ(store->epochCount, 1);  // read all the same
    // The warning does not change which field is taken: the third one is stored in every row.
    EXPECT_EQ(store->epochs[0].pseudorange[0], 20000005.5);
    EXPECT_EQ(result.problems.find("Aviso: o cabecalho declara") != std::string::npos, row.warns)
        << result.problems;
  }
}

}  // namespace
