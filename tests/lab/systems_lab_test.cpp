// The lab's outputs of a run on several systems: the options that choose them, each system's
// share of the solutions in the summary, the CSV's columns and the budget's constellation rows,
// on small hand-made cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lab/command_line.h"
#include "lab/corrected_report.h"
#include "lab/error_budget.h"
#include "lab/lab_report.h"
#include "lab/lab_summary.h"
#include "lab/run_table.h"
#include "tests/support/files.h"

namespace {

// One bit for each system, 1u << its GnssSystem value, as the code table test below relies on. The
// masks combine with |, so the order in which systems are named is lost.
constexpr unsigned kG = systemBit(GnssSystem::gps);
constexpr unsigned kR = systemBit(GnssSystem::glonass);
constexpr unsigned kE = systemBit(GnssSystem::galileo);
constexpr unsigned kC = systemBit(GnssSystem::beidou);
constexpr unsigned kJ = systemBit(GnssSystem::qzss);

// Three masks come out of one command line. systemsAsked holds what --sistemas named, 0 when it is
// absent; observation.systems is what the observation reader takes, GPS when nothing was asked;
// corrected.systems stays 0 under the completo model until the records are known, but is GPS at
// once under didatico.
TEST(LabSystemsCommandLine, SystemsAndCodesGoToTheReaderAndTheModel) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    unsigned asked, observed, corrected;
    const char* galileo;
    const char* beidou;
  };
  // The rows mix "--option value" with "--option=value", and both forms must give the same result.
  // A code is stored as typed, so the two-character C2 is not turned into a three-character one.
  const Case cases[] = {
      // The corrected model's default is worked out once the records are read: 0 here.
      {"completo by default", {"o", "n", "--modelo", "completo"}, 0, kG, 0, "", ""},
      {"didatico by default", {"o", "n"}, 0, kG, kG, "", ""},
      {"didatico with GPS asked", {"o", "n", "--sistemas", "G"}, kG, kG, kG, "", ""},
      {"systems in any order",
       {"o", "n", "--modelo=completo", "--sistemas=E,G,C"},
       kG | kE | kC,
       kG | kE | kC,
       kG | kE | kC,
       "",
       ""},
      {"every system and two codes",
       {"o", "n", "--modelo", "completo", "--sistemas", "J,R,C,E,G", "--codigo-E", "C1X",
        "--codigo-C=C7I"},
       kG | kR | kE | kC | kJ,
       kG | kR | kE | kC | kJ,
       kG | kR | kE | kC | kJ,
       "C1X",
       "C7I"},
      {"a code without --sistemas",
       {"o", "n", "--modelo", "completo", "--codigo-C", "C2"},
       0,
       kG,
       0,
       "",
       "C2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LabOptions options;
    std::string message;
    ASSERT_TRUE(parseLabCommandLine(c.arguments, options, message)) << message;
    EXPECT_EQ(options.systemsAsked, c.asked);
    EXPECT_EQ(options.observation.systems, c.observed);
    EXPECT_EQ(options.corrected.systems, c.corrected);
    // systemCode is indexed by the GnssSystem value, and an empty string means that no code was
    // asked for that system.
    EXPECT_EQ(options.observation.systemCode[static_cast<int>(GnssSystem::galileo)], c.galileo);
    EXPECT_EQ(options.observation.systemCode[static_cast<int>(GnssSystem::beidou)], c.beidou);
  }
}

