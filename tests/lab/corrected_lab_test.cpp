// The corrected model's place in the lab: the second code and the ionosphere coefficients
// from the shared conversion, the effect names and the options of the command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lab/command_line.h"
#include "lab/corrected_run.h"
#include "lab/epoch_source.h"
#include "lab/error_budget.h"
#include "lab/navigation_input.h"
#include "lab/teaching_model.h"
#include "prep/nav_converter.h"
#include "prep/obs_converter.h"
#include "rinex_std/line_reader.h"

namespace {

// RINEX header labels start in column 61, so the text is padded with blanks to exactly 60
// characters. A longer text would be cut at 60, which keeps the label in place but loses the end
// of the text.
std::string header(const std::string& text, const std::string& label) {
  std::string line = text;
  line.resize(60, ' ');
  return line + label + "\n";
}

// A RINEX 2.10 file whose types put P2 fifth, after C1 L1 L2 P1 (as the USNO file does).
std::string observationText() {
  std::string t;
  t += header("     2.10           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");
  t += header("  4000000.1234  3000000.5678 -4000000.9012", "APPROX POSITION XYZ");
  t += header("     5    C1    L1    L2    P1    P2", "# / TYPES OF OBSERV");
  t += header("", "END OF HEADER");
  // The satellites are written with a blank in place of the leading zero, G 1 and not G01, a form
  // the conversion has to accept.
  t += " 05  1 20  0  0  0.0000000  0  2G 1G 2\n";
  // Each value takes 16 columns: 14 for the number and two for the flags, blank here. Five types
  // fill the 80 columns, so each satellite needs one line. The fractions are binary ones, and each
  // value differs from the others, so a column taken for its neighbour shows.
  t += "  21000001.125   110000001.000    85000001.000    21000001.500    21000005.250\n";
  t += "  22000002.125   120000002.000    95000002.000    22000002.500    22000007.750\n";
  return t;
}

// What one conversion gave. The ok flag stays false when the temporary files cannot be opened, and
// text holds whatever was written even when the conversion fails.
struct Converted {
  bool ok = false;
  std::string text;
  ObservationReport report;
};

// Runs convertObservations on a string by way of two temporary files, because the converter writes
// to a FILE. The error's message is not handed back: callers see only ok, the report and the text.
Converted convert(const std::string& input, const ObservationOptions& options) {
  Converted c;
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  if (in == nullptr || out == nullptr) return c;
  std::fwrite(input.data(), 1, input.size(), in);
  std::rewind(in);
  LineReader reader = makeLineReader(in);
  ConversionError error;
  c.ok = convertObservations(reader, out, options, c.report, error);
  // A stream that was just written must be repositioned before it is read; this also takes the
  // reading back to the first byte.
  std::rewind(out);
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;)
    c.text.append(block, got);
  std::fclose(in);
  std::fclose(out);
  return c;
}

// The output has four slots, L1 L2 C1 and a fourth that is P1 unless fourthType names another type
// found in the file.
TEST(SecondCodeTest, P2TakesTheFourthSlotOnlyWhenAskedFor) {
  ObservationOptions plain;
  const Converted before = convert(observationText(), plain);
  ASSERT_TRUE(before.ok);
  EXPECT_EQ(before.report.outputTypes, (std::vector<std::string>{"L1", "L2", "C1", "P1"}));
  ObservationOptions asked;
  asked.fourthType = "P2";
  const Converted after = convert(observationText(), asked);
  ASSERT_TRUE(after.ok);
  EXPECT_EQ(after.report.outputTypes, (std::vector<std::string>{"L1", "L2", "C1", "P2"}));
  // The type names alone would not prove that the values moved too. In the output C1 is followed
  // directly by P2: two blank flag columns and two blanks of padding make the four spaces searched
  // for.
  EXPECT_NE(after.text.find("21000001.125    21000005.250"), std::string::npos) << after.text;
  EXPECT_NE(after.text.find("22000002.125    22000007.750"), std::string::npos) << after.text;
  // A file without P2 keeps the usual choice.
  asked.fourthType = "C2";
  // C2 is not among this file's types, so asking for it falls back to P1 and is not an error.
  EXPECT_EQ(convert(observationText(), asked).report.outputTypes, before.report.outputTypes);
}

