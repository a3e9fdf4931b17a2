/*
 * Checks the reading of RINEX 2 navigation files into the ephemeris table, from the conversion of
 * one number up to the dialogue that asks for a file name. Records are generated from a formula on
 * PRN and slot, so the same formula that writes a value also says what must be read back. Three
 * outcomes are told apart: a good file replaces the table, a bad record ends the reading but keeps
 * those before it, and a refused file leaves the table as it was. Messages are captured and
 * checked along with the store.
 */
#include "rinex/navigation_reader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "tests/rinex/rinex_test_support.h"

namespace {

using rinex_test::fileWithText;
using rinex_test::fixturePath;

// The smallest header the reader accepts: a version line that names GPS navigation data and the
// closing label, without which no record is read.
constexpr char kHeader[] =
    "     2.10           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
    "                                                            END OF HEADER\n";

// A value chosen per record and slot, exact to 12 decimals: +-(100 prn + slot) / 1000.
double chosenValue(int prn, int slot) {
  // For PRN 2 and slot 1 this is 201 / 1000 = 0.201, made negative because the slot is odd. So few
  // digits are printed in full by twelve decimals, and the text converts back to the same double,
  // which lets the tests compare without a tolerance.
  const double magnitude = (100.0 * prn + slot) / 1000.0;
  return slot % 2 == 1 ? -magnitude : magnitude;
}

// One record as RINEX 2 writers lay it out: I2,5I3,F5.1,3D19.12, then seven lines of
// 3X,4D19.12, negatives touching the field before; the last line may stop early.
std::string formatRecord(int prn, int hour, int valuesOnLastLine = 4) {
  char field[32];
  // The epoch takes 2 + 5 * 3 + 5 = 22 characters, and the first value ends 19 further on, at 41.
  // The tests of bad records cut the text at these two offsets.
  std::snprintf(field, sizeof field, "%2d 05  4  2 %2d  0  0.0", prn, hour);
  std::string text = field;
  const int slots = 27 + valuesOnLastLine;
  for (int slot = 0; slot < slots; ++slot) {
    // Lines break before slots 3, 7, 11 and so on up to 27, which gives seven lines after the
    // epoch.
    if (slot == 3 || (slot > 3 && (slot - 3) % 4 == 0)) text += "\n   ";
    // A negative value such as -2.010000000000E-01 fills its 19 characters and touches the field
    // before it; a positive one has a blank in front. printf writes the exponent with E, so the
    // loop below turns it into the D of the format.
    std::snprintf(field, sizeof field, "%19.12E", chosenValue(prn, slot));
    for (char* c = field; *c != '\0'; ++c) {
      if (*c == 'E') *c = 'D';
    }
    text += field;
  }
  return text + "\n";
}

void expectChosenRecord(const EphemerisRecord& record, int prn, int hour,
                        int valuesOnLastLine = 4) {
  EXPECT_EQ(record.prn, prn);
  EXPECT_EQ(record.year, 5);
  EXPECT_EQ(record.month, 4);
  EXPECT_EQ(record.day, 2);
  EXPECT_EQ(record.hour, hour);
  EXPECT_EQ(record.minute, 0);
  EXPECT_EQ(record.second, 0.0f);
  for (int slot = 0; slot < kEphemerisValues; ++slot) {
    SCOPED_TRACE(slot);
    // Slots left out of a short last line must hold zero, not something from an earlier use of the
    // record.
    EXPECT_EQ(record.values[slot], slot < 27 + valuesOnLastLine ? chosenValue(prn, slot) : 0.0);
  }
}

std::string readText(const std::string& text, DataStore& store) {
  auto file = fileWithText(text);
  support::CapturedProblems problems;
  readEphemerides(file.get(), store);
  return problems.text();
}

// The token is changed in place, so the table also states how it reads afterwards, even when the
// conversion fails: "D+02" becomes "E+02" and is still no number. In "0.12345678901234567D+02" the
// D is the twentieth character, so it stays and the number ends before it.
TEST(ParseDExponentValue, ReplacesUpperCaseDInTheFirstNineteenCharacters) {
  const struct {
    const char* label;
    const char* token;
    bool converted;
    double value;
    const char* afterwards;
  } cases[] = {
      {"D exponent", "1.5D+02", true, 150.0, "1.5E+02"},
      {"E exponent", "-2.5E-03", true, -0.0025, "-2.5E-03"},
      {"no exponent", "0.125", true, 0.125, "0.125"},
      {"nineteen characters", "-0.123456789012D-04", true, -0.123456789012e-4,
       "-0.123456789012E-04"},
      {"leading point", ".341222621500D-04", true, 0.341222621500e-4, ".341222621500E-04"},
      {"leading blanks", "   7.25D+01", true, 72.5, "   7.25E+01"},
      {"lower-case d keeps the mantissa", "1.0d+02", true, 1.0, "1.0d+02"},
      {"D past the nineteenth character", "0.12345678901234567D+02", true, 0.12345678901234567,
       "0.12345678901234567D+02"},
      {"text", "abc", false, 0.0, "abc"},
      {"D alone", "D+02", false, 0.0, "E+02"},
      {"empty", "", false, 0.0, ""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    char token[64];
    // The token must be in writable memory, since the conversion overwrites its D.
    std::snprintf(token, sizeof token, "%s", row.token);
    // Failing rows expect 0.0, so starting from -1.0 shows that the value is set on failure as
    // well.
    double value = -1.0;
    EXPECT_EQ(parseDExponentValue(token, value), row.converted);
    EXPECT_EQ(value, row.value);
    EXPECT_STREQ(token, row.afterwards);
  }
}

TEST(NavigationReader, ReadsTheStandardFixture) {
  auto store = rinex_test::makeStore();
  std::FILE* file = std::fopen(fixturePath("standard.05n").c_str(), "r");
  ASSERT_NE(file, nullptr);
  support::CapturedProblems problems;
  readEphemerides(file, *store);
  EXPECT_EQ(problems.text(), "");
  std::fclose(file);
  ASSERT_EQ(store->ephemerisCount, 2);

  const EphemerisRecord& first = store->ephemerides[0];
  EXPECT_EQ(first.prn, 1);
  EXPECT_EQ(first.year, 5);
  EXPECT_EQ(first.month, 4);
  EXPECT_EQ(first.day, 2);
  EXPECT_EQ(first.hour, 2);
  EXPECT_EQ(first.minute, 0);
  EXPECT_EQ(first.second, 0.0f);
  const EphemerisRecord worked = support::workedRecord();
  // The fixture's first record is the same worked record that other tests use, so its 31 values
  // are compared with that one source and not repeated here.
  for (int slot = 0; slot < kEphemerisValues; ++slot) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(first.values[slot], worked.values[slot]);
  }

  const EphemerisRecord& second = store->ephemerides[1];
  EXPECT_EQ(second.prn, 2);
  EXPECT_EQ(second.month, 1);
  EXPECT_EQ(second.day, 20);
  EXPECT_EQ(second.hour, 0);
  EXPECT_EQ(second.values[0], -0.426662154496e-04);  // glued to the seconds
  EXPECT_EQ(second.values[1], 0.568434188608e-11);
  EXPECT_EQ(second.values[12], -0.104308128357e-06);
  EXPECT_EQ(second.values[25], -0.172294676304e-07);
  EXPECT_EQ(second.values[27], 0.345599000000e+06);
  EXPECT_EQ(second.values[30], 0.0);
}

// Values are found by white space and signs, not by columns: the fields here are narrower than the
// format's, the first one touches the seconds, and the file stops without a line end.
TEST(NavigationReader, ReadsWhitespaceSeparatedValues) {
  auto store = rinex_test::makeStore();
  const std::string text = std::string(kHeader) +
                           " 3 07 12 31 23 59 44.5-1.5E-04 2.0D-12 0.0D+00\n"
                           " 1.0d+02 2.0D+00 3.0D+00 4.0D+00\n 5.0D+00 6.0D+00 7.0D+00 8.0D+00\n"
                           " 9.0D+00 1.0D+01 1.1D+01 1.2D+01\n 1.3D+01 1.4D+01 1.5D+01 1.6D+01\n"
                           " 1.7D+01 1.8D+01 1.9D+01 2.0D+01\n 2.1D+01 2.2D+01 2.3D+01 2.4D+01\n"
                           " 2.5D+01 2.6D+01 2.7D+01 2.8D+01";
  EXPECT_EQ(readText(text, *store), "");
  ASSERT_EQ(store->ephemerisCount, 1);
  const EphemerisRecord& record = store->ephemerides[0];
  EXPECT_EQ(record.prn, 3);
  EXPECT_EQ(record.year, 7);
  EXPECT_EQ(record.month, 12);
  EXPECT_EQ(record.minute, 59);
  EXPECT_EQ(record.second, 44.5f);
  EXPECT_EQ(record.values[0], -1.5e-4);
  EXPECT_EQ(record.values[1], 2.0e-12);
  EXPECT_EQ(record.values[3], 1.0);  // lower-case d: the mantissa alone
  for (int slot = 4; slot < kEphemerisValues; ++slot) {
    SCOPED_TRACE(slot);
    // From slot 4 on the text counts upwards from 2.0, so slot 30 must hold 28.0. A value skipped
    // or read twice would shift all those after it.
    EXPECT_EQ(record.values[slot], slot - 2.0);
  }
}

// The transmission time, slot 27, is the last value a record must have. The three after it may be
// missing, both before another record and at the end of the file.
TEST(NavigationReader, LastOrbitLineMayStopAfterTheTransmissionTime) {
  const struct {
    const char* label;
    int valuesOnLastLine;
    const char* after;  // what follows the two records
  } cases[] = {
      {"one value, line end", 1, "\n"},
      {"two values", 2, ""},
      {"three values, blank lines", 3, "\n\n   \n"},
      {"four values", 4, ""},
      {"one value, no line end", 1, nullptr},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    // The second slot is filled with 9.0 beforehand, so the zeros expected for missing values must
    // have been written by the reader.
    for (int slot = 0; slot < kEphemerisValues; ++slot) store->ephemerides[1].values[slot] = 9.0;
    // When the first record stops early, the next number in the file is the PRN of the second. The
    // reader has to see that it starts a line and leave it for the next record, or it would be
    // stored as a value.
    std::string text = kHeader + formatRecord(1, 0, row.valuesOnLastLine) +
                       formatRecord(2, 2, row.valuesOnLastLine);
    // A null entry means that even the line end of the last record is removed, so the file ends
    // right behind a digit.
    if (row.after == nullptr) {
      text.pop_back();
    } else {
      text += row.after;
    }
    EXPECT_EQ(readText(text, *store), "");
    ASSERT_EQ(store->ephemerisCount, 2);
    expectChosenRecord(store->ephemerides[0], 1, 0, row.valuesOnLastLine);
    expectChosenRecord(store->ephemerides[1], 2, 2, row.valuesOnLastLine);
  }
}

// The first record is good and the second is broken in a different way per row. The message must
// give the record's number, the field by name and the text found there, followed by the count of
// records kept.
TEST(NavigationReader, StopsAtABadRecordAndKeepsTheOnesBefore) {
  // One row keeps this text up to its second line end, that is the epoch line with 3 values and
  // one line with 4, so value 8 is the first one missing. Others replace the epoch or the first
  // value and join the rest from offset 22 or 41. Behind "abc" the next value's minus does not
  // split, because it follows a letter, so the message quotes both as one text.
  const std::string second = formatRecord(2, 2);
  const struct {
    const char* label;
    std::string secondRecord;
    const char* message;
  } cases[] = {
      {"cut by the end of the file before the transmission time",
       second.substr(0, second.find("\n", second.find("\n") + 1)),
       "falta o campo valor 8 (fim do arquivo)"},
      {"cut inside the epoch", " 2 05  4", "falta o campo dia (fim do arquivo)"},
      {"PRN with a system letter", "G" + second.substr(1), "o campo PRN nao e um numero (\"G2\")"},
      {"month not a number", " 2 05 AP  2  2  0  0.0" + second.substr(22),
       "o campo mes nao e um numero (\"AP\")"},
      {"value not a number", " 2 05  4  2  2  0  0.0 abc" + second.substr(41),
       "o campo valor 1 nao e um numero (\"abc-2.010000000000D-01\")"},
      {"value too long", " 2 05  4  2  2  0  0.0 1.0000000000000000000D+00" + second.substr(41),
       "o campo valor 1 (\"1.0000000000000000000D+00\") tem mais de 19 caracteres"},
      {"short record before the next",
       " 2 05  4  2  2  0  0.0 1.0D+00 2.0D+00\n" + formatRecord(3, 4),
       "o registro tem so 2 valores antes de \"3\""},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    // Leftovers from an earlier load: the count of 5 must drop to 1, while the 77 in the second
    // slot must stay, which shows that a record read in part is not copied into the table.
    store->ephemerisCount = 5;
    store->ephemerides[1].prn = 77;
    const std::string problems = readText(kHeader + formatRecord(1, 0) + row.secondRecord, *store);
    ASSERT_EQ(store->ephemerisCount, 1);
    expectChosenRecord(store->ephemerides[0], 1, 0);
    EXPECT_EQ(store->ephemerides[1].prn, 77);
    EXPECT_NE(problems.find("\nRegistro 2 nao lido: "), std::string::npos) << problems;
    EXPECT_NE(problems.find(row.message), std::string::npos) << problems;
    EXPECT_NE(problems.find("Registros lidos: 1.\n"), std::string::npos) << problems;
  }
}

// A valid header without records is a successful load of nothing: the count goes from 5 to 0
// without a message, unlike a refused file, which keeps it. The label matches by its beginning, so
// "END OF HEADERS" closes the header too.
TEST(NavigationReader, EmptyRecordSectionsLeaveNoRecords) {
  const struct {
    const char* label;
    const char* text;
  } cases[] = {
      {"nothing after the header", "  END OF HEADER"},
      {"white space after the header", "  END OF HEADER\n\n   \n\t\n"},
      {"label prefix", "  END OF HEADERS\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    store->ephemerisCount = 5;
    EXPECT_EQ(readText(row.text, *store), "");
    EXPECT_EQ(store->ephemerisCount, 0);
  }
}

// Refusal is decided from the header, before the table is touched, so the count and the first
// record must survive. The file type is judged before the version: the RINEX 3 observation file
// gets the message about its type, not the one about version 3.02.
TEST(NavigationReader, RefusedFilesLeaveTheTableAsItWas) {
  const struct {
    const char* label;
    std::string text;
    const char* message;
  } cases[] = {
      {"no header end",
       std::string(" 2.10 N: GPS NAV DATA RINEX VERSION / TYPE\n") + formatRecord(1, 0),
       "\nArquivo sem o rotulo END OF HEADER: nenhum registro lido; a tabela de efemerides fica "
       "como estava.\n"},
      {"empty file", "", "\nArquivo sem o rotulo END OF HEADER"},
      {"RINEX 3",
       "     3.02           N: GNSS NAV DATA    G: GPS              RINEX VERSION / TYPE\n"
       "                                                            END OF HEADER\n"
       "G05 2014 10 31 22 00 00-0.323241576552D-03 0.432009983342D-11 0.000000000000D+00\n",
       "\nArquivo RINEX versao 3.02: este leitor aceita somente a versao 2; nenhum registro lido; "
       "a tabela de efemerides fica como estava.\nPara ler um arquivo de navegacao RINEX 3, "
       "converta-o antes: tavorin-prep nav ARQUIVO SAIDA\n"},
      {"observation file",
       "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
       "  3967096.5302 -4390478.7758 -2374727.3033                  APPROX POSITION XYZ\n"
       "                                                            END OF HEADER\n"
       " 23  5 17 13 20  0.0000000  0  1G03          0.000350000\n"
       " 129344521.212   100394457.405    24526543.467    24526543.683\n",
       "\nArquivo de observacao (tipo O na linha RINEX VERSION / TYPE), nao de navegacao GPS: use "
       "a opcao 1 para le-lo; nenhum registro lido; a tabela de efemerides fica como estava.\n"},
      {"RINEX 3 observation file",
       "     3.02           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
       "                                                            END OF HEADER\n",
       "\nArquivo de observacao (tipo O na linha RINEX VERSION / TYPE), nao de navegacao GPS: use "
       "a opcao 1 para le-lo; nenhum registro lido; a tabela de efemerides fica como estava.\n"},
      {"GLONASS navigation",
       "     2.10           G: GLONASS NAV DATA                     RINEX VERSION / TYPE\n"
       "                                                            END OF HEADER\n"
       " 1 05  4  2  0 15  0.0 0.123456789012D-04 0.000000000000D+00 0.000000000000D+00\n",
       "\nArquivo de navegacao GLONASS (tipo G na linha RINEX VERSION / TYPE), nao de navegacao "
       "GPS: nenhum registro lido; a tabela de efemerides fica como estava.\n"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    store->ephemerisCount = 3;
    store->ephemerides[0].prn = 77;
    const std::string problems = readText(row.text, *store);
    EXPECT_EQ(store->ephemerisCount, 3);
    EXPECT_EQ(store->ephemerides[0].prn, 77);
    // Only the start is compared, because the row for the empty file gives just the beginning of
    // its message.
    EXPECT_EQ(problems.substr(0, std::strlen(row.message)), row.message);
  }
}

// PRNs run from 1 to 32 and then begin again at 1, so the records with a repeated PRN must be
// added as new ones and not replace the earlier ones.
TEST(NavigationReader, ReadsMoreThanThirtyRecords) {
  auto store = rinex_test::makeStore();
  std::string text = kHeader;
  for (int r = 0; r < 35; ++r) text += formatRecord(r % 32 + 1, r % 24);
  EXPECT_EQ(readText(text, *store), "");
  ASSERT_EQ(store->ephemerisCount, 35);
  for (int r = 0; r < 35; ++r) {
    SCOPED_TRACE(r);
    expectChosenRecord(store->ephemerides[r], r % 32 + 1, r % 24);
  }
}

// A file that fills the table exactly is read in silence; the message comes only when a further
// record is present and has to be dropped.
TEST(NavigationReader, StopsAtTheTableCapacity) {
  const struct {
    const char* label;
    int records;
    bool full;
  } cases[] = {{"exactly the capacity", kMaxEphemerides, false},
               {"one more", kMaxEphemerides + 1, true}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    auto store = rinex_test::makeStore();
    std::string text = kHeader;
    for (int r = 0; r < row.records; ++r) text += formatRecord(r % 32 + 1, r % 24);
    const std::string problems = readText(text, *store);
    ASSERT_EQ(store->ephemerisCount, kMaxEphemerides);
    const int last = kMaxEphemerides - 1;
    // The last slot, 1999, must hold PRN 1999 % 32 + 1 = 16 at hour 1999 % 24 = 7. Had the extra
    // record overwritten it, PRN 17 at hour 8 would be found.
    expectChosenRecord(store->ephemerides[last], last % 32 + 1, last % 24);
    EXPECT_EQ(problems, row.full ? "\nTabela de efemerides cheia: 2000 registros lidos; o resto do "
                                   "arquivo foi ignorado.\n"
                                 : "");
  }
}

using NavigationDialogue = rinex_test::DialogueTest;

// The full standard output of the dialogue, with a good file as with one that can't be opened,
// since error messages are captured apart from it.
constexpr char kDialogue[] =
    "\n\n\n          Lendo arquivo RINEX NAVEGACAO... \n\n"
    "\n\n\tENTRADA - Nome do arquivo de navegacao: ";

// The file name is read as one word, so "next" must still be waiting in the console input after
// the load.
TEST_F(NavigationDialogue, PromptsAndLoadsInSilence) {
  auto store = rinex_test::makeStore();
  answer(fixturePath("standard.05n") + " next");
  testing::internal::CaptureStdout();
  readNavigationFile(*store);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kDialogue);
  EXPECT_EQ(store->ephemerisCount, 2);
  EXPECT_EQ(console::readWord(), "next");
}

TEST_F(NavigationDialogue, FailedOpenAfterAGoodLoadChangesNothing) {
  auto store = rinex_test::makeStore();
  answer(fixturePath("standard.05n"));
  testing::internal::CaptureStdout();
  readNavigationFile(*store);
  // The captured text is not needed here, but the capture must be ended before the loop can start
  // another.
  testing::internal::GetCapturedStdout();
  auto before = rinex_test::makeStore();
  // A copy of the raw bytes, padding included, so that memcmp can later show that no part of the
  // store was changed by the failed loads.
  std::memcpy(before.get(), store.get(), sizeof(DataStore));

  // A directory opens for reading on some systems and fails only when read.
  const std::string names[] = {"no-such-folder/" + std::string(100, 'n') + ".05n", fixturePath("")};
  // Both names fail in the same way: a path in a folder that does not exist and the fixture folder
  // itself. The message must carry the name whole, also the one with more than a hundred
  // characters.
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    answer(name);
    testing::internal::CaptureStdout();
    support::CapturedProblems captured;
    readNavigationFile(*store);
    const std::string problems = captured.text();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kDialogue);
    EXPECT_EQ(problems, "******* FALHA AO ABRIR !! ********* " + name + "\n");
    EXPECT_EQ(store->ephemerisCount, 2);
    EXPECT_EQ(std::memcmp(before.get(), store.get(), sizeof(DataStore)), 0);
  }
}

}  // namespace