TEST(LabSystemsCommandLine, EveryRefusalNamesWhatIsWrong) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;  // the whole message
  };
  // Tail shared by the messages about a letter that is not accepted. It is kept apart so that the
  // table below holds just the part that changes.
  const std::string known =
      " em --sistemas; sistemas: G (GPS), R (GLONASS), E (Galileo), C (BeiDou), J (QZSS), "
      "I (NavIC)";
  const std::string letters = ": use letras separadas por virgulas, como G,E,C,R,J";
  // Some rows break two rules and so fix which one is reported: --codigo-J beside --sistemas G
  // without --modelo completo must get the answer about the model, not the one about J missing
  // from the list. The model may also come after --sistemas, as in the row with the option given
  // twice.
  const Case cases[] = {
      {{"o", "n", "--modelo", "completo", "--sistemas", "G,X"}, "sistema 'X' desconhecido"},
      // A system the model leaves out, and letters of none, in any case.
      {{"o", "n", "--modelo", "completo", "--sistemas", "I,S"},
       "sistema 'S' (SBAS) fora do modelo completo"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "g"}, "sistema 'g' desconhecido"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "GE"}, "sistema 'GE' desconhecido"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "GPS,E"}, "sistema 'GPS' desconhecido"},
      {{"o", "n", "--modelo", "completo", "--sistemas="}, "sistema vazio em --sistemas ''"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "G,"}, "sistema vazio em --sistemas 'G,'"},
      {{"o", "n", "--modelo", "completo", "--sistemas", ",E"}, "sistema vazio em --sistemas ',E'"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "G,,E"},
       "sistema vazio em --sistemas 'G,,E'"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "G,E,G"},
       "sistema G dado duas vezes em --sistemas"},
      {{"o", "n", "--sistemas", "G", "--sistemas", "E", "--modelo", "completo"},
       "opcao --sistemas dada duas vezes"},
      {{"o", "n", "--sistemas"}, "falta o valor de --sistemas"},
      {{"o", "n", "--sistemas", "G,E"},
       "o modelo didatico e so GPS: --sistemas G,E pede outros sistemas (use --modelo completo)"},
      {{"o", "n", "--modelo", "didatico", "--sistemas", "R"},
       "o modelo didatico e so GPS: --sistemas R pede outros sistemas (use --modelo completo)"},
      {{"o", "n", "--codigo-E", "C1C"},
       "o modelo didatico e so GPS: --codigo-E vale com --modelo completo"},
      {{"o", "n", "--sistemas", "G", "--codigo-J", "C1C"},
       "o modelo didatico e so GPS: --codigo-J vale com --modelo completo"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "G,C", "--codigo-E", "C1C"},
       "--codigo-E sem E em --sistemas G,C"},
      {{"o", "n", "--modelo", "completo", "--sistemas", "E", "--codigo-R", "C1C"},
       "--codigo-R sem R em --sistemas E"},
      {{"o", "n", "--modelo", "completo", "--codigo-E", "C2I"},
       "codigo 'C2I' invalido em --codigo-E: nao e um codigo Galileo (um tipo RINEX 3 de "
       "codigo, como C1C, ou o nome RINEX 2)"},
      {{"o", "n", "--modelo", "completo", "--codigo-C", "C1C"},
       "codigo 'C1C' invalido em --codigo-C: nao e um codigo BeiDou (um tipo RINEX 3 de "
       "codigo, como C2I, ou o nome RINEX 2)"},
      {{"o", "n", "--modelo", "completo", "--codigo-R", "C5Q"},
       "codigo 'C5Q' invalido em --codigo-R: nao e um codigo GLONASS (um tipo RINEX 3 de "
       "codigo, como C1C, ou o nome RINEX 2)"},
      {{"o", "n", "--modelo", "completo", "--codigo-J=L1C"},
       "codigo 'L1C' invalido em --codigo-J: nao e um codigo QZSS (um tipo RINEX 3 de "
       "codigo, como C1C, ou o nome RINEX 2)"},
      {{"o", "n", "--modelo", "completo", "--codigo-E="},
       "codigo '' invalido em --codigo-E: nao e um codigo Galileo (um tipo RINEX 3 de "
       "codigo, como C1C, ou o nome RINEX 2)"},
      {{"o", "n", "--modelo", "completo", "--codigo-E", "C1C", "--codigo-E", "C1X"},
       "opcao --codigo-E dada duas vezes"},
      {{"o", "n", "--codigo-G", "C1C"}, "opcao '--codigo-G' desconhecida"},
      {{"o", "n", "--modelo", "completo", "--codigo-I", "C1C"},
       "codigo 'C1C' invalido em --codigo-I: nao e um codigo NavIC (um tipo RINEX 3 de "
       "codigo, como C5A, ou o nome RINEX 2)"},
  };
  for (const Case& c : cases) {
    // These cases have no name, so the joined arguments identify the one that failed.
    std::string joined;
    for (const std::string& a : c.arguments) joined += a + " ";
    SCOPED_TRACE(joined);
    LabOptions options;
    std::string message;
    EXPECT_FALSE(parseLabCommandLine(c.arguments, options, message));
    std::string expected = c.message;
    // The quote in the search matters: "sistema 'X' desconhecido" gets the list of systems, while
    // "sistema G dado duas vezes" and "sistema vazio" do not start this way and go without it.
    if (expected.find("sistema '") == 0) expected += known;
    if (expected.find("sistema vazio") != std::string::npos) expected += letters;
    EXPECT_EQ(message, expected);
  }
}