TEST(NavigationInputTest, TakesTheHeadersIonosphere) {
  std::string t;
  t += header("     2.10           N: GPS NAV DATA", "RINEX VERSION / TYPE");
  // The coefficients use the Fortran exponent letter D, which the loader must read as a power of
  // ten: 1.1180D-08 is 1.118e-8.
  t += header("    1.1180D-08  1.4900D-08 -5.9600D-08 -5.9600D-08", "ION ALPHA");
  t += header("    8.8060D+04  1.6380D+04 -1.9660D+05 -1.3110D+05", "ION BETA");
  t += header("", "END OF HEADER");
  t += " 1 05  1 20  0  0  0.0 1.000000000000D-04 0.000000000000D+00 0.000000000000D+00\n";
  // A GPS record is its clock line and seven orbit lines. The same numbers repeat in all seven
  // because the test needs a complete record, not a plausible orbit.
  for (int line = 0; line < 7; ++line) {
    t += "    1.000000000000D+00 5.153600000000D+03 0.000000000000D+00 0.000000000000D+00\n";
  }
  LineReader reader = makeLineReader(std::string_view(t));
  LabNavigation navigation;
  ConversionError error;
  // The null pointer stands where a teaching table could be given: the loader fills the lab's own
  // store without one.
  ASSERT_TRUE(loadNavigationFile(reader, navigation, nullptr, error)) << error.message;
  ASSERT_EQ(navigation.store.kepler.size(), 1u);
  const IonosphereCoefficients& c = navigation.ionosphere;
  ASSERT_TRUE(c.present);
  const double alpha[4] = {1.118e-8, 1.49e-8, -5.96e-8, -5.96e-8};
  const double beta[4] = {88060.0, 16380.0, -196600.0, -131100.0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(c.alpha[k], alpha[k]);
    EXPECT_DOUBLE_EQ(c.beta[k], beta[k]);
  }
  // Without the header lines nothing may claim to have coefficients, so the flag starts false.
  EXPECT_FALSE(LabNavigation{}.ionosphere.present);
}

// Each name in the list switches one effect off, starting from the set passed in. Repeating a name
// changes nothing more, so the bit is cleared and not toggled. An empty text, an empty name after
// a trailing comma, a capital letter and an unknown name are all refused.
TEST(EffectListTest, NamesSeparatedByCommas) {
  struct Case {
    const char* text;
    bool ok;
    unsigned left;  // effects still on
  };
  const Case cases[] = {
      {"sagnac", true, kAllEffects & ~kEffectEarthRotation},
      {"sagnac,relatividade", true, kAllEffects & ~(kEffectEarthRotation | kEffectRelativity)},
      {"tgd,tgd", true, kAllEffects & ~kEffectGroupDelay},
      {"troposfera,ionosfera,pesos,constantes", true,
       kEffectEarthRotation | kEffectRelativity | kEffectGroupDelay},
      {"", false, 0},
      {"sagnac,", false, 0},
      {"Sagnac", false, 0},
      {"gravidade", false, 0},
  };
  for (const Case& c : cases) {
    // Set again for each row, because parseEffectList changes the variable in place.
    unsigned effects = kAllEffects;
    std::string message;
    EXPECT_EQ(parseEffectList(c.text, effects, message), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(effects, c.left) << c.text;
    } else {
      // A refusal must list the accepted names, so that the user can correct the command.
      EXPECT_NE(message.find("sagnac relatividade tgd"), std::string::npos) << message;
    }
  }
}

// The table checks which combinations are accepted; the second half checks where each accepted
// value ends up in LabOptions.
TEST(CorrectedOptionsTest, CommandLineChoices) {
  struct Case {
    std::vector<std::string> arguments;
    bool ok;
  };
  const Case cases[] = {
      {{"o", "n", "--modelo", "completo", "--ionosfera", "livre"}, true},
      {{"o", "n", "--ionosfera=livre", "--modelo=completo"}, true},
      {{"o", "n", "--ionosfera", "livre"}, false},  // only with the corrected model
      {{"o", "n", "--sem", "sagnac"}, false},
      {{"o", "n", "--modelo", "completo", "--ionosfera", "dupla"}, false},
      {{"o", "n", "--modelo", "completo", "--mascara", "91"}, false},
      {{"o", "n", "--modelo", "completo", "--mascara", "-1"}, false},
      {{"o", "n", "--modelo", "completo", "--mascara", "10.5", "--raim"}, true},
      {{"o", "n", "--modelo", "completo", "--detalhe", "0"}, false},
      {{"o", "n", "--orcamento"}, true},
  };
  for (const Case& c : cases) {
    LabOptions options;
    std::string message;
    // The third argument labels the row in a failure, so each row must have at least three.
    EXPECT_EQ(parseLabCommandLine(c.arguments, options, message), c.ok) << c.arguments[2];
  }
  LabOptions options;
  std::string message;
  ASSERT_TRUE(parseLabCommandLine({"o", "n", "--modelo", "completo", "--ionosfera", "livre",
                                   "--mascara", "10.5", "--raim", "--detalhe", "3", "--sem", "tgd"},
                                  options, message));
  EXPECT_EQ(options.corrected.ionosphere, IonosphereMode::ionosphereFree);
  // The user never names P2 here: the ionosphere-free choice needs a code on the second frequency,
  // so the parser asks the observation conversion for it.
  EXPECT_EQ(options.observation.fourthType, "P2");
  EXPECT_DOUBLE_EQ(options.corrected.elevationMask, 10.5);
  EXPECT_TRUE(options.corrected.raim);
  EXPECT_EQ(options.detailEpoch, 3);
  EXPECT_EQ(options.corrected.effects, kAllEffects & ~kEffectGroupDelay);
}

