// The observation reader on every system: each system's code and second codes, the
// satellites in file order, RINEX 2 mixed files, and the counts of real multi-system files
// against counts made with an independent script over their text.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rinex_std/observation_reader.h"
#include "rinex_std/observation_types.h"
#include "tests/support/text.h"

namespace {

using support::field;
using support::headerLine;

// Each enum value is also the index into the per-system arrays of the options, the reader and its
// counts, so they are kept here as plain ints. systemBit takes the enum itself and makes masks,
// which must not be mixed with these indices.
constexpr int kG = static_cast<int>(GnssSystem::gps);
constexpr int kR = static_cast<int>(GnssSystem::glonass);
constexpr int kE = static_cast<int>(GnssSystem::galileo);
constexpr int kC = static_cast<int>(GnssSystem::beidou);
constexpr int kJ = static_cast<int>(GnssSystem::qzss);
constexpr int kS = static_cast<int>(GnssSystem::sbas);

// Gives a whole mixed header. The version must be four characters, such as 3.04: after five blanks
// it fills columns 6 to 9, and the eleven blanks and the file type then put the M in column 41,
// where RINEX keeps the system letter.
std::string rinex3Header(const char* version, const std::vector<std::string>& typeRecords) {
  std::string text =
      headerLine(std::string("     ") + version + "           OBSERVATION DATA    M",
                 "RINEX VERSION / TYPE") +
      headerLine("        1.0000        2.0000        3.0000", "APPROX POSITION XYZ");
  // Each entry becomes one record exactly as written, its count included. Nothing checks the count
  // against the codes, which lets a test pass a list that is too short.
  for (const std::string& record : typeRecords) text += headerLine(record, "SYS / # / OBS TYPES");
  return text + headerLine("", "END OF HEADER");
}

// Every system of the fixture: GPS C1C C1W C2W C2L, Galileo without C1C, BeiDou without B3I
// on one satellite, GLONASS without C2P on its satellite, QZSS, and SBAS without types.
const std::string kRinex3 =
    rinex3Header("3.03", {"G    4 C1C C1W C2W C2L", "E    3 C1X C5Q C7Q", "C    3 C2I C7I C6I",
                          "R    3 C1C C2P C2C", "J    3 C1C C2L C5Q"}) +
    "> 2024 04 01 00 00  0.0000000  0  7\n" + "G05" + field("20000000.500") +
    field("20000001.000") + field("20000002.000") + field("20000003.000") + "\n" + "E11" +
    field("21000000.250") + field("21000001.000") + field("21000002.000") + "\n" + "S20" +
    field("38000000.000") + "\n" + "C07" + field("22000000.125") + field("22000001.000") +
    field("22000002.000") + "\n" + "C14" + field("") + field("23000001.000") + "\n" + "R03" +
    field("24000000.000") + field("") + field("24000002.000") + "\n" + "J02" +
    field("25000000.000") + field("25000001.000") + field("25000002.000") + "\n";

// The outcome of one opening and of the epochs read after it. The same error object serves both
// calls, so a test can print its message whichever of them fails.
struct Opened {
  ObservationReader reader;
  ConversionError error;
  bool ok = false;
};

// The caller owns both the text and the LineReader. nextObservationEpoch is later given only the
// reader, so the tests that read epochs hold both as locals until their last call. Texts passed as
// temporaries are used only where no epoch is read after opening.
void open(const std::string& text, const ObservationOptions& options, LineReader& in, Opened& run) {
  in = makeLineReader(text);
  run.ok = openObservations(in, options, run.reader, run.error);
}

// With default options the six satellites E11, S20, C07, C14, R03 and J02 go into one count,
// whether or not they have a code. Systems not asked for bring no warning either, though SBAS has
// no types in the header.
TEST(EverySystem, GpsAloneByDefaultLeavesTheOthersOut) {
  LineReader in;
  Opened run;
  open(kRinex3, ObservationOptions(), in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
  // A size check that fails must end the test here, since the next line indexes the list.
  ASSERT_EQ(run.reader.epoch.chosen.size(), 1u);
  EXPECT_EQ(run.reader.epoch.chosen[0]->prn, 5);
  EXPECT_EQ(run.reader.counts.nonGpsSatellites, 6);
  EXPECT_EQ(run.reader.systemsRead, systemBit(GnssSystem::gps));
  EXPECT_TRUE(run.reader.warnings.empty());
}

TEST(EverySystem, EachSystemItsCodeInFileOrder) {
  LineReader in;
  Opened run;
  ObservationOptions options;
  options.systems = kAllSystems;
  open(kRinex3, options, in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  const ObservationReader& r = run.reader;
  // What the header alone should settle for one system, before any epoch is read. An empty string
  // means that no type was found. The fallback is the type used beside the second one, as C2L
  // beside C2W for GPS.
  struct Row {
    int system;
    const char* code;
    const char* second;
    const char* fallback;
    char codeBand, secondBand;
  };
  const Row kRows[] = {
      {kG, "C1C", "C2W", "C2L", '1', '2'}, {kE, "C1X", "C5Q", "", '1', '5'},
      {kC, "C2I", "C6I", "", '2', '6'},    {kR, "C1C", "C2P", "C2C", '1', '2'},
      {kJ, "C1C", "C2L", "C5Q", '1', '2'}, {kS, "", "", "", '1', '2'},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.system);
    const SystemChoice& choice = r.systems[row.system];
    EXPECT_TRUE(choice.asked);
    EXPECT_EQ(choice.codeType, row.code);
    EXPECT_EQ(choice.secondType, row.second);
    EXPECT_EQ(choice.fallbackType, row.fallback);
    EXPECT_EQ(choice.codeBand, row.codeBand);
    // A system without a second type has no band worth comparing. Of these rows only SBAS is
    // skipped, so the '2' in its row is never checked.
    if (*row.second != '\0') {
      EXPECT_EQ(choice.secondBand, row.secondBand);
    }
  }
  // NavIC is in the mask although the fixture never mentions it: asking for all systems includes
  // it, and a system without types counts as one without its code.
  EXPECT_EQ(r.systemsWithoutCode, systemBit(GnssSystem::sbas) | systemBit(GnssSystem::irnss));
  ASSERT_EQ(r.warnings.size(), 2u);  // NavIC and SBAS, neither with types
  // The SBAS warning is the second because NavIC comes before SBAS in system order.
  EXPECT_NE(r.warnings[1].message.find("sem satelites SBAS"), std::string::npos)
      << r.warnings[1].message;

  ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
  const std::vector<const ObservedSatellite*>& chosen = r.epoch.chosen;
  // The file order without S20 and C14, which have no usable code. E11 standing before C07 and R03
  // shows that the list is not sorted by system or regrouped.
  const char* kOrder[] = {"G05", "E11", "C07", "R03", "J02"};
  const double kCodes[] = {20000000.5, 21000000.25, 22000000.125, 24000000.0, 25000000.0};
  ASSERT_EQ(chosen.size(), 5u);
  for (std::size_t k = 0; k < chosen.size(); ++k) {
    SCOPED_TRACE(kOrder[k]);
    EXPECT_EQ(chosen[k]->system, kOrder[k][0]);
    // Adding 1 to the pointer steps over the letter, so "G05" is parsed as "05" and gives 5.
    EXPECT_EQ(chosen[k]->prn, std::stoi(kOrder[k] + 1));
    // The slot is taken from the satellite's own system, because each system has its own list of
    // types in RINEX 3. Exact comparison holds since the fractions .5, .25 and .125 have exact
    // binary forms.
    EXPECT_EQ(slotValue(*chosen[k], r.systems[chosen[k]->systemIndex].codeSlot), kCodes[k]);
  }
  EXPECT_EQ(slotValue(*chosen[1], r.systems[kE].secondSlot), 21000001.0);    // C5Q, not C7Q
  EXPECT_EQ(slotValue(*chosen[2], r.systems[kC].secondSlot), 22000002.0);    // C6I, not C7I
  // A blank field reads as 0.0, so zero stands for a missing value. The slot itself still exists
  // because the header lists C2P; it is the fallback slot that holds a value for R03.
  EXPECT_EQ(slotValue(*chosen[3], r.systems[kR].secondSlot), 0.0);           // C2P blank
  EXPECT_EQ(slotValue(*chosen[3], r.systems[kR].fallbackSlot), 24000002.0);  // C2C
  EXPECT_EQ(slotValue(*chosen[4], r.systems[kJ].fallbackSlot), 25000002.0);  // C5Q
  const ObservationCounts& n = r.counts;
  EXPECT_EQ(n.nonGpsSatellites, 0);
  EXPECT_EQ(n.satellitesWithoutCode, 2);  // C14 blank, S20 of a system without its code
  EXPECT_EQ(n.satellitesWithoutCodeBySystem[kC], 1);
  EXPECT_EQ(n.satellitesWithoutCodeBySystem[kS], 1);
  EXPECT_EQ(n.satellitesTaken, 5);
  // With one satellite taken from each of the five systems, the counts by system add up to the
  // total of 5 above.
  for (const int s : {kG, kE, kC, kR, kJ}) EXPECT_EQ(n.satellitesTakenBySystem[s], 1) << s;
}

// Five satellites have a code: G05, E11, C07, R03 and J02. A limit of 3 keeps the first three and
// counts R03 and J02 as over it. S20 lies between E11 and C07 but uses up no place, and C14 is not
// counted as over the limit.
TEST(EverySystem, TheLimitKeepsTheFirstInFileOrder) {
  LineReader in;
  Opened run;
  ObservationOptions options;
  options.systems = kAllSystems;
  options.maxSatellites = 3;
  open(kRinex3, options, in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
  ASSERT_EQ(run.reader.epoch.chosen.size(), 3u);
  EXPECT_EQ(run.reader.epoch.chosen[2]->system, 'C');
  EXPECT_EQ(run.reader.counts.satellitesOverLimit, 2);
}

// An event's header records may give a system new types: its code is found in its new
// column from there on.
TEST(EverySystem, AnEventMovesAnotherSystemsTypes) {
  // The event has flag 4, where the number after the flag counts the header records that follow,
  // not satellites. Its record moves C1C from the first column to the third and C5Q from the
  // second to the first. Values read with the old columns would give 22000001 as the code of the
  // last epoch.
  const std::string text = rinex3Header("3.04", {"G    1 C1C", "E    2 C1C C5Q"}) +
                           "> 2024 04 01 00 00  0.0000000  0  1\n" + "E11" + field("21000000.000") +
                           field("21000001.000") + "\n" + "> 2024 04 01 00 00 30.0000000  4  1\n" +
                           headerLine("E    3 C5Q C7Q C1C", "SYS / # / OBS TYPES") +
                           "> 2024 04 01 00 01  0.0000000  0  1\n" + "E11" + field("22000001.000") +
                           field("22000002.000") + field("22000000.000") + "\n";
  ObservationOptions options;
  options.systems = kAllSystems;
  LineReader in;
  Opened run;
  open(text, options, in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  const ObservationReader& r = run.reader;
  // The second call must pass over the event and return the epoch behind it. The slots are looked
  // up again through r after each call, because the event changes them. The second code is made
  // one metre longer than the code in both epochs, so one number checks both.
  for (const double code : {21000000.0, 22000000.0}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
    ASSERT_EQ(r.epoch.chosen.size(), 1u);
    EXPECT_EQ(slotValue(*r.epoch.chosen[0], r.systems[kE].codeSlot), code);
    EXPECT_EQ(slotValue(*r.epoch.chosen[0], r.systems[kE].secondSlot), code + 1.0);
  }
  // The event is counted on its own and is never returned as an epoch.
  EXPECT_EQ(r.counts.events, 1);
}

// A header of one system whose data hold another's: read by each satellite's letter, said.
TEST(EverySystem, AHeaderOfAnotherSystemIsSaid) {
  // RINEX 2 has one list of types for the whole file, so C1 is the single column for both R07 and
  // E12 and each satellite takes one line. The system letter in the header does not filter the
  // data: both satellites are expected.
  const std::string text =
      headerLine("     2.11           OBSERVATION DATA    R (GLONASS)", "RINEX VERSION / TYPE") +
      headerLine("  1234567.8900 -2345678.9010  3456789.0120", "APPROX POSITION XYZ") +
      headerLine("     1    C1", "# / TYPES OF OBSERV") + headerLine("", "END OF HEADER") +
      " 05  4  2  0  0  0.0000000  0  2R07E12\n" + field("21000000.000") + "\n" +
      field("22000000.000") + "\n";
  ObservationOptions options;
  options.systems = kAllSystems;
  LineReader in;
  Opened run;
  open(text, options, in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
  EXPECT_EQ(run.reader.epoch.chosen.size(), 2u);
  ASSERT_FALSE(run.reader.warnings.empty());
  // Only the last warning is compared. This one can arise only once the epoch is read, after
  // whatever opening the file has already said about systems without a code.
  EXPECT_NE(run.reader.warnings.back().message.find("dados tem satelites Galileo"),
            std::string::npos)
      << run.reader.warnings.back().message;
}

// A system that lacks its code is only a warning while another asked system has one, and a refusal
// when none has. The same GPS list, C1W alone, therefore opens beside Galileo C1C when both are
// asked, and is refused when GPS is asked alone or Galileo has only C5Q.
TEST(EverySystem, AskedSystemsWithoutTheirCodes) {
  struct Case {
    const char* label;
    std::vector<std::string> types;
    unsigned systems;
    std::string galileoCode;
    bool opens;
    const char* message;  // part of the refusal or of the first warning
  };
  const unsigned ge = systemBit(GnssSystem::gps) | systemBit(GnssSystem::galileo);
  const Case kCases[] = {
      {"GPS without C1C beside Galileo",
       {"G    1 C1W", "E    1 C1C"},
       ge,
       "",
       true,
       "o arquivo nao tem o codigo C1 (tipos GPS do arquivo: C1W): sem satelites GPS"},
      {"Galileo without its usual codes",
       {"G    1 C1C", "E    1 C5Q"},
       ge,
       "",
       true,
       "o arquivo nao tem o codigo C1C/C1X/C1B de Galileo (tipos Galileo do arquivo: C5Q)"},
      {"Galileo's code named and absent",
       {"G    1 C1C", "E    1 C1C"},
       ge,
       "C1X",
       true,
       "o arquivo nao tem o codigo C1X de Galileo"},
      {"neither",
       {"G    1 C1W", "E    1 C5Q"},
       ge,
       "",
       false,
       "o arquivo nao tem o codigo C1 (tipos GPS do arquivo: C1W)"},
      {"GPS alone refused as before",
       {"G    1 C1W", "E    1 C1C"},
       systemBit(GnssSystem::gps),
       "",
       false,
       "o arquivo nao tem o codigo C1 (tipos GPS do arquivo: C1W)"},
      {"no types of a system asked",
       {"G    1 C1C"},
       systemBit(GnssSystem::galileo),
       "",
       false,
       "cabecalho sem SYS / # / OBS TYPES de nenhum dos sistemas pedidos"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ObservationOptions options;
    options.systems = row.systems;
    // An empty name leaves the usual choice in force. A named code replaces it: with C1X named, a
    // file that has only C1C counts as lacking the Galileo code.
    options.systemCode[kE] = row.galileoCode;
    LineReader in;
    Opened run;
    open(rinex3Header("3.04", row.types), options, in, run);
    ASSERT_EQ(run.ok, row.opens) << run.error.message;
    // A file that opens says its complaint in the first warning, and a refused one in the error.
    // Only the systems of the row are asked, so no warning about another system can come first.
    const std::string said =
        run.ok ? (run.reader.warnings.empty() ? std::string() : run.reader.warnings[0].message)
               : run.error.message;
    EXPECT_NE(said.find(row.message), std::string::npos) << said;
  }
}

// RINEX 3.02 wrote BeiDou B1I as C1I; 3.03 on write it C2I and C1 is B1C from 3.04.
TEST(EverySystem, BeidouB1IOfOldFilesIsBandTwo) {
  struct Case {
    const char* version;
    const char* types;
    std::string named;
    const char* code;  // empty: the file lacks it
  };
  const Case kCases[] = {
      {"3.02", "C    3 C1I C7I C6I", "", "C1I"}, {"3.02", "C    3 C1I C7I C6I", "C2I", "C1I"},
      {"3.04", "C    3 C1I C7I C6I", "", ""},    {"3.04", "C    3 C1X C2I C6I", "", "C2I"},
      {"3.04", "C    2 C1X C2I", "C1X", "C1X"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(std::string(row.version) + " " + row.types + " " + row.named);
    ObservationOptions options;
    options.systems = kAllSystems;
    options.systemCode[kC] = row.named;
    LineReader in;
    Opened run;
    // GPS C1C is there so that the file opens even in the row where BeiDou has no code, since a
    // file with no usable code at all is refused.
    open(rinex3Header(row.version, {"G    1 C1C", row.types}), options, in, run);
    ASSERT_TRUE(run.ok) << run.error.message;
    const SystemChoice& beidou = run.reader.systems[kC];
    EXPECT_EQ(beidou.codeType, row.code);
    // Without a code there are no bands to compare.
    if (*row.code == '\0') continue;
    EXPECT_EQ(beidou.codeBand, std::string(row.code) == "C1X" ? '1' : '2');
    // A second type is not required by this table, but where there is one it must be on band 6,
    // even with C7I listed before C6I.
    if (!beidou.secondType.empty()) {
      EXPECT_EQ(beidou.secondBand, '6');
    }
  }
}

// Calls the choice directly, without a file. Preference and not column order decides: Galileo C1B,
// C1C, C5Q, C5X gives columns 1 and 2. A GLONASS C2C is the fallback beside C2P but becomes the
// second code when C2P is missing. Names pass between the two notations: P1 finds C1P in RINEX 3,
// and C1P finds P1 in RINEX 2.
TEST(EverySystem, CodeChoiceTable) {
  struct Case {
    GnssSystem system;
    std::vector<std::string> types;
    bool rinex3;
    const char* named;
    int code, second, fallback;  // columns of types, -1 none
  };
  using S = GnssSystem;
  const Case kCases[] = {
      {S::galileo, {"C1B", "C1C", "C5Q", "C5X"}, true, "", 1, 2, -1},
      {S::galileo, {"C5X", "C1X"}, true, "", 1, 0, -1},
      {S::galileo, {"C1X", "C5X", "C1C"}, true, "", 2, 1, -1},
      {S::qzss, {"C1X", "C1C"}, true, "", 1, -1, -1},
      {S::beidou, {"C2X", "C2I"}, true, "", 1, -1, -1},
      {S::galileo, {"C1B", "C7Q"}, true, "", 0, -1, -1},
      {S::galileo, {"C1C", "C1B"}, true, "C1B", 1, -1, -1},
      {S::galileo, {"C1C", "C5X"}, true, "C5", 1, -1, -1},  // the code is the second code
      {S::galileo, {"C1", "C5", "C7"}, false, "", 0, 1, -1},
      {S::beidou, {"C2X", "C7X", "C6X"}, true, "", 0, 2, -1},
      {S::beidou, {"C6I", "C2I"}, true, "", 1, 0, -1},
      {S::glonass, {"C2C", "C1P", "C2P", "C1C"}, true, "", 3, 2, 0},
      {S::glonass, {"C1P", "C2C"}, true, "", 0, 1, -1},
      {S::glonass, {"C1C", "C1P"}, true, "P1", 1, -1, -1},
      {S::glonass, {"C2", "P2", "P1", "C1"}, false, "", 3, 1, 0},
      {S::glonass, {"P1", "C2"}, false, "", 0, 1, -1},
      {S::glonass, {"C1", "P1"}, false, "C1P", 1, -1, -1},
      {S::qzss, {"C1C", "C5Q", "C2L"}, true, "", 0, 2, 1},
      {S::qzss, {"C1X", "C5X"}, true, "", 0, 1, -1},
      {S::qzss, {"C1", "C2", "C5"}, false, "", 0, 1, 2},
      {S::sbas, {"C1C", "C5I"}, true, "", 0, 1, -1},
      {S::irnss, {"C5A", "C9A"}, true, "", 0, -1, -1},
      {S::beidou, {"C2"}, false, "", -1, -1, -1},
  };
  for (const Case& row : kCases) {
    // The types and the name go into the trace because the rows have no label of their own.
    std::string label = std::string(1, systemLetter(row.system)) + ":";
    for (const std::string& type : row.types) label += " " + type;
    SCOPED_TRACE(label + " named '" + row.named + "'");
    const SystemCodes codes = findSystemCodes(row.system, row.named, row.types, row.rinex3, false);
    EXPECT_EQ(codes.code, row.code);
    EXPECT_EQ(codes.second, row.second);
    EXPECT_EQ(codes.fallback, row.fallback);
  }
}

// RINEX 2.11 mixed: every system's satellites share one list of types (here two lines each).
std::string rinex2Mixed() {
  std::string text =
      headerLine("     2.11           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE") +
      headerLine("  1234567.8900 -2345678.9010  3456789.0120", "APPROX POSITION XYZ") +
      headerLine("     6    C1    P1    L1    P2    C2    C5", "# / TYPES OF OBSERV") +
      headerLine("", "END OF HEADER") + " 05  4  2  0  0  0.0000000  0  5G01R07E12J01S20\n";
  // The arguments skip two columns: P1 is left blank and L1 is fixed at 1.000. A RINEX 2 line
  // holds five values of 16 characters, so C5, the sixth type, goes alone on a second line, which
  // must be written even when it is blank or the next satellite would be read from the wrong line.
  const auto satellite = [](const char* c1, const char* p2, const char* c2, const char* c5) {
    return field(c1) + field("") + field("1.000") + field(p2) + field(c2) + "\n" + field(c5) + "\n";
  };
  // These blocks carry no satellite name, so their order must match G01R07E12J01S20 in the epoch
  // line.
  return text + satellite("20000000.000", "20000001.000", "", "") +
         satellite("21000000.000", "", "21000002.000", "") +
         satellite("22000000.000", "", "", "22000005.000") +
         satellite("23000000.000", "", "23000002.000", "23000005.000") +
         satellite("24000000.000", "", "", "24000005.000");
}

TEST(EverySystem, Rinex2MixedFileGivesEverySystemWhenAsked) {
  const std::string text = rinex2Mixed();
  {
    // First the default options on the same text: only G01 is chosen, and the other four are
    // counted but still have to be read past, two lines each.
    LineReader in;
    Opened run;
    open(text, ObservationOptions(), in, run);
    ASSERT_TRUE(run.ok) << run.error.message;
    ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
    ASSERT_EQ(run.reader.epoch.chosen.size(), 1u);
    EXPECT_EQ(run.reader.counts.nonGpsSatellites, 4);
  }
  LineReader in;
  Opened run;
  ObservationOptions options;
  options.systems = kAllSystems;
  open(text, options, in, run);
  ASSERT_TRUE(run.ok) << run.error.message;
  const ObservationReader& r = run.reader;
  EXPECT_EQ(r.systems[kR].secondType, "P2");
  EXPECT_EQ(r.systems[kR].fallbackType, "C2");
  EXPECT_EQ(r.systems[kE].secondType, "C5");
  EXPECT_EQ(r.systems[kE].secondBand, '5');
  EXPECT_EQ(r.systems[kJ].secondType, "C2");
  EXPECT_EQ(r.systems[kJ].fallbackType, "C5");
  EXPECT_EQ(r.systems[kS].secondType, "C5");
  EXPECT_EQ(r.systems[kC].codeType, "");  // RINEX 2 has no BeiDou code of its own
  ASSERT_TRUE(nextObservationEpoch(run.reader, run.error)) << run.error.message;
  const std::vector<const ObservedSatellite*>& chosen = r.epoch.chosen;
  ASSERT_EQ(chosen.size(), 5u);
  const char kLetters[] = "GREJS";
  for (std::size_t k = 0; k < 5; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(chosen[k]->system, kLetters[k]);
    // Slot 0 is C1 for every system here because the list is shared. The values rise by a million
    // with each satellite, so J01, at k = 3, must give 23000000.
    EXPECT_EQ(slotValue(*chosen[k], 0), 20000000.0 + 1000000.0 * static_cast<double>(k));
  }
  EXPECT_EQ(slotValue(*chosen[1], r.systems[kR].fallbackSlot), 21000002.0);
  EXPECT_EQ(slotValue(*chosen[2], r.systems[kE].secondSlot), 22000005.0);
  EXPECT_EQ(slotValue(*chosen[3], r.systems[kJ].secondSlot), 23000002.0);
  EXPECT_EQ(slotValue(*chosen[4], r.systems[kS].secondSlot), 24000005.0);
  // The return is false both at the end of the data and on a failure. The empty message is what
  // marks this as the end.
  EXPECT_FALSE(nextObservationEpoch(run.reader, run.error));
  EXPECT_TRUE(run.error.message.empty()) << run.error.message;
}

// A bad type list refuses the file at opening, because the columns of the data could not be known.
// A bad satellite letter or value costs only its epoch: the epoch is counted as malformed, a
// warning names the cause and reading goes on.
TEST(EverySystem, BadInputIsSaid) {
  struct Case {
    const char* label;
    std::string text;
    bool opens;
    const char* message;  // of the refusal, or of the epoch's warning
  };
  const std::string header = rinex3Header("3.04", {"G    1 C1C", "E    2 C1C C5Q"});
  // One type record holds 13 codes. The Galileo list of three has room for its missing third code
  // on the same line, so that position is named as blank. The list of 14 fills its line with 13
  // and needs another Galileo line; the GLONASS record comes instead, so 14 - 13 = 1 type is
  // missing.
  const Case kCases[] = {
      {"letter of no system",
       header + "> 2024 04 01 00 00  0.0000000  0  1\nX05" + field("20000000.000") + "\n", true,
       "satelite ilegivel na lista: 'X05'"},
      {"a type list shorter than its count",
       rinex3Header("3.04", {"G    1 C1C", "E    3 C1C C5Q", "R    1 C1C"}), false,
       "tipo de observacao 3 em branco ou incompleto"},
      {"a type list that stops before its count",
       rinex3Header("3.04", {"G    1 C1C",
                             "E   14 C1C C5Q C1X C5X C7Q C7X C8Q C8X C6C C6X L1C "
                             "L5Q L7Q",
                             "R    1 C1C"}),
       false, "registro SYS / # / OBS TYPES anterior incompleto: faltam 1 tipos"},
      {"a value of another system unreadable",
       header + "> 2024 04 01 00 00  0.0000000  0  1\nE05" + field("20000000.000") +
           "  2000x000.000  \n",
       true, "valor ilegivel do tipo C5Q do satelite E05"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    ObservationOptions options;
    options.systems = kAllSystems;
    LineReader in;
    Opened run;
    open(row.text, options, in, run);
    ASSERT_EQ(run.ok, row.opens) << run.error.message;
    std::string said = run.error.message;
    if (run.ok) {
      // The bad epoch is the only one in the text, so after it is skipped the same call runs on to
      // the end of the data, without an error.
      EXPECT_FALSE(nextObservationEpoch(run.reader, run.error));
      EXPECT_TRUE(run.error.message.empty()) << run.error.message;
      EXPECT_EQ(run.reader.counts.malformedEpochs, 1);
      // The last warning is the one wanted, since asking for all systems already gives warnings at
      // opening for those without types.
      said = run.reader.warnings.empty() ? "" : run.reader.warnings.back().message;
    }
    EXPECT_NE(said.find(row.message), std::string::npos) << said;
  }
}

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Counts of whole real files with every system and no satellite limit, worked out with a
// short script over each file's text (each system's usual code non-zero, epochs of flag 0
// or 1 with at least one such satellite).
TEST(EverySystem, RealFilesCountedBySystem) {
  // The arrays are indexed by GnssSystem, in the order given beside taken. An empty initialiser
  // for without means zero for each system. An empty code means that the system should be found to
  // have none, which differs from a code that is present with no satellites taken, as C1C of QZSS
  // in the first file.
  struct Case {
    const char* name;
    long epochs;
    long taken[kSystemCount];    // G R E C J I S
    long without[kSystemCount];  // satellites of systems asked without their code
    const char* codes[kSystemCount];
  };
  const Case kCases[] = {
      {"GEOP092I.24o.gz",
       599,
       {4640, 4177, 5761, 4594, 0, 0, 0},
       {2, 0, 6, 0, 0, 0, 0},
       {"C1C", "C1C", "C1C", "C2I", "C1C", "", ""}},
      {"kerg1700.16o", 6, {68, 36, 18, 0, 0, 0, 15}, {}, {"C1", "C1", "C1", "", "C1", "C5", "C1"}},
      {"AJAC3550.21O", 2, {18, 14, 16, 0, 0, 0, 4}, {}, {"C1", "C1", "C1", "", "C1", "C5", "C1"}},
      // Counted over the text tavorin-prep rinex gives of the Hatanaka day.
      {"ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz",
       2880,
       {33356, 25169, 24329, 33269, 1449, 0, 12435},
       {50, 621, 33, 56, 32, 0, 0},
       {"C1C", "C1C", "C1C", "C2I", "C1C", "", "C1C"}},
      {"mixed211.05o",
       1,
       {0, 2, 0, 0, 0, 0, 0},
       {22, 0, 2, 0, 0, 0, 0},
       {"", "P1", "", "", "", "", ""}},
  };
  int present = 0;
  std::string absent;
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    // Binary mode matters because some of these files are compressed. The file is declared before
    // the LineReader made from it, so it is closed after that reader is destroyed.
    FilePointer file(std::fopen((std::string(TAVORIN_PEER_DATA_DIR "/") + row.name).c_str(), "rb"),
                     &std::fclose);
    // A file that is not there is noted and passed over, and the others are still compared.
    // unique_ptr does not call fclose on a null pointer.
    if (!file) {
      absent += std::string(" ") + row.name;
      continue;
    }
    ++present;
    LineReader in = makeLineReader(file.get());
    ObservationOptions options;
    options.systems = kAllSystems;
    // Zero lifts the limit on epochs, which the file of 2880 epochs depends on. The satellite
    // limit has to be raised as well, since satellites over it would go into another count and
    // leave the taken ones short.
    options.maxEpochs = 0;
    options.maxSatellites = INT_MAX;
    ObservationReader reader;
    ConversionError error;
    ASSERT_TRUE(openObservations(in, options, reader, error)) << error.message;
    // The counts compared below build up over the whole file, so the loop must reach its end
    // before they are read.
    long epochs = 0;
    while (nextObservationEpoch(reader, error)) ++epochs;
    EXPECT_TRUE(error.message.empty()) << error.message;
    EXPECT_EQ(epochs, row.epochs);
    // GLONASS SLOT / FRQ # of the two RINEX 3 files with GLONASS, as their headers write it.
    if (row.taken[kR] > 0 && reader.header.majorVersion == 3) {
      EXPECT_EQ(reader.header.glonassChannel[2], -4);
      EXPECT_EQ(reader.header.glonassChannel[10], row.name[0] == 'E' ? -7 : -5);
      EXPECT_EQ(reader.header.glonassChannel[24], 2);
      EXPECT_EQ(reader.header.glonassChannel[row.name[0] == 'E' ? 22 : 25],
                ObservationHeader::kUnknownChannel);
    }
    // Systems with expected zeros are compared too, so a satellite counted under the wrong system
    // fails in two places.
    for (int s = 0; s < kSystemCount; ++s) {
      SCOPED_TRACE(systemLetter(static_cast<GnssSystem>(s)));
      EXPECT_EQ(reader.systems[s].codeType, row.codes[s]);
      EXPECT_EQ(reader.counts.satellitesTakenBySystem[s], row.taken[s]);
      EXPECT_EQ(reader.counts.satellitesWithoutCodeBySystem[s], row.without[s]);
    }
  }
  // Skips only when none of the files was found, since then nothing was compared and a pass would
  // mislead.
  if (present == 0) GTEST_SKIP() << "absent (../shared/data/peer):" << absent;
}

}  // namespace