TEST(LabSystemsCommandLine, CodesOfEachSystemsBands) {
  // RINEX 3.05's observation codes: band and tracking mode of each system.
  struct Case {
    const char* code;
    unsigned fits;  // the systems it fits
  };
  // SBAS and NavIC have no constant at the top of the file, so their bits are made here for the
  // table.
  const unsigned kI = systemBit(GnssSystem::irnss);
  const unsigned kS = systemBit(GnssSystem::sbas);
  // Each mask is exact: a system missing from it must refuse the code. C2W with the GPS bit alone
  // therefore also asserts that the other systems reject it. The rows with 0 cover a phase code,
  // band 0, lower case, a fourth character and an empty string, which no system may accept.
  const Case cases[] = {
      {"C1C", kG | kR | kE | kJ | kS},  // L1 C/A, G1 C/A, E1 C, L1 C/A, L1 C/A
      {"C1P", kG | kR | kC | kI},       // L1 P, G1 P, B1C pilot, NavIC L1 pilot
      {"C1W", kG},
      {"C1X", kG | kE | kC | kJ | kI},
      {"C2I", kC},  // B1I
      {"C2W", kG},
      {"C2C", kG | kR},
      {"C2L", kG | kJ},
      {"C5Q", kG | kE | kJ | kS},  // not BeiDou: its B2a is D, P or X
      {"C5A", kI},
      {"C6I", kC},            // B3I
      {"C6A", kR | kE | kC},  // G2a, E6 PRS, B3A
      {"C7I", kE | kC},       // E5b I, B2I
      {"C7Q", kE | kC},
      {"C8X", kE | kC},
      {"C3I", kR},  // G3
      {"C4A", kR},  // G1a
      {"C9A", kI},  // NavIC S band
      {"C1", kG | kR | kE | kC | kJ | kS},
      {"P1", kG | kR},
      {"P2", kG | kR},
      {"C2", kG | kR | kC | kJ},
      {"C5", kG | kE | kJ | kI | kS},
      {"C7", kE | kC},
      {"L1C", 0},
      {"C0C", 0},
      {"c1c", 0},
      {"C1CX", 0},
      {"", 0},
  };
  for (const Case& c : cases) {
    // The loop runs over all values below kSystemCount, so a system added to the enumeration is
    // tested against the table too, and fails where it accepts a code whose mask lacks its bit.
    for (int s = 0; s < kSystemCount; ++s) {
      const auto system = static_cast<GnssSystem>(s);
      SCOPED_TRACE(std::string(c.code) + " of " + systemLetter(system));
      EXPECT_EQ(codeFitsSystem(system, c.code), (c.fits & (1u << s)) != 0);
    }
  }
}

// An epoch's result with each system's satellites used and residual RMS.
EpochResult resultOf(EpochStatus status, int unknowns, std::vector<std::pair<GnssSystem, int>> used,
                     std::vector<double> rms, Rejection rejection = Rejection::none) {
  EpochResult r;
  r.status = status;
  r.rejection = rejection;
  r.unknowns = unknowns;
  r.satellitesUsed = 0;
  // used and rms run in parallel, so rms needs at least as many entries as used. Systems not
  // listed keep the defaults of EpochResult, and satellitesUsed is the sum of the listed counts: 6
  // GPS and 4 Galileo make 10.
  for (std::size_t k = 0; k < used.size(); ++k) {
    const int s = static_cast<int>(used[k].first);
    r.usedBySystem[s] = used[k].second;
    r.rmsBySystem[s] = rms[k];
    r.satellitesUsed += used[k].second;
  }
  return r;
}

// Three epochs: GPS and Galileo; GPS alone; and one with too few satellites for two clocks.
SystemTotals threeEpochs() {
  // Four results are added: ok with 6 GPS and 4 Galileo satellites, ok with 5 GPS, rejected with 4
  // GPS and 2 Galileo, and underdetermined with none. The tests below work their expected figures
  // out from these counts, so changing one here changes those as well.
  SystemTotals totals;
  addSystemTotals(totals, resultOf(EpochStatus::ok, 5,
                                   {{GnssSystem::gps, 6}, {GnssSystem::galileo, 4}}, {1.0, 2.0}));
  addSystemTotals(totals, resultOf(EpochStatus::ok, 4, {{GnssSystem::gps, 5}}, {3.0}));
  // A rejected epoch counts its satellites per epoch, not in the ok epochs' RMS.
  addSystemTotals(
      totals, resultOf(EpochStatus::rejected, 5, {{GnssSystem::gps, 4}, {GnssSystem::galileo, 2}},
                       {50.0, 50.0}, Rejection::residuals));
  addSystemTotals(totals, resultOf(EpochStatus::underdetermined, 5, {}, {}, Rejection::clocks));
  return totals;
}