// A budget filled by hand: each row's figures worked out on paper, then printed.
TEST(ErrorBudgetTest, RowsOfHandWorkedEpochs) {
  ErrorBudget budget;
  budget.epochs = 5;
  const char* labels[] = {"didatico", "completo", "completo sem x", "completo sem y"};
  // Indices into budget.variants: 1 is "completo", and -1 means that the variant is compared with
  // none.
  const int compared[] = {-1, -1, 1, 1};
  for (int k = 0; k < 4; ++k) {
    BudgetVariant v;
    v.label = labels[k];
    v.comparedWith = compared[k];
    budget.variants.push_back(std::move(v));
  }
  // 3-D errors 5, 2, 3, 7, 7: median 5, p95 the 5th of 5, 7.
  const EastNorthUp full[] = {{3, 4, 0}, {0, 0, -2}, {1, 2, 2}, {2, 3, 6}, {-6, 2, 3}};
  // The null pointer says there is no shift to record, as this variant is the one the others are
  // compared with.
  for (int e = 0; e < 5; ++e) addBudgetFigures(budget.variants[1], e, &full[e], nullptr);
  // 1, 4, 2, 3: median 2.5; the second epoch's compared variant has no position.
  const EastNorthUp without[] = {{0, 0, 1}, {0, 0, -4}, {0, 0, 2}, {0, 0, 3}};
  const double shifts[] = {1.5, 0.0, 0.5, 2.5};
  for (int e = 0; e < 4; ++e) {
    // A missing shift leaves out only the shift: the epoch's position error still counts. That is
    // why this variant ends with four errors but three shifts.
    addBudgetFigures(budget.variants[2], e, &without[e], e == 1 ? nullptr : &shifts[e]);
  }
  addBudgetFigures(budget.variants[2], 4, nullptr, &shifts[0]);  // no position: nothing
  const EastNorthUp one{0, -1, 0};
  const double oneShift = 4.5;
  addBudgetFigures(budget.variants[3], 0, &one, &oneShift);
  ASSERT_TRUE(budgetGood(budget));

  const BudgetRow row = budgetRowOf(budget.variants[1]);
  EXPECT_EQ(row.epochs, 5);
  // The errors sorted are 2, 3, 5, 7, 7. The 95th percentile is the value at rank ceil(0.95 x 5) =
  // 5, so it equals the maximum here.
  EXPECT_EQ(row.median, 5.0);
  EXPECT_EQ(row.p95, 7.0);
  EXPECT_EQ(row.max, 7.0);
  EXPECT_EQ(row.meanEast, 0.0);
  // North adds up to 4 + 0 + 2 + 3 + 2 = 11 and up to 0 - 2 + 2 + 6 + 3 = 9, each over 5 epochs.
  // Neither 2.2 nor 1.8 is exact in binary, hence the comparison with a small tolerance.
  EXPECT_DOUBLE_EQ(row.meanNorth, 2.2);
  EXPECT_DOUBLE_EQ(row.meanUp, 1.8);
  EXPECT_TRUE(std::isnan(row.shift));
  const BudgetRow second = budgetRowOf(budget.variants[2]);
  EXPECT_EQ(second.epochs, 4);
  EXPECT_EQ(second.median, 2.5);
  EXPECT_EQ(second.shift, 1.5);  // of 1.5, 0.5, 2.5
  // With no epochs the count is 0 and the figures are NaN, not zero, which would read as a perfect
  // result. The table prints them as dashes.
  EXPECT_EQ(budgetRowOf(budget.variants[0]).epochs, 0);
  EXPECT_TRUE(std::isnan(budgetRowOf(budget.variants[0]).median));

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  writeErrorBudget(out, budget);
  std::rewind(out);
  std::string text;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, out)) > 0;) {
    text.append(block, got);
  }
  std::fclose(out);
  // Shares: 1.5 and 4.5 of their sum 6.
  const char* expected =
      "didatico                       0       -       -       -       -       -       -\n"
      "completo                       5    5.00    7.00    7.00    0.00    2.20    1.80\n"
      "completo sem x                 4    2.50    4.00    4.00    0.00    0.00    0.50    1.50"
      "   25%\n"
      "completo sem y                 1    1.00    1.00    1.00    0.00   -1.00    0.00    4.50"
      "   75%\n";
  // Must come before the substr: with a shorter text the unsigned subtraction would wrap round and
  // substr would throw.
  ASSERT_GE(text.size(), std::string(expected).size());
  // Only the end of the output is compared, so the headings above the rows can change without
  // touching this test.
  EXPECT_EQ(text.substr(text.size() - std::string(expected).size()), expected);
  EXPECT_NE(text.find("Orcamento de erros: 5 epocas"), std::string::npos);
}

