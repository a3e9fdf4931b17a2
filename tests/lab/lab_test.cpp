// The lab's pieces: the engine run without a transcript against the interactive program's
// own run, the quality figures, the frame conversions, the statistics and the options.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "console/console.h"
#include "lab/command_line.h"
#include "lab/epoch_source.h"
#include "lab/geodesy.h"
#include "lab/lab_report.h"
#include "lab/lab_summary.h"
#include "lab/least_squares.h"
#include "lab/navigation_input.h"
#include "lab/positioning_model.h"
#include "lab/svg_plot.h"
#include "lab/teaching_model.h"
#include "positioning/epoch_adjustment.h"
#include "prep/nav_converter.h"
#include "prep/obs_converter.h"
#include "rinex/navigation_reader.h"
#include "rinex/observation_reader.h"
#include "rinex_std/line_reader.h"
#include "tests/support/files.h"

namespace {

using support::fileExists;
using support::FilePointer;
using support::realDataPath;

// Pi / 180: the cases below are written in degrees, while Geodetic holds radians.
constexpr double kDegree = 0.017453292519943295;  // rad

std::string sourcePath(const std::string& relative) {
  return std::string(TAVORIN_SOURCE_DIR) + "/" + relative;
}

// The interactive program's road: tavorin-prep's conversions, the program's readers and
// its processing run, the transcript thrown away, the save question answered no.
std::unique_ptr<DataStore> runProgram(const std::string& obsPath, const std::string& navPath) {
  auto store = std::make_unique<DataStore>();
  FilePointer obsIn(std::fopen(obsPath.c_str(), "rb"), &std::fclose);
  FilePointer navIn(std::fopen(navPath.c_str(), "rb"), &std::fclose);
  FilePointer obsOut(std::tmpfile(), &std::fclose);
  FilePointer navOut(std::tmpfile(), &std::fclose);
  FilePointer sink(std::tmpfile(), &std::fclose);
  LineReader obsReader = makeLineReader(obsIn.get());
  LineReader navReader = makeLineReader(navIn.get());
  ObservationOptions options;
  ObservationReport obsReport;
  NavigationReport navReport;
  ConversionError error;
  EXPECT_TRUE(convertObservations(obsReader, obsOut.get(), options, obsReport, error));
  EXPECT_TRUE(convertNavigation(navReader, navOut.get(), "nav", navReport, error));
  // Both conversions leave their file positioned at its end; without the rewinds the readers would
  // find nothing to read.
  std::rewind(obsOut.get());
  std::rewind(navOut.get());
  readObservations(obsOut.get(), kMaxEpochs, *store, sink.get());
  readEphemerides(navOut.get(), *store);
  FilePointer answers(std::tmpfile(), &std::fclose);
  // The answer has to be in the file, and the file rewound, before processEpochs asks its
  // question.
  std::fputs("0\n", answers.get());
  std::rewind(answers.get());
  console::bindInput(answers.get());
  processEpochs(*store, sink.get());
  // Unbound before answers goes out of scope and closes its file, so the console keeps no pointer
  // to a closed stream.
  console::bindInput(nullptr);
  return store;
}

// What the lab's road gives for a whole file: outcomes[j] is the solution of epochs[j], and both
// grow together.
struct LabRun {
  std::vector<MeasurementEpoch> epochs;
  std::vector<EpochResult> outcomes;
  ApproxPosition approx;
};

// Reads and solves one epoch at a time through slot 0 of the store, so the number of epochs is not
// bound by kMaxEpochs as it is in runProgram.
LabRun runLabPipeline(const std::string& obsPath, const std::string& navPath,
                      const ObservationOptions& options = ObservationOptions{}) {
  LabRun run;
  auto store = std::make_unique<DataStore>();
  ConversionError error;
  FilePointer navFile(std::fopen(navPath.c_str(), "rb"), &std::fclose);
  FilePointer obsFile(std::fopen(obsPath.c_str(), "rb"), &std::fclose);
  LineReader navReader = makeLineReader(navFile.get());
  LineReader obsReader = makeLineReader(obsFile.get());
  LabNavigation navigation;
  // The records have to reach the store as well, because the store is all that solveDidacticEpoch
  // is given below.
  EXPECT_TRUE(loadNavigationFile(navReader, navigation, store.get(), error)) << error.message;
  EpochSource source;
  ObservationOptions all = options;
  // Zero lifts the limit on epochs, whatever the caller's options say; the work is done on a copy
  // because those are const.
  all.maxEpochs = 0;
  EXPECT_TRUE(openEpochSource(obsReader, all, kMaxSatellites, source, error)) << error.message;
  // The header's position is known once the source is open, and has to be in the store before the
  // first solution.
  store->approx = ApproxPosition{source.approx[0], source.approx[1], source.approx[2]};
  run.approx = store->approx;
  MeasurementEpoch epoch;
  while (readEpoch(source, epoch, error)) {
    // Each epoch overwrites the one before it, which is why the measurement and its result are
    // copied into the run at once.
    toTeachingEpoch(epoch, store->epochs[0]);
    store->epochCount = 1;
    run.epochs.push_back(epoch);
    run.outcomes.push_back(solveDidacticEpoch(*store, 0));
  }
  // readEpoch returns false both at the end of the file and on an error; an empty message tells
  // the first from the second.
  EXPECT_EQ(error.message, "");
  return run;
}

// Same bits, NaN included.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// One observation file with its navigation file. The label becomes part of the test's name, so it
// must be unique and hold letters, digits and underscores alone.
struct DataPair {
  const char* label;
  std::string observations;
  std::string navigation;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in DataPair's namespace;
// otherwise a failure would show the struct's raw bytes.
void PrintTo(const DataPair& pair, std::ostream* out) { *out << pair.label; }

class AgainstTheProgram : public testing::TestWithParam<DataPair> {};

TEST_P(AgainstTheProgram, FirstThirtyEpochsEqualTheResultsBitForBit) {
  const DataPair& pair = GetParam();
  // Absent files skip the pair before either run tries to open them.
  if (!fileExists(pair.observations) || !fileExists(pair.navigation)) {
    GTEST_SKIP() << "arquivos ausentes";
  }
  const auto program = runProgram(pair.observations, pair.navigation);
  const LabRun lab = runLabPipeline(pair.observations, pair.navigation);
  // The program stops at kMaxEpochs while the lab reads on, hence equality here and at least as
  // many below. Both are fatal because the loop indexes both sets of results.
  ASSERT_EQ(program->epochCount, kMaxEpochs);
  ASSERT_GE(lab.outcomes.size(), static_cast<std::size_t>(kMaxEpochs));
  for (int j = 0; j < kMaxEpochs; ++j) {
    SCOPED_TRACE("epoca " + std::to_string(j + 1));
    const EpochSolution& s = program->solutions[j];
    const EpochResult& o = lab.outcomes[j];
    EXPECT_EQ(o.status, EpochStatus::ok);
    // Compared as bits and not with a tolerance: a changed order of operations that moves the last
    // digit fails here, and so does 0.0 against -0.0.
    EXPECT_TRUE(sameBits(o.x, s.x)) << o.x << " " << s.x;
    EXPECT_TRUE(sameBits(o.y, s.y)) << o.y << " " << s.y;
    EXPECT_TRUE(sameBits(o.z, s.z)) << o.z << " " << s.z;
    // The program's clock corresponds to solutionClock; receiverClockOffset is a separate field,
    // held against the true clock in the next test.
    EXPECT_TRUE(sameBits(o.solutionClock, s.receiverClock));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, AgainstTheProgram,
                         testing::Values(DataPair{"exemplo", sourcePath("examples/exem1370.23o"),
                                                  sourcePath("examples/exem1370.23n")},
                                         DataPair{"geonet_0759", realDataPath("07590920.05o"),
                                                  realDataPath("07590920.05n")}),
                         [](const testing::TestParamInfo<DataPair>& info) {
                           return std::string(info.param.label);
                         });

// The example's truth: the receiver clock runs 0.35 ms ahead, drifting 5 ns/s; the
// model's errors (no Earth rotation in travel, no troposphere, relativity or TGD) leave
// every epoch 40 to 43 m from the true position (see the README's model section).
TEST(LabPipeline, ExampleEpochsCarryTheirQualityAndTheTrueClock) {
  const LabRun lab =
      runLabPipeline(sourcePath("examples/exem1370.23o"), sourcePath("examples/exem1370.23n"));
  ASSERT_EQ(lab.outcomes.size(), 30u);
  for (std::size_t j = 0; j < lab.outcomes.size(); ++j) {
    SCOPED_TRACE("epoca " + std::to_string(j + 1));
    const EpochResult& o = lab.outcomes[j];
    EXPECT_EQ(o.satellitesObserved, 9);
    EXPECT_EQ(o.satellitesUsed, 9);
    // 0.35 ms + 5 ns/s x 30 s per epoch, within the 58 ns the model's errors allow.
    const double clock = 0.35e-3 + 5e-9 * 30.0 * static_cast<double>(j);
    // At j = 0 the clock is 0.35 ms, and at j = 29 it is 0.35 ms + 5 ns/s x 870 s = 0.35435 ms.
    // One epoch adds 150 ns, more than the 60 ns allowed, so a result given to the neighbouring
    // epoch would fail.
    EXPECT_NEAR(o.receiverClockOffset, clock, 60e-9);
    // Nine satellites over a sky-wide spread: PDOP between 1 and 3; the model's unmodelled
    // terms differ per satellite by metres, so the residuals are metres, not millimetres.
    EXPECT_GT(o.pdop, 1.0);
    EXPECT_LT(o.pdop, 3.0);
    EXPECT_GT(o.residualRms, 0.1);
    EXPECT_LT(o.residualRms, 10.0);
    // Nine rows, four unknowns: sigma = rms * sqrt(9 / 5).
    EXPECT_NEAR(o.sigma, o.residualRms * std::sqrt(9.0 / 5.0), 1e-9);
    EXPECT_GE(o.iterations, 2);
    // Strictly below the cap, so the epoch was not simply cut off at the last iteration permitted.
    EXPECT_LT(o.iterations, kMaxIterations);
  }
}

TEST(EngineWithoutTranscript, PrintsNothingAndSolvesAsWithOne) {
  const auto program =
      runProgram(sourcePath("examples/exem1370.23o"), sourcePath("examples/exem1370.23n"));
  // adjustEpoch writes its solution into the store, so each of the two runs gets its own copy of
  // the same starting state.
  auto store = std::make_unique<DataStore>(*program);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // Only this call runs under the capture, and both captured texts are fetched before anything
  // else can print.
  const int iterations = adjustEpoch(*store, 3, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  FilePointer sink(std::tmpfile(), &std::fclose);
  auto withTranscript = std::make_unique<DataStore>(*program);
  EXPECT_EQ(adjustEpoch(*withTranscript, 3, sink.get()), iterations);
  // Shows that the second run did write a transcript; otherwise the comparison would be between
  // two silent runs. The file position after writing is the number of bytes written.
  EXPECT_GT(std::ftell(sink.get()), 1000L);
  EXPECT_TRUE(sameBits(store->solutions[3].x, withTranscript->solutions[3].x));
  EXPECT_TRUE(
      sameBits(store->solutions[3].receiverClock, withTranscript->solutions[3].receiverClock));
}

// Epochs the model cannot solve get a status and no position.
TEST(DidacticModel, FewSatellitesOrNoRecordGiveAStatusNotAPosition) {
  // The program runs once, and each case alters a copy of its store, so no change carries over to
  // the next case.
  const auto program =
      runProgram(sourcePath("examples/exem1370.23o"), sourcePath("examples/exem1370.23n"));
  struct Case {
    const char* label;
    int satellites;
    int dayShift;  // days added to the epoch's date: no record within 2 h
    EpochStatus status;
    bool oneSatelliteRepeated = false;  // every slot the first one: four equal rows
  };
  const Case cases[] = {
      {"tres satelites", 3, 0, EpochStatus::underdetermined},
      {"nenhum satelite", 0, 0, EpochStatus::underdetermined},
      {"efemerides de outro dia", 9, 1, EpochStatus::noEphemeris},
      {"quatro satelites", 4, 0, EpochStatus::ok},
      {"um satelite em quatro linhas", 4, 0, EpochStatus::invalid, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto store = std::make_unique<DataStore>(*program);
    // Lowering the count is enough: the slots beyond it keep their data but are no longer part of
    // the epoch. Nine is the example's full set, so the case with another day's records fails for
    // its date alone.
    store->epochs[0].satelliteCount = c.satellites;
    store->epochs[0].day += c.dayShift;
    // The flag sits in the loop's condition, so the other cases skip it. Satellite and range are
    // both repeated, which makes the four rows equal: there are enough rows for four unknowns, yet
    // the system is singular, so the status is invalid and not underdetermined.
    for (int i = 1; c.oneSatelliteRepeated && i < c.satellites; ++i) {
      store->epochs[0].prn[i] = store->epochs[0].prn[0];
      store->epochs[0].pseudorange[i] = store->epochs[0].pseudorange[0];
    }
    const EpochResult o = solveDidacticEpoch(*store, 0);
    EXPECT_EQ(o.status, c.status);
    // Both sides are truth values: the position must be finite exactly when the status is ok, so a
    // failed epoch cannot pass on a half-finished result.
    EXPECT_EQ(std::isfinite(o.x), c.status == EpochStatus::ok);
    EXPECT_EQ(std::isfinite(o.receiverClockOffset), c.status == EpochStatus::ok);
    EXPECT_EQ(std::isfinite(o.pdop), c.status == EpochStatus::ok);
    if (c.status == EpochStatus::ok) {
      EXPECT_TRUE(std::isnan(o.sigma));  // four rows: no redundancy
      // Four rows and four unknowns fit exactly, so what remains is rounding and the last
      // iteration's small step.
      EXPECT_NEAR(o.residualRms, 0.0, 1e-3);
    }
  }
}

// Six satellites along +-x, +-y, +-z: A'A = diag(2, 2, 2, 6), so PDOP = sqrt(3 / 2).
TEST(AdjustmentQualityTest, FiguresOfAKnownGeometry) {
  GeometryRows rows;
  // Opposite directions cancel in the products between columns, which leaves the normal matrix
  // diagonal. Each axis is met twice with a square of 1, and the clock's column of ones sums to 6.
  const double axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const auto& a : axes) addGeometryRow(rows, a[0], a[1], a[2], 0.0);
  // With no correction the residuals are the misclosures themselves, apart from sign.
  const double none[4] = {0.0, 0.0, 0.0, 0.0};
  AdjustmentQuality q = assessAdjustment(rows, none);
  EXPECT_NEAR(q.pdop, std::sqrt(1.5), 1e-12);
  EXPECT_EQ(q.residualRms, 0.0);
  EXPECT_EQ(q.sigma, 0.0);
  // One misclosure of 1 m left unexplained: v'v = 1, n = 6.
  rows.l[2] = 1.0;
  q = assessAdjustment(rows, none);
  EXPECT_NEAR(q.residualRms, 1.0 / std::sqrt(6.0), 1e-12);
  // Six rows less four unknowns leave two degrees of freedom: sigma = sqrt(1 / 2) = 0.707 m,
  // against an rms of sqrt(1 / 6) = 0.408 m.
  EXPECT_NEAR(q.sigma, 1.0 / std::sqrt(2.0), 1e-12);
  // A correction that explains l exactly: x = 2 m, clock 3 m, l = a.x + clock.
  GeometryRows exact;
  // The +x row gets 2 + 3 = 5 m, the -x row -2 + 3 = 1 m and the other four 3 m, so the correction
  // below leaves nothing over.
  for (const auto& a : axes) addGeometryRow(exact, a[0], a[1], a[2], a[0] * 2.0 + 3.0);
  const double correction[4] = {2.0, 0.0, 0.0, 3.0};
  EXPECT_NEAR(assessAdjustment(exact, correction).residualRms, 0.0, 1e-12);
  // All satellites in one direction: singular, no PDOP.
  GeometryRows flat;
  // Five rows, so it is not redundancy that is lacking: the x and clock columns are equal and the
  // y and z columns are zero, and the normal matrix has no inverse.
  for (int k = 0; k < 5; ++k) addGeometryRow(flat, 1.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(std::isnan(assessAdjustment(flat, none).pdop));
}

// Geodetic to ECEF by the closed form, N = a / sqrt(1 - e2 sin^2 lat), and back.
TEST(Geodesy, EcefToGeodeticInvertsTheClosedForm) {
  const double a = 6378137.0;
  const double e2 = 0.00669437999014;  // WGS-84 first eccentricity squared
  struct Case {
    double latitude, longitude, height;  // degrees, degrees, m
  };
  // Beside two ordinary places, the cases take the origin of both angles, a point near the pole,
  // one near the 180 degree meridian and a height below the ellipsoid.
  const Case cases[] = {{35.160869, 139.614160, 95.6},
                        {-22.0, -47.9, 850.0},
                        {0.0, 0.0, 0.0},
                        {89.9, 10.0, 3000.0},
                        {-60.0, 179.9, -50.0}};
  for (const Case& c : cases) {
    const double lat = c.latitude * kDegree;
    const double lon = c.longitude * kDegree;
    // At latitude 0 the sine vanishes and n is a itself, so the third case gives x = 6378137 m
    // with y and z zero.
    const double n = a / std::sqrt(1.0 - e2 * std::sin(lat) * std::sin(lat));
    const double x = (n + c.height) * std::cos(lat) * std::cos(lon);
    const double y = (n + c.height) * std::cos(lat) * std::sin(lon);
    const double z = (n * (1.0 - e2) + c.height) * std::sin(lat);
    const Geodetic g = ecefToGeodetic(x, y, z);
    // 1e-10 rad is about 0.6 mm on the ground. Longitude depends on x and y alone, without the
    // ellipsoid, and is held to a tighter bound.
    EXPECT_NEAR(g.latitude, lat, 1e-10) << c.latitude;
    EXPECT_NEAR(g.longitude, lon, 1e-12) << c.longitude;
    EXPECT_NEAR(g.height, c.height, 1e-4) << c.latitude;
  }
  // The south pole, at the polar semi-axis. With x and y zero the longitude is undefined, so it is
  // not checked, and a height found by dividing by cos(latitude) would fail here.
  const Geodetic pole = ecefToGeodetic(0.0, 0.0, -6356752.314245);
  EXPECT_NEAR(pole.latitude, -90.0 * kDegree, 1e-12);
  EXPECT_NEAR(pole.height, 0.0, 1e-3);
}

TEST(Geodesy, EastNorthUpOfKnownDirections) {
  // At latitude 0, longitude 90 deg: east is -X, north is +Z, up is +Y.
  const Geodetic at{0.0, 90.0 * kDegree, 0.0};
  // The three numbers are a difference vector to be rotated into the local frame, not a position
  // on the Earth.
  const EastNorthUp east = ecefToEastNorthUp(-1.0, 0.0, 0.0, at);
  const EastNorthUp north = ecefToEastNorthUp(0.0, 0.0, 1.0, at);
  const EastNorthUp up = ecefToEastNorthUp(0.0, 1.0, 0.0, at);
  EXPECT_NEAR(east.east, 1.0, 1e-15);
  EXPECT_NEAR(north.north, 1.0, 1e-15);
  EXPECT_NEAR(up.up, 1.0, 1e-15);
  EXPECT_NEAR(east.up, 0.0, 1e-15);
  // At latitude 45 deg, longitude 0: (1, 0, 1)/sqrt 2 is straight up.
  const Geodetic mid{45.0 * kDegree, 0.0, 0.0};
  const EastNorthUp tilted = ecefToEastNorthUp(1.0, 0.0, 1.0, mid);
  // The vector is not normalised: (1, 0, 1) keeps its length, sqrt(2), and all of it goes into up.
  EXPECT_NEAR(tilted.up, std::sqrt(2.0), 1e-15);
  EXPECT_NEAR(tilted.north, 0.0, 1e-15);
}

// A log of ok points whose east values are the given ones (north and up zero).
void logEast(EpochLog& log, const std::vector<double>& values) {
  double t = 0.0;
  // The points are one second apart from zero and marked ok, since a point without a position
  // would stay out of the statistics.
  for (double v : values) log.append(EpochPoint{t++, v, 0.0, 0.0, 8, EpochStatus::ok});
}

TEST(Statistics, SignedCentresAbsoluteExtremes) {
  struct Case {
    std::vector<double> values;
    double mean, median, p95, max, rms;
  };
  std::vector<double> oneToTwenty;
  for (int k = 1; k <= 20; ++k) oneToTwenty.push_back(k);
  // Mean and median keep the sign, while p95 and max are taken from absolute values. In the first
  // case the signed order is -4, -2, 1, 3, so the median is (-2 + 1) / 2 = -0.5, yet p95 is 4.
  const Case cases[] = {
      // |v| sorted 1 2 3 4; rank ceil(0.95 * 4) = 4.
      {{1.0, -2.0, 3.0, -4.0}, -0.5, -0.5, 4.0, 4.0, std::sqrt(30.0 / 4.0)},
      // rank ceil(19) = 19; rms sqrt(2870 / 20).
      {oneToTwenty, 10.5, 10.5, 19.0, 20.0, std::sqrt(2870.0 / 20.0)},
      {{-7.0}, -7.0, -7.0, 7.0, 7.0, 7.0},
      {{3.0, 1.0, 2.0}, 2.0, 2.0, 3.0, 3.0, std::sqrt(14.0 / 3.0)},
      {{5.0, 5.0, 5.0, 5.0}, 5.0, 5.0, 5.0, 5.0, 5.0},
  };
  for (const Case& c : cases) {
    EpochLog log;
    logEast(log, c.values);
    const ComponentStatistics s = computeComponentStatistics(log, eastOf);
    EXPECT_DOUBLE_EQ(s.mean, c.mean);
    EXPECT_DOUBLE_EQ(s.median, c.median);
    EXPECT_DOUBLE_EQ(s.p95, c.p95);
    EXPECT_DOUBLE_EQ(s.max, c.max);
    EXPECT_DOUBLE_EQ(s.rms, c.rms);
  }
  EpochLog empty;
  // An empty log must return with a count of zero rather than index a rank that does not exist.
  EXPECT_EQ(computeComponentStatistics(empty, eastOf).count, 0);
}

// Exact ranks on a log too large to sort in one gathering: 200 001 values, most of them
// packed in one narrow cluster, so the histogram has to narrow several times. The values
// are a shuffled i / 1e6 for i = 0..200000 plus 0.5 offsets of a tenth of them, worked out
// here by sorting.
TEST(Statistics, ExactRanksOfALargeClusteredLog) {
  std::vector<double> values;
  // Every tenth value is 1000 + i, up to 201000; the other 180000 lie below 0.2. Equal bins over
  // the full range would put nine tenths of the log in the first one.
  for (int i = 0; i <= 200000; ++i) values.push_back(i % 10 == 0 ? 1000.0 + i : i * 1e-6);
  std::vector<double> sorted = values;
  std::sort(sorted.begin(), sorted.end());
  // A fixed stride in place of a random generator: the order is well mixed but the same on each
  // run, and swaps leave the set of values unchanged.
  for (std::size_t k = 0; k < values.size(); ++k) {
    std::swap(values[k], values[(k * 7919) % values.size()]);
  }
  EpochLog log;
  logEast(log, values);
  const ComponentStatistics s = computeComponentStatistics(log, eastOf);
  EXPECT_EQ(s.count, 200001);
  // With 200001 values the middle one has 100000 on each side, and it falls inside the cluster.
  EXPECT_EQ(s.median, sorted[100000]);
  const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * 200001.0));
  // The rank is ceil(190000.95) = 190001, counted from one, hence the index 190000. That is past
  // the cluster's 180000 values, among the spread ones: 101000. No value is negative, so sorting
  // by absolute value gives the same order.
  EXPECT_EQ(s.p95, sorted[rank - 1]);
  EXPECT_EQ(s.max, sorted.back());
}

TEST(Statistics, SummaryCountsStatusesAndKeepsOnlyOkEpochs) {
  EpochLog log;
  log.append({0.0, 3.0, 4.0, 12.0, 8, EpochStatus::ok});
  log.append({1.0, NAN, NAN, NAN, 2, EpochStatus::underdetermined});
  log.append({2.0, -3.0, -4.0, -12.0, 8, EpochStatus::ok});
  // A finite position that must still be left out: with it the horizontal mean would be about 50
  // instead of 5.
  log.append({3.0, 100.0, 100.0, 100.0, 8, EpochStatus::notConverged});
  PositionSums sums;
  // The sums are kept apart from the log, so the caller adds the positions; here there are two,
  // one for each ok epoch.
  addPosition(sums, 4e6 + 1.0, 0.0, 0.0);
  addPosition(sums, 4e6 + 2.0, 0.0, 0.0);
  const LabSummary s = summarise(log, sums);
  EXPECT_EQ(s.epochs, 4);
  EXPECT_EQ(s.byStatus[static_cast<int>(EpochStatus::ok)], 2);
  EXPECT_EQ(s.byStatus[static_cast<int>(EpochStatus::underdetermined)], 1);
  EXPECT_EQ(s.byStatus[static_cast<int>(EpochStatus::notConverged)], 1);
  EXPECT_DOUBLE_EQ(s.horizontal.mean, 5.0);  // 3-4-5
  EXPECT_DOUBLE_EQ(s.spatial.max, 13.0);     // 5-12-13
  // The two ok points are opposite, so east averages to zero while the horizontal mean stays 5: it
  // is the mean of the distances, not the distance of the mean.
  EXPECT_DOUBLE_EQ(s.east.mean, 0.0);
  EXPECT_DOUBLE_EQ(s.meanX, 4e6 + 1.5);
}

TEST(LabCommandLine, BothOptionFormsAndEveryValue) {
  LabOptions options;
  std::string message;
  // File names may stand among the options: the first is the observation file and the rest are
  // navigation files. The reference's first coordinate begins with a hyphen and must still be read
  // as a value.
  ASSERT_TRUE(parseLabCommandLine(
      {"--codigo=P2", "obs.05o", "--intervalo", "300", "--referencia", "-3976219.258",
       "3382371.4347", "3652511.3468", "nav.05n", "--resumo", "--csv=a.csv", "--grafico", "a.svg",
       "--kml=a.kml", "--modelo=didatico", "--inicio=2005-04-02T00:10:00", "--epocas", "7"},
      options, message))
      << message;
  EXPECT_EQ(options.observationPath, "obs.05o");
  EXPECT_EQ(options.navigationPaths, std::vector<std::string>{"nav.05n"});
  LabOptions week;
  // Since --resumo takes no value, the n2 after it has to be read as a file name.
  ASSERT_TRUE(parseLabCommandLine({"obs", "n1", "--resumo", "n2", "n3"}, week, message)) << message;
  EXPECT_EQ(week.observationPath, "obs");
  EXPECT_EQ(week.navigationPaths, (std::vector<std::string>{"n1", "n2", "n3"}));
  EXPECT_EQ(options.observation.code, "P2");
  EXPECT_EQ(options.observation.interval, 300.0);
  EXPECT_EQ(options.observation.maxEpochs, 7);
  EXPECT_TRUE(options.observation.hasStart);
  EXPECT_TRUE(options.hasReference);
  EXPECT_EQ(options.reference[0], -3976219.258);
  EXPECT_EQ(options.reference[2], 3652511.3468);
  EXPECT_TRUE(options.summaryOnly);
  EXPECT_EQ(options.csvPath, "a.csv");
  EXPECT_EQ(options.svgPath, "a.svg");
  EXPECT_EQ(options.kmlPath, "a.kml");

  LabOptions defaults;
  ASSERT_TRUE(parseLabCommandLine({"o", "n"}, defaults, message));
  EXPECT_EQ(defaults.observation.maxEpochs, 0);  // every epoch
  EXPECT_EQ(defaults.observation.code, "C1");
  EXPECT_FALSE(defaults.hasReference);
  EXPECT_EQ(defaults.model, "didatico");
}

TEST(LabCommandLine, RefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string> arguments;
    const char* messagePart;
  };
  // Each case pairs a command line with a piece of the message it must give. 'nan' is refused on
  // purpose, since the C library's number parsing accepts it; 2005-02-30 has the right form but is
  // not a date.
  const Case cases[] = {
      {{"o"}, "esperados 2 arquivos"},
      {{}, "esperados 2 arquivos"},
      {{"o", "n", "--bogus"}, "desconhecida"},
      {{"o", "n", "--csv"}, "falta o valor"},
      {{"o", "n", "--referencia", "1", "2"}, "falta o valor"},
      {{"o", "n", "--referencia=1"}, "3 valores"},
      {{"o", "n", "--referencia", "1", "x", "3"}, "coordenada 'x'"},
      {{"o", "n", "--referencia", "1", "nan", "3"}, "coordenada 'nan'"},
      {{"o", "n", "--resumo=1"}, "nao leva valor"},
      {{"o", "n", "--modelo", "perfeito"}, "modelo 'perfeito' desconhecido"},
      {{"o", "n", "--codigo", "L1"}, "codigo 'L1'"},
      {{"o", "n", "--intervalo=0"}, "intervalo"},
      {{"o", "n", "--epocas=0"}, "numero de epocas"},
      {{"o", "n", "--inicio", "2005-02-30T00:00:00"}, "data"},
      {{"o", "n", "--inicio=2005-04-02T01:00:00", "--fim=2005-04-02T00:00:00"}, "--fim antes"},
      {{"o", "n", "--csv="}, "vazio"},
      // A second value would silently win over the first.
      {{"o", "n", "--csv", "a.csv", "--csv", "b.csv"}, "opcao --csv dada duas vezes"},
      {{"o", "n", "--modelo=completo", "--modelo", "didatico"}, "opcao --modelo dada duas vezes"},
      {{"o", "n", "--raim", "--modelo", "completo", "--raim"}, "opcao --raim dada duas vezes"},
  };
  for (const Case& c : cases) {
    LabOptions options;
    std::string message;
    EXPECT_FALSE(parseLabCommandLine(c.arguments, options, message)) << c.messagePart;
    EXPECT_NE(message.find(c.messagePart), std::string::npos) << message;
  }
  LabOptions options;
  std::string message;
  // A request for help succeeds even after an unknown option, so the parser cannot stop at the
  // first error it meets.
  EXPECT_TRUE(parseLabCommandLine({"--bogus", "-h"}, options, message));
  EXPECT_TRUE(options.help);
}

// The table's line against printf's own formats for the same values (what it wrote before it
// went through the formatter): seconds that round up to the next ten, NaN fields, statuses.
TEST(EpochTableTest, LineIsPrintfsBytes) {
  struct Case {
    const char* label;
    int week;
    double secondsOfWeek, second;
    int used;
    double pdop, rms, sigma, east;
    int iterations;
    EpochStatus status;
  };
  const double nan = std::nan("");
  // Rounding is left to the seconds field alone: 9.9996 prints as 10.000 and 59.9996 as 60.000,
  // with no carry into the minute. A small negative such as -0.0004 keeps its sign as -0.000, and
  // 1e12 overflows its column without being cut.
  const Case cases[] = {
      {"plain", 1316, 518430.004, 30.004, 8, 1.82, 4.554, 6.441, 29.267, 4, EpochStatus::ok},
      {"seconds round to ten", 1316, 9.9996, 9.9996, 9, 1.0, 0.0, nan, -0.0004, 3, EpochStatus::ok},
      {"seconds round to sixty", 2, 59.9996, 59.9996, 12, 99.999, 1e5, 12.0, -12345.6785, 10,
       EpochStatus::notConverged},
      {"no position", 0, 0.0, 0.0, 3, nan, nan, nan, nan, 0, EpochStatus::underdetermined},
      {"wide values", 99999, 604799.9999, 0.5, 255, 1234567.0, -0.0, 1e9, 1e12, 99,
       EpochStatus::invalid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    MeasurementEpoch epoch;
    epoch.time = {c.week, c.secondsOfWeek};
    // The calendar is set apart from the week and seconds and need not agree with them, because
    // the line prints both as given.
    epoch.calendar.year = 2005;
    epoch.calendar.month = 4;
    epoch.calendar.day = 2;
    epoch.calendar.hour = 7;
    epoch.calendar.minute = 5;
    epoch.calendar.second = c.second;
    EpochResult r;
    r.status = c.status;
    r.satellitesUsed = c.used;
    r.pdop = c.pdop;
    r.residualRms = c.rms;
    r.sigma = c.sigma;
    r.iterations = c.iterations;
    // Three different values from one number, so that columns written in the wrong order would
    // show.
    const EastNorthUp enu{c.east, -c.east, c.east / 3.0};
    FilePointer out(std::tmpfile(), &std::fclose);
    writeEpochLine(out.get(), epoch, r, enu);
    const std::string got = support::contentsOf(out.get());
    char expected[512];
    int n = std::snprintf(
        expected, sizeof expected, "%6ld %11.3f %04d-%02d-%02d %02d:%02d:%06.3f %3d ",
        static_cast<long>(c.week), c.secondsOfWeek, 2005, 4, 2, 7, 5, c.second, c.used);
    const bool positioned = hasPosition(c.status);
    // The width counts the space that leads the format: " %7.3f" fills 8 columns, so a dash padded
    // to 8 ends where the number would.
    const struct {
      const char* format;
      int width;
      double value;
    } fields[] = {{"%6.2f", 6, c.pdop},    {" %7.3f", 8, c.rms},     {" %8.3f", 9, c.sigma},
                  {" %8.3f", 9, enu.east}, {" %8.3f", 9, enu.north}, {" %8.3f", 9, enu.up}};
    for (const auto& f : fields) {
      // Without a position all six fields become dashes, even where a value is finite. With one, a
      // single NaN, such as sigma in the second case, gives a dash in its own column only.
      const double v = positioned ? f.value : nan;
      n += std::isfinite(v) ? std::snprintf(expected + n, sizeof expected - n, f.format, v)
                            : std::snprintf(expected + n, sizeof expected - n, "%*s", f.width, "-");
    }
    std::snprintf(expected + n, sizeof expected - n, " %2d %s\n", c.iterations,
                  statusName(c.status));
    EXPECT_EQ(got, expected);
  }
}

}  // namespace

TEST(KmlTimeTest, GpsLessUtcByTheLeapSeconds) {
  // GPS time less UTC from the published leap seconds: 0 at the origin, 13 s through
  // 1999-2005, 14 from 2006, 18 from 2017 (GPS seconds from 1980-01-06).
  struct Case {
    // Only a label for the trace; the function is given gpsSeconds alone.
    const char* when;
    double gpsSeconds;
    int leaps;
  };
  // The cases stand on both sides of a step. 542 days x 86400 = 46828800 s is where the first leap
  // second begins, and one second earlier the answer is still 0. Later steps move by the seconds
  // already counted: in 2006 the step falls at midnight GPS plus 13 s, and 1167264016 is one
  // second before the step to 18.
  const Case cases[] = {{"1980-01-06", 0.0, 0},
                        {"1981-06-30 23:59:59 UTC", 46828799.0, 0},
                        {"1981-07-01", 46828800.0, 1},
                        {"2005-04-02", 1316 * 604800.0 + 518400.0, 13},
                        {"2006-01-01 00:00:13 GPS", 820108813.0, 14},
                        {"2016-12-31", 1167264016.0, 17},
                        {"2025-04-25", 2363 * 604800.0 + 457698.996, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    EXPECT_EQ(computeGpsMinusUtc(c.gpsSeconds), c.leaps);
  }
}