TEST(LabSystemTotals, SharesOfAHandMadeRun) {
  const SystemTotals totals = threeEpochs();
  EXPECT_EQ(totals.epochs, 4);
  EXPECT_EQ(totals.solved, 2);
  EXPECT_EQ(totals.systemsUsed, kG | kE);
  // The mean divides by all 4 epochs, solved or not: GPS has 6 + 5 + 4 = 15 satellites, the
  // rejected epoch's 4 included, and Galileo 4 + 2 = 6.
  EXPECT_DOUBLE_EQ(meanSatellitesUsed(totals, GnssSystem::gps), 15.0 / 4.0);
  EXPECT_DOUBLE_EQ(meanSatellitesUsed(totals, GnssSystem::galileo), 6.0 / 4.0);
  EXPECT_DOUBLE_EQ(meanSatellitesUsed(totals, GnssSystem::beidou), 0.0);
  // GPS: 6 residuals of RMS 1 and 5 of RMS 3 are 6 + 45 = 51 m^2 over 11.
  EXPECT_DOUBLE_EQ(systemResidualRms(totals, GnssSystem::gps), std::sqrt(51.0 / 11.0));
  // The rejected epoch's RMS of 50 m stays out, which leaves Galileo the 4 residuals of RMS 2 from
  // the first epoch. BeiDou has no residuals at all, and its RMS is NaN, not 0.
  EXPECT_DOUBLE_EQ(systemResidualRms(totals, GnssSystem::galileo), 2.0);
  EXPECT_TRUE(std::isnan(systemResidualRms(totals, GnssSystem::beidou)));
  // Unknowns and redundancy are averaged over the 2 ok epochs alone: (5 + 4) / 2 = 4.5 unknowns,
  // and (5 + 1) / 2 = 3 satellites to spare.
  EXPECT_DOUBLE_EQ(meanUnknowns(totals), 4.5);
  EXPECT_DOUBLE_EQ(meanRedundancy(totals), ((10 - 5) + (5 - 4)) / 2.0);
  // Counts the epoch whose rejection is clocks; the one rejected for its residuals does not enter.
  EXPECT_EQ(totals.clockEpochs, 1);
  // With no epochs the satellite mean is 0 while the other two means are NaN, so callers have to
  // be ready for both answers.
  const SystemTotals none;
  EXPECT_EQ(meanSatellitesUsed(none, GnssSystem::gps), 0.0);
  EXPECT_TRUE(std::isnan(meanUnknowns(none)));
  EXPECT_TRUE(std::isnan(meanRedundancy(none)));
}

// Runs a summary writer, passed as a function pointer, on an empty file and gives back the text it
// wrote, so that whole outputs can be compared as strings.
std::string written(void (*write)(std::FILE*, const SystemTotals&, const SystemLines&),
                    const SystemTotals& totals, const SystemLines& lines) {
  support::FilePointer file = support::emptyFile();
  write(file.get(), totals, lines);
  return support::contentsOf(file.get());
}