// Enough epochs that the percentile is found by narrowing rather than at once: every figure
// as a sort of the same values gives it.
TEST(ErrorBudgetTest, RowOfADayEqualsSortedFigures) {
  BudgetVariant variant;
  variant.comparedWith = 1;
  // An odd count has a single middle value, spatial[35001], so the median needs no averaging. The
  // shifts below cover the even case.
  const int count = 70003;
  std::vector<double> spatial, shifts;
  double sum[3] = {0.0, 0.0, 0.0};
  std::uint32_t state = 12345;
  const auto next = [&state]() {
    // The unsigned 32-bit state wraps modulo 2^32 by definition, so the sequence is the same on
    // every platform and a failure can be repeated. The shift right by 8 leaves 24 bits, which
    // divided by 2^24 stay below 1.
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;  // [0, 1)
  };
  for (int e = 0; e < count; ++e) {
    // Braces evaluate their values from left to right, so east, north and up take the draws in a
    // fixed order; function arguments would not promise that.
    const EastNorthUp enu{20.0 * next() - 10.0, 6.0 * next() - 3.0, 30.0 * next() - 5.0};
    // Drawn even for the epochs that pass no shift, so the later draws do not depend on which
    // epochs those are.
    const double shift = 8.0 * next();
    addBudgetFigures(variant, e, &enu, e % 3 == 0 ? nullptr : &shift);
    // The medians are compared for exact equality, so this sum must keep the order of its terms:
    // another order could round differently in the last bit.
    spatial.push_back(std::sqrt(enu.east * enu.east + enu.north * enu.north + enu.up * enu.up));
    if (e % 3 != 0) shifts.push_back(shift);
    sum[0] += enu.east;
    sum[1] += enu.north;
    sum[2] += enu.up;
  }
  std::sort(spatial.begin(), spatial.end());
  std::sort(shifts.begin(), shifts.end());
  const BudgetRow row = budgetRowOf(variant);
  EXPECT_EQ(row.epochs, count);
  EXPECT_EQ(row.median, spatial[count / 2]);
  // The rank is ceil(66502.85) = 66503, counted from 1, hence index 66502.
  EXPECT_EQ(row.p95, spatial[static_cast<std::size_t>(std::ceil(0.95 * count)) - 1]);
  EXPECT_EQ(row.max, spatial.back());
  EXPECT_NEAR(row.meanEast, sum[0] / count, 1e-12);
  EXPECT_NEAR(row.meanNorth, sum[1] / count, 1e-12);
  EXPECT_NEAR(row.meanUp, sum[2] / count, 1e-12);
  const std::size_t n = shifts.size();  // 46668
  // The next check averages the two middle values, which is the median only for an even count.
  ASSERT_EQ(n % 2, 0u);
  EXPECT_EQ(row.shift, (shifts[n / 2 - 1] + shifts[n / 2]) / 2.0);
}

}  // namespace