TEST(LabSystemTotals, SummaryLinesOfEachSystem) {
  SystemLines lines;
  // This mask picks the rows, not the presence of records or codes. BeiDou is in it without a code
  // or a satellite used and still gets a row with dashes, while GLONASS has 99 records and gets
  // none.
  lines.systems = kG | kE | kC;
  lines.code[0] = "C1C/C2W";
  lines.code[static_cast<int>(GnssSystem::galileo)] = "C1X";
  lines.records[0] = 312;
  lines.records[static_cast<int>(GnssSystem::galileo)] = 1041;
  lines.records[static_cast<int>(GnssSystem::beidou)] = 7;
  lines.records[static_cast<int>(GnssSystem::glonass)] = 99;  // not a system of the run
  // Printed in GnssSystem order, so GLONASS comes before QZSS whichever way the mask is put
  // together.
  lines.withoutRecords = kJ | kR;
  // The figures follow from the hand-made epochs: 15 / 4 = 3.75 and 6 / 4 = 1.50 satellites per
  // epoch, and a GPS RMS of sqrt(51 / 11) = 2.153 m.
  EXPECT_EQ(written(writeSystemSummary, threeEpochs(), lines),
            "Sistemas: 3 (3 coordenadas e um relogio do receptor por sistema usado)\n"
            "  sistema  codigo      registros  sat/epoca   rms(m)\n"
            "  GPS      C1C/C2W           312       3.75    2.153\n"
            "  Galileo  C1X              1041       1.50    2.000\n"
            "  BeiDou   -                   7       0.00        -\n"
            "  (sat/epoca: media de todas as epocas; rms: residuos das epocas ok)\n"
            "Incognitas por epoca ok: media 4.50; redundancia (satelites - incognitas): media "
            "3.00\n"
            "Indeterminadas (poucos satelites para os relogios): 1 epocas\n"
            "Sem registros de navegacao, fora da solucao: GLONASS, QZSS\n");
  // Without an ok epoch there are no unknowns to average, and nothing left out, no line.
  SystemTotals unsolved;
  addSystemTotals(unsolved, resultOf(EpochStatus::underdetermined, 5, {}, {}, Rejection::clocks));
  SystemLines alone;
  alone.systems = kE;
  alone.code[static_cast<int>(GnssSystem::galileo)] = "C1C";
  EXPECT_EQ(written(writeSystemSummary, unsolved, alone),
            "Sistemas: 1 (3 coordenadas e um relogio do receptor por sistema usado)\n"
            "  sistema  codigo      registros  sat/epoca   rms(m)\n"
            "  Galileo  C1C                 0       0.00        -\n"
            "  (sat/epoca: media de todas as epocas; rms: residuos das epocas ok)\n"
            "Indeterminadas (poucos satelites para os relogios): 1 epocas\n");
}

TEST(LabSystemsCsv, ColumnsOfEachSystemAtTheEndOnlyWhenAsked) {
  MeasurementEpoch epoch;
  epoch.time = {2112, 432000.0};
  epoch.calendar.year = 2020;
  epoch.calendar.month = 6;
  epoch.calendar.day = 25;
  // Galileo is left out of the result on purpose of the wide case: its column is asked for there
  // and has to hold a 0.
  const EpochResult r = resultOf(
      EpochStatus::ok, 6,
      {{GnssSystem::gps, 9}, {GnssSystem::glonass, 7}, {GnssSystem::beidou, 11}}, {1.0, 1.0, 1.0});
  const EastNorthUp enu{0.5, -0.25, 1.0};
  // Heading and row are written with the same mask into a fresh file. A mask of 0 adds no system
  // columns, which gives the plain form that the wide one is compared with.
  const auto csv = [&](unsigned systems) {
    support::FilePointer file = support::emptyFile();
    writeCsvHeading(file.get(), systems);
    writeCsvRow(file.get(), epoch, r, enu, systems);
    return support::contentsOf(file.get());
  };
  const std::string plain = csv(0);
  const std::string wide = csv(kG | kR | kE | kC);
  const std::size_t headerEnd = plain.find('\n');
  ASSERT_NE(headerEnd, std::string::npos);
  // "gdop,hdop,vdop" has 14 characters and the newline is the fifteenth, so this proves that
  // nothing follows vdop in the plain heading.
  EXPECT_EQ(plain.substr(headerEnd - 14, 15), "gdop,hdop,vdop\n");
  // The same header and row, each with the systems' counts after the last column.
  const std::string header = wide.substr(0, wide.find('\n') + 1);
  EXPECT_EQ(header, plain.substr(0, headerEnd) + ",sat_G,sat_R,sat_E,sat_C\n");
  const std::string plainRow = plain.substr(headerEnd + 1);
  const std::string wideRow = wide.substr(header.size());
  // The last character of the plain row is its newline, cut off before the counts are added.
  // Galileo's place holds 0 and not an empty field, so the columns stay aligned with the heading.
  EXPECT_EQ(wideRow, plainRow.substr(0, plainRow.size() - 1) + ",9,7,0,11\n");
  EXPECT_EQ(std::count(header.begin(), header.end(), ','),
            std::count(wideRow.begin(), wideRow.end(), ','));
}

TEST(LabSystemsBudget, ConstellationRowsForSeveralSystemsOnly) {
  CorrectedSettings settings;
  settings.systems = kG;
  ErrorBudget gpsAlone;
  setUpErrorBudget(settings, gpsAlone);
  // For one system alone the mask stays 0, in the budget and in its variants, because a row for
  // that system by itself would repeat the full model.
  EXPECT_EQ(gpsAlone.systems, 0u);
  for (const BudgetVariant& v : gpsAlone.variants) EXPECT_EQ(v.systems, 0u) << v.label;
  settings.systems = kE | kG | kC;
  ErrorBudget three;
  setUpErrorBudget(settings, three);
  EXPECT_EQ(three.systems, kG | kE | kC);
  // The constellation rows come after all the others, so the size of the GPS budget is also the
  // index of the first of them. The assertion stops the test before the loop would index past the
  // end.
  ASSERT_EQ(three.variants.size(), gpsAlone.variants.size() + 3);
  const char* labels[] = {"completo so GPS", "completo so Galileo", "completo so BeiDou"};
  const unsigned systems[] = {kG, kE, kC};
  for (int k = 0; k < 3; ++k) {
    const BudgetVariant& v = three.variants[gpsAlone.variants.size() + k];
    EXPECT_EQ(v.label, labels[k]);
    EXPECT_EQ(v.systems, systems[k]);
    EXPECT_EQ(v.comparedWith, 1);  // shifts from the full model, every system together
    // A constellation row changes the systems and nothing else; its effects are those of the full
    // model.
    EXPECT_EQ(v.effects, settings.effects);
  }
}

TEST(LabSystemsBudget, RowsOfConstellationsBesideTheEffects) {
  // The full model, one effect left out, and two systems alone: Galileo never solved.
  ErrorBudget budget;
  // The budget is filled by hand, without setUpErrorBudget, so the positions of the variants
  // matter: comparedWith is an index into this list, 1 being "completo", and -1 marks a row that
  // is compared with none.
  budget.systems = kG | kE;
  budget.withoutRecords = kJ;
  const auto add = [&budget](const char* label, int comparedWith, unsigned systems) {
    BudgetVariant v;
    v.label = label;
    v.comparedWith = comparedWith;
    v.systems = systems;
    budget.variants.push_back(std::move(v));
  };
  add("didatico", -1, 0);
  add("completo", -1, 0);
  add("completo sem sagnac", 1, 0);
  add("completo so GPS", 1, kG);
  add("completo so Galileo", 1, kE);
  budget.epochs = 2;
  // Chosen for whole-number lengths: 5, 12 and 10 m. The shifts are the distances from the full
  // model's position: from (3, 4, 0) to (0, 0, 12) is sqrt(9 + 16 + 144) = 13, and to (6, 8, 0) it
  // is 5.
  const EastNorthUp full{3.0, 4.0, 0.0}, without{0.0, 0.0, 12.0}, gps{6.0, 8.0, 0.0};
  const double shiftWithout = 13.0, shiftGps = 5.0;
  // Both epochs get equal figures, so median, p95 and maximum coincide. Variant 4, Galileo alone,
  // gets none and must therefore leave the table for the closing note. The first two variants have
  // no shift, hence the null pointer.
  for (int k = 0; k < 2; ++k) {
    addBudgetFigures(budget.variants[0], k, &full, nullptr);
    addBudgetFigures(budget.variants[1], k, &full, nullptr);
    addBudgetFigures(budget.variants[2], k, &without, &shiftWithout);
    addBudgetFigures(budget.variants[3], k, &gps, &shiftGps);
  }
  support::FilePointer file = support::emptyFile();
  writeErrorBudget(file.get(), budget);
  const std::string text = support::contentsOf(file.get());
  const std::string table = text.substr(text.find("variante"));
  // The effect's share is of its group alone (13 of 13 m), the constellation's shift has none.
  EXPECT_EQ(table,
            "variante                  epocas mediana    p95     max  E media N media U media "
            "desloc. parte\n"
            "didatico                       2    5.00    5.00    5.00    3.00    4.00    0.00\n"
            "completo                       2    5.00    5.00    5.00    3.00    4.00    0.00\n"
            "completo sem sagnac            2   12.00   12.00   12.00    0.00    0.00   12.00"
            "   13.00  100%\n"
            "completo so GPS                2   10.00   10.00   10.00    6.00    8.00    0.00"
            "    5.00\n"
            "'completo' e os sistemas G+E juntos; 'completo so' um sistema sozinho, seu desloc. "
            "a partir do 'completo'.\n"
            "Sem registros de navegacao, fora das linhas: QZSS\n"
            "Sem nenhuma epoca resolvida sozinho, fora das linhas: Galileo\n");
}

}  // namespace