namespace {

// A RINEX 2 navigation file of one day: every PRN of 1 to 32 every two hours, toe the
// record's time. day: 0 (Sunday 2005-01-16, week 1306) to 6.
std::string navigationDay(int day) {
  std::string t;
  t += header("     2.10           N: GPS NAV DATA", "RINEX VERSION / TYPE");
  t += header("", "END OF HEADER");
  char line[128];
  for (int hour = 0; hour < 24; hour += 2) {
    for (int prn = 1; prn <= 32; ++prn) {
      std::snprintf(line, sizeof line, "%2d 05 01 %2d %2d  0  0.0%19.12E%19.12E%19.12E\n", prn,
                    16 + day, hour, 1e-5, 0.0, 0.0);
      t += line;
      // Seconds since the start of the week. The latest, day 6 at 22:00, is 597600 and below
      // 604800, so one week number serves all the records.
      const double toe = day * 86400.0 + hour * 3600.0;
      const double orbit[7][4] = {{1.0, 0.0, 4e-9, 0.1 * prn}, {0.0, 0.01, 0.0, 5153.6},
                                  {toe, 0.0, 0.2 * prn, 0.0},  {0.96, 0.0, 0.5, -8e-9},
                                  {0.0, 1.0, 1306.0, 0.0},     {2.0, 0.0, 0.0, 1.0},
                                  {toe - 30.0, 4.0, 0.0, 0.0}};
      for (const auto& values : orbit) {
        std::snprintf(line, sizeof line, "   %19.12E%19.12E%19.12E%19.12E\n", values[0], values[1],
                      values[2], values[3]);
        t += line;
      }
    }
  }
  return t;
}

// A week of navigation files given together: every record in the lab's store, in the order
// of the files, the teaching table full at its 2000; the corrected model chooses the last
// day's record for the last day.
TEST(NavigationInputTest, AWeekOfFilesGivenTogether) {
  // Both stores are declared outside the loop because each load adds to what the earlier files
  // left there.
  LabNavigation navigation;
  auto teaching = std::make_unique<DataStore>();
  for (int day = 0; day < 7; ++day) {
    SCOPED_TRACE(day);
    const std::string text = navigationDay(day);
    LineReader reader = makeLineReader(std::string_view(text));
    ConversionError error;
    ASSERT_TRUE(loadNavigationFile(reader, navigation, teaching.get(), error)) << error.message;
  }
  constexpr int kPerDay = 12 * 32;
  ASSERT_EQ(navigation.store.kepler.size(), 7u * kPerDay);
  EXPECT_EQ(teaching->ephemerisCount, kMaxEphemerides);
  // A full teaching table does not fail the load: the records that do not fit are counted, 2688 -
  // 2000 = 688.
  EXPECT_EQ(navigation.teachingDropped, 7 * kPerDay - kMaxEphemerides);
  CorrectedRun run;
  setUpCorrectedRun(navigation.store, {0.0, 0.0, 0.0}, navigation.ionosphere, CorrectedSettings{},
                    run);
  EXPECT_EQ(run.index.records.size(), 7u * kPerDay);
  // Saturday 22:10: the 22:00 record of PRN 5, the last file's.
  const GpsTime saturday = computeGpsTime(2005, 1, 22, 22, 10, 0.0);
  EXPECT_EQ(saturday.week, 1306);
  const int chosen = chooseKeplerRecord(run.index, {GnssSystem::gps, 5}, saturday);
  ASSERT_GE(chosen, 0);
  // Six whole days, then eleven two-hour blocks up to 22:00, then PRN 5 as the fifth of its block:
  // 2304 + 352 + 4 = 2660.
  EXPECT_EQ(chosen, 6 * kPerDay + 11 * 32 + 4);
  const KeplerRecord& record = navigation.store.kepler[static_cast<std::size_t>(chosen)];
  EXPECT_EQ(record.toe.secondsOfWeek, 6 * 86400.0 + 22 * 3600.0);
  EXPECT_EQ(record.toc.week, 1306);
  EXPECT_EQ(record.sqrtA, 5153.6);
  // The Sunday's first record for Sunday 00:50, the first file's.
  EXPECT_EQ(
      chooseKeplerRecord(run.index, {GnssSystem::gps, 5}, computeGpsTime(2005, 1, 16, 0, 50, 0.0)),
      4);
}

}  // namespace