namespace {

// Every term gets a fixed value that can be recognised in the printed row, whatever the system;
// callers vary just the satellite, its use and its range. The braces zero the fields that are not
// set here.
SatelliteDetail detailRow(GnssSystem system, int number, SatelliteUse use, double range) {
  SatelliteDetail d{};
  d.iteration = 1;
  d.satellite = {system, number};
  d.use = use;
  d.elevation = 45.25;
  d.azimuth = 123.5;
  d.range = range;
  d.satelliteClock = -1234.5;
  d.relativity = 3.25;
  d.groupDelay = -2.5;
  d.ionosphere = 4.125;
  d.troposphere = 2.5;
  d.earthRotation = -12.25;
  d.residual = 0.5;
  d.weight = 0.75;
  d.frequency = 1575.42;
  d.ionosphereScale = 1.0;
  return d;
}

TEST(LabSystemsDetail, EverySatelliteNamedWithItsSystemAndItsTerms) {
  NavigationStore store;
  StateVectorRecord glonass{};
  glonass.satellite = {GnssSystem::glonass, 7};
  glonass.frequencyChannel = 5;
  store.stateVectors.push_back(glonass);
  glonass.satellite = {GnssSystem::glonass, 9};
  glonass.frequencyChannel = -7;
  store.stateVectors.push_back(glonass);
  // The channel table is indexed by satellite number. Number 8 has no state vector and must read
  // kNoChannel, since 0 is itself a valid GLONASS channel.
  const GlonassChannels channels = glonassChannelsOf(store);
  EXPECT_EQ(channels.channel[7], 5);
  EXPECT_EQ(channels.channel[9], -7);
  EXPECT_EQ(channels.channel[8], kNoChannel);

  MeasurementEpoch epoch;
  epoch.calendar = {2020, 6, 25, 12, 0, 30.0, {}, 0};
  const struct {
    GnssSystem system;
    int number;
    char band;
  } satellites[] = {{GnssSystem::gps, 5, '1'},      {GnssSystem::glonass, 7, '1'},
                    {GnssSystem::galileo, 11, '1'}, {GnssSystem::beidou, 5, '2'},
                    {GnssSystem::beidou, 8, '7'},   {GnssSystem::glonass, 9, '1'}};
  std::vector<SatelliteDetail> detail;
  for (const auto& s : satellites) {
    SatelliteMeasurement m{};
    m.satellite = {s.system, s.number};
    m.codeBand = s.band;
    epoch.satellites.push_back(m);
    // R09 stands for a satellite that could not be computed: its range is NaN and its use
    // noEphemeris. Its channel is still known from the table, so the row can print it.
    const bool recorded = !(s.system == GnssSystem::glonass && s.number == 9);
    detail.push_back(detailRow(s.system, s.number,
                               recorded ? SatelliteUse::used : SatelliteUse::noEphemeris,
                               recorded ? 21234567.125 : NAN));
  }
  CorrectedOutcome outcome;
  outcome.iterations = 3;
  outcome.satellitesUsed = 5;
  outcome.unknowns = 7;
  // The first number is the satellite count and the second the clock offset in seconds. GLONASS
  // and Galileo are left at their defaults here, and the clock line at the end does not list them.
  outcome.systems[0] = {1, 1e-3, 0.5};
  outcome.systems[static_cast<int>(GnssSystem::beidou)] = {2, 1e-3 + 10e-9, 0.5};
  support::FilePointer file = support::emptyFile();
  writeSatelliteDetail(file.get(), 4, epoch, detail, outcome, &channels);
  const std::string text = support::contentsOf(file.get());
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_GE(lines.size(), 12u);
  const std::string& heading = lines[4];
  EXPECT_EQ(lines[3], "Iteracao 1");
  // Each value ends where its column's name ends.
  const auto endOf = [&heading](const char* name) {
    return heading.find(name) + std::string(name).size();
  };
  const char* columns[] = {"sat",       "elev",      "azim",   "distancia", "rel.sat",
                           "relativ",   "atr.grupo", "ionosf", "esc.ion",   "tropos",
                           "rot.Terra", "residuo",   "peso",   "canal"};
  const std::string& gps = lines[5];
  std::size_t from = 0;
  for (const char* column : columns) {
    SCOPED_TRACE(column);
    // A value must end exactly under the last letter of its heading and be followed by a space or
    // the end of the line, which catches a number too wide for its column. This holds for the
    // channel too, although GPS has none.
    const std::size_t end = endOf(column);
    ASSERT_LE(end, gps.size());
    EXPECT_NE(gps[end - 1], ' ');
    EXPECT_TRUE(end == gps.size() || gps[end] == ' ');
    from = end;
  }
  EXPECT_EQ(gps.substr(0, 4), " G05");
  // from was left at the end of the last column, canal, so what remains is the satellite's use.
  EXPECT_EQ(gps.substr(from), " usado");
  EXPECT_NE(gps.find("  TGD  -2.500"), std::string::npos) << gps;
  EXPECT_NE(gps.find("   4.125  1.0000 "), std::string::npos) << gps;
  EXPECT_EQ(lines[6].substr(0, 4), " R07");
  EXPECT_NE(lines[6].find("    - "), std::string::npos) << lines[6];  // GLONASS: no group delay
  // The channel is printed with its sign, right-aligned in the 6 characters that end under the
  // heading.
  EXPECT_EQ(lines[6].substr(endOf("canal") - 6, 6), "    +5");
  EXPECT_NE(lines[7].find(" BGD  -2.500"), std::string::npos) << lines[7];
  EXPECT_NE(lines[8].find("TGD1  -2.500"), std::string::npos) << lines[8];
  EXPECT_NE(lines[9].find("TGD2  -2.500"), std::string::npos) << lines[9];
  // A satellite without a record: its name, its place in the sky, its channel and why.
  EXPECT_EQ(lines[10].substr(0, 16), " R09  45.2 123.5");
  EXPECT_EQ(lines[10].substr(endOf("canal") - 6), "    -7 sem efemeride");
  EXPECT_EQ(lines[11], "Resultado: 3 iteracoes, 5 satelites, 7 incognitas");
  // c dt of 1 ms, and 10 ns more (2.998 m) for BeiDou.
  EXPECT_EQ(lines[12],
            "Relogio do receptor por sistema, c dt em m: G 299792.458 (1 sat.), C 299795.456 "
            "(2 sat.)");
}

// The name depends on the system and, for BeiDou, on the code's band as well. A dash stands for a
// code without a group delay to apply.
TEST(LabSystemsDetail, GroupDelayOfEachSystemsCode) {
  EXPECT_STREQ(groupDelayName(GnssSystem::gps, '1'), "TGD");
  EXPECT_STREQ(groupDelayName(GnssSystem::qzss, '1'), "TGD");
  EXPECT_STREQ(groupDelayName(GnssSystem::galileo, '1'), "BGD");
  EXPECT_STREQ(groupDelayName(GnssSystem::beidou, '2'), "TGD1");
  EXPECT_STREQ(groupDelayName(GnssSystem::beidou, '7'), "TGD2");
  EXPECT_STREQ(groupDelayName(GnssSystem::beidou, '6'), "-");  // B3I: the clock's own
  EXPECT_STREQ(groupDelayName(GnssSystem::glonass, '1'), "-");
}

}  // namespace