// Seven satellites go in: three have codes no GPS range can give, two are copies of the same PRN,
// and two remain in their order.
TEST(ScreenEpochTest, ImpossibleCodesAndRepeatedSatellitesLeftOut) {
  MeasurementEpoch epoch;
  epoch.time = {1316, 518400.0};
  const double nan = std::nan("");
  auto add = [&](int prn, double code) {
    epoch.satellites.push_back({{GnssSystem::gps, prn}, code, nan, nan, nan, nan});
  };
  add(1, 21000000.0);
  add(2, 999999999999.9);
  add(3, 22000000.0);
  add(4, 0.001);
  add(3, 22000100.0);  // G03 again: neither copy can be trusted
  add(5, -20000000.0);
  add(6, 23000000.0);
  ScreenCounts counts;
  MeasurementEpoch screened;
  // The result refers either to screened or to the epoch passed in, so both must outlive it.
  const MeasurementEpoch& kept = screenEpoch(epoch, screened, counts);
  std::vector<int> prns;
  for (const SatelliteMeasurement& m : kept.satellites) prns.push_back(m.satellite.number);
  EXPECT_EQ(prns, (std::vector<int>{1, 6}));
  EXPECT_EQ(counts.impossibleCodes, 3);
  EXPECT_EQ(counts.repeatedSatellites, 2);
  EXPECT_EQ(kept.time.secondsOfWeek, 518400.0);
  // A clean epoch is given back as it is.
  MeasurementEpoch clean;
  // Positions 0 and 6 hold PRN 1 and PRN 6, the two that passed above.
  clean.satellites = {epoch.satellites[0], epoch.satellites[6]};
  ScreenCounts none;
  // Addresses are compared, not contents: with nothing to leave out, the input itself comes back
  // and no copy is made.
  EXPECT_EQ(&screenEpoch(clean, screened, none), &clean);
  EXPECT_EQ(none.impossibleCodes + none.repeatedSatellites, 0);
}

namespace {

// A RINEX 2.10 epoch of 25 GPS satellites (three lines of satellites) and two GLONASS ones,
// C1 and P2 each.
std::string crowdedEpoch() {
  // The list holds 27 names of three characters, 81 in all. An epoch line takes twelve names, 36
  // characters, so the list is split into 12, 12 and 3. The two GLONASS names come last and their
  // value lines must still be read past.
  std::string t;
  t += header("     2.10           OBSERVATION DATA    M (MIXED)", "RINEX VERSION / TYPE");
  t += header("  4000000.1234  3000000.5678 -4000000.9012", "APPROX POSITION XYZ");
  t += header("     2    C1    P2", "# / TYPES OF OBSERV");
  t += header("", "END OF HEADER");
  std::string satellites;
  char name[8];
  for (int k = 1; k <= 27; ++k) {
    std::snprintf(name, sizeof name, "%c%02d", k <= 25 ? 'G' : 'R', k <= 25 ? k : k - 25);
    satellites += name;
  }
  t += " 05  1 20  0  0  0.0000000  0 27" + satellites.substr(0, 36) + "\n";
  // Continuation lines leave the first 32 columns blank, where the first line has the time, the
  // flag and the count.
  t += std::string(32, ' ') + satellites.substr(36, 36) + "\n";
  t += std::string(32, ' ') + satellites.substr(72) + "\n";
  char line[64];
  for (int k = 1; k <= 27; ++k) {
    std::snprintf(line, sizeof line, "%14.3f  %14.3f  \n", 20000000.0 + 1000.0 * k,
                  20000004.0 + 1000.0 * k);
    t += line;
  }
  return t;
}

// The epoch source takes every GPS satellite when its model holds any number, the first 20
// (the rest counted) for the teaching model, whose adapter holds 20 in any case.
TEST(EpochSourceTest, TakesEverySatelliteOrTheModelsCapacity) {
  const std::string text = crowdedEpoch();
  struct Case {
    const char* label;
    int capacity;
    std::size_t taken;
    long overLimit;
  };
  // A capacity of 0 means no limit. With 20, PRN 21 to 25 are counted as over the limit, while the
  // GLONASS pair goes to its own count in both rows.
  const Case cases[] = {{"any number", 0, 25, 0}, {"the teaching model's", kMaxSatellites, 20, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LineReader in = makeLineReader(std::string_view(text));
    ObservationOptions options;
    options.maxEpochs = 0;
    options.fourthType = "P2";
    EpochSource source;
    ConversionError error;
    ASSERT_TRUE(openEpochSource(in, options, c.capacity, source, error)) << error.message;
    MeasurementEpoch epoch;
    ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
    ASSERT_EQ(epoch.satellites.size(), c.taken);
    const SatelliteMeasurement& last = epoch.satellites.back();
    EXPECT_EQ(last.satellite.system, GnssSystem::gps);
    // PRN equals position in this file, so the last number shows that the first satellites were
    // kept, not some other choice of 20.
    EXPECT_EQ(last.satellite.number, static_cast<int>(c.taken));
    EXPECT_EQ(last.code, 20000000.0 + 1000.0 * static_cast<double>(c.taken));
    EXPECT_EQ(last.secondCode, 20000004.0 + 1000.0 * static_cast<double>(c.taken));
    EXPECT_TRUE(std::isnan(last.phase));
    EXPECT_EQ(epoch.time.week, 1306);
    // 20 January 2005 is a Thursday, four whole days after the Sunday that starts the GPS week.
    EXPECT_EQ(epoch.time.secondsOfWeek, 4 * 86400.0);
    EXPECT_FALSE(readEpoch(source, epoch, error));
    EXPECT_EQ(source.reader.counts.satellitesOverLimit, c.overLimit);
    EXPECT_EQ(source.reader.counts.nonGpsSatellites, 2);
    ObservationEpoch teaching{};
    // The first reader is now at the end of the text, so the adapter's check starts again with a
    // reader and a source of its own.
    LineReader again = makeLineReader(std::string_view(text));
    EpochSource second;
    ASSERT_TRUE(openEpochSource(again, options, c.capacity, second, error));
    ASSERT_TRUE(readEpoch(second, epoch, error));
    // The adapter returns how many satellites it had to leave out: 25 - 20 = 5 in the first row, 0
    // in the second.
    EXPECT_EQ(toTeachingEpoch(epoch, teaching), static_cast<int>(c.taken) - kMaxSatellites);
    EXPECT_EQ(teaching.satelliteCount, kMaxSatellites);
    EXPECT_EQ(teaching.prn[19], 20);
    EXPECT_EQ(teaching.year, 5);
  }
}

}  // namespace

namespace {

// A RINEX 2.11 epoch of two satellites with C1 L1 D1 S1 P2 (PRN 2 without its Doppler).
std::string allValuesEpoch() {
  std::string t;
  t += header("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");
  t += header("  4000000.1234  3000000.5678 -4000000.9012", "APPROX POSITION XYZ");
  t += header("     5    C1    L1    D1    S1    P2", "# / TYPES OF OBSERV");
  t += header("", "END OF HEADER");
  t += " 05  1 20  0  0  0.0000000  0  2G01G02\n";
  t += "  21000001.125   110000001.250       -1234.500          45.000    21000005.250\n";
  // The 16 columns of D1 are left blank so that S1 and P2 keep their places; a reader that split
  // the line at blanks would take 38.250 for the Doppler.
  t += "  22000002.125   120000002.500                          38.250    22000007.750\n";
  return t;
}

// Phase, Doppler and strength where asked for, with the second code; NaN where the file
// has none or none was asked; a fifth value does not fit the reader and is refused.
TEST(EpochSourceTest, ValuesWhereAskedFor) {
  const std::string text = allValuesEpoch();
  struct Case {
    const char* label;
    bool second, phase, doppler, strength;
  };
  // No row asks for more than four values with C1 counted, which is the most that fits.
  const Case cases[] = {{"none", false, false, false, false},
                        {"phase and strength", false, true, false, true},
                        {"all but the second code", false, true, true, true},
                        {"second code and Doppler", true, false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LineReader in = makeLineReader(std::string_view(text));
    ObservationOptions options;
    if (c.second) options.fourthType = "P2";
    EpochSource source;
    ConversionError error;
    ASSERT_TRUE(openEpochSource(in, options, 0, source, error, {c.phase, c.doppler, c.strength}))
        << error.message;
    MeasurementEpoch epoch;
    ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
    ASSERT_EQ(epoch.satellites.size(), 2u);
    const SatelliteMeasurement& one = epoch.satellites[0];
    const SatelliteMeasurement& two = epoch.satellites[1];
    EXPECT_EQ(one.code, 21000001.125);
    EXPECT_EQ(two.code, 22000002.125);
    // NaN never equals anything, itself included, so a value not asked for needs isnan instead of
    // a comparison.
    const auto expect = [](bool asked, double got, double value) {
      if (asked) {
        EXPECT_EQ(got, value);
      } else {
        EXPECT_TRUE(std::isnan(got)) << got;
      }
    };
    expect(c.second, one.secondCode, 21000005.25);
    expect(c.phase, one.phase, 110000001.25);
    expect(c.doppler, one.doppler, -1234.5);
    expect(c.strength, one.strength, 45.0);
    expect(c.phase, two.phase, 120000002.5);
    // Checked without regard to c.doppler: the file has no value here, so asking for it must not
    // turn the blank into a zero.
    EXPECT_TRUE(std::isnan(two.doppler));
    expect(c.strength, two.strength, 38.25);
  }
  LineReader in = makeLineReader(std::string_view(text));
  ObservationOptions options;
  options.fourthType = "P2";
  EpochSource source;
  ConversionError error;
  // C1, P2 and the three extras make five values. The refusal comes on opening, before any epoch
  // is read.
  EXPECT_FALSE(openEpochSource(in, options, 0, source, error, {true, true, true}));
  EXPECT_NE(error.message.find("valores demais"), std::string::npos) << error.message;
}

TEST(EpochSourceTest, CivilL2CodeWherePTwoIsBlank) {
  // RINEX 2.11 with C1, C2 and P2: G01 has P2, G02 only C2, G03 neither.
  std::string t;
  t += header("     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");
  t += header("  4000000.1234  3000000.5678 -4000000.9012", "APPROX POSITION XYZ");
  t += header("     3    C1    C2    P2", "# / TYPES OF OBSERV");
  t += header("", "END OF HEADER");
  t += " 18  6 22  6 17 30.0000000  0  3G01G02G03\n";
  t += "  21000001.125    21000004.000    21000005.250\n";
  // The line simply ends after C2: a column beyond the end of the line counts as blank, the same
  // as one filled with spaces.
  t += "  22000002.125    22000006.500\n";
  t += "  23000003.125\n";
  struct Case {
    const char* label;
    bool asked;
    double second[3];
  };
  const double nan = std::nan("");
  // Where both codes exist P2 wins, so G01 expects 21000005.25 and not the 21000004.0 of C2. G02
  // falls back to C2, and G03 stays in the epoch with NaN.
  const Case cases[] = {{"asked", true, {21000005.25, 22000006.5, nan}},
                        {"not asked", false, {nan, nan, nan}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LineReader in = makeLineReader(std::string_view(t));
    ObservationOptions options;
    if (c.asked) options.fourthType = "P2";
    EpochSource source;
    ConversionError error;
    ASSERT_TRUE(openEpochSource(in, options, 0, source, error)) << error.message;
    // The flag says whether a second code was asked for and found among the types; it does not
    // promise a value for each satellite.
    EXPECT_EQ(source.hasSecondCode, c.asked);
    MeasurementEpoch epoch;
    ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
    ASSERT_EQ(epoch.satellites.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const double got = epoch.satellites[static_cast<std::size_t>(k)].secondCode;
      if (std::isnan(c.second[k])) {
        EXPECT_TRUE(std::isnan(got)) << k;
      } else {
        EXPECT_EQ(got, c.second[k]) << k;
      }
    }
  }
}

TEST(EpochSourceTest, AMalformedEpochIsLeftOutAndTheNextRead) {
  // RINEX 3.02: a good epoch, one with flag 9, one that lists three satellites but has two
  // (the next epoch's line comes third), then a good one. Each bad epoch costs itself only.
  std::string t;
  t += header("     3.02           OBSERVATION DATA    G", "RINEX VERSION / TYPE");
  t += header("  4000000.1234  3000000.5678 -4000000.9012", "APPROX POSITION XYZ");
  t += header("G    1 C1C", "SYS / # / OBS TYPES");
  t += header("", "END OF HEADER");
  t += "> 2014 10 31 20 28 00.0000000  0  2\nG05  21000001.125\nG07  22000001.125\n";
  t += "> 2014 10 31 20 28 15.0000000  9  2\nG05  21000002.125\nG07  22000002.125\n";
  // The count promises a third satellite, but an epoch line follows. The reader must hand that
  // line on to the next epoch, or the good one at 45 s would be lost with this one.
  t += "> 2014 10 31 20 28 30.0000000  0  3\nG05  21000003.125\nG07  22000003.125\n";
  t += "> 2014 10 31 20 28 45.0000000  0  2\nG05  21000004.125\nG07  22000004.125\n";
  LineReader in = makeLineReader(std::string_view(t));
  EpochSource source;
  ConversionError error;
  ASSERT_TRUE(openEpochSource(in, ObservationOptions{}, 0, source, error)) << error.message;
  std::vector<double> seconds;
  MeasurementEpoch epoch;
  while (readEpoch(source, epoch, error)) seconds.push_back(epoch.calendar.second);
  // readEpoch returns false both at the end of the file and on a failure; the empty message tells
  // the first from the second.
  EXPECT_TRUE(error.message.empty()) << error.message;
  EXPECT_EQ(seconds, (std::vector<double>{0.0, 45.0}));
  EXPECT_EQ(source.reader.counts.malformedEpochs, 2);
  ASSERT_EQ(source.reader.warnings.size(), 2u);
  // The header takes four lines and the first epoch three, so the epoch with flag 9 starts on the
  // eighth. The second warning names the line where the fault was noticed, not where its epoch
  // began.
  EXPECT_EQ(source.reader.warnings[0].line, 8);   // the flag's epoch line
  EXPECT_EQ(source.reader.warnings[1].line, 14);  // the line that is the next epoch's
  EXPECT_NE(source.reader.warnings[0].message.find("epoca deixada de fora"), std::string::npos);
}

}  // namespace