namespace {

TEST(LabSystemsTable, OptionsNameTheSystemsUsed) {
  LabOptions options;
  // 0 sets no limit on the epochs, so the options field has no entry for one and can be compared
  // whole.
  options.observation.maxEpochs = 0;
  options.observationPath = "esbc.crx.gz";
  options.navigationPaths = {"esbc.rnx.gz"};
  options.model = "completo";
  EpochLog log;
  log.append(EpochPoint{2112 * 604800.0 + 345600.0, 1.0, 0.0, 0.0, 38, EpochStatus::ok});
  LabSummary summary;
  summary.epochs = 1;
  summary.byStatus[0] = 1;
  const std::string plain = tableRow(options, "ESBC", log, summary, "completo");
  // The list printed comes from this last argument: options is the same object in both calls, so
  // the two rows may differ in nothing but the final field.
  const std::string systems = tableRow(options, "ESBC", log, summary, "completo", kG | kR | kC);
  const std::string plainField = ",\"--modelo completo\"\n";
  // The systems after the model, in GnssSystem order, as --sistemas takes them.
  const std::string systemsField = ",\"--modelo completo --sistemas G,R,C\"\n";
  // The sizes are unsigned, so a row shorter than the field would make the subtractions below wrap
  // round; the assertions stop the test first.
  ASSERT_GT(plain.size(), plainField.size());
  ASSERT_GT(systems.size(), systemsField.size());
  EXPECT_EQ(plain.substr(plain.size() - plainField.size()), plainField);
  EXPECT_EQ(systems.substr(systems.size() - systemsField.size()), systemsField);
  EXPECT_EQ(plain.substr(0, plain.size() - plainField.size()),
            systems.substr(0, systems.size() - systemsField.size()));
  EXPECT_EQ(systemListText(kC | kG | kJ), "G,C,J");
}

}  // namespace
