// The corrected model on a real multi-GNSS day: ESBC (Esbjerg) on 25 June 2020 with the
// station's own broadcast file, each system alone and all together, against the position of
// the observation file's header, with a 10 degree mask and down to the horizon; and the
// solution test on one of its epochs with a range made 30 m wrong (skipped without the peer
// data, or while the epoch source gives GPS alone).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "lab/corrected_run.h"
#include "lab/epoch_source.h"
#include "lab/navigation_input.h"
#include "rinex_std/line_reader.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePointer openPeer(const std::string& name) {
  return FilePointer(std::fopen((std::string(TAVORIN_PEER_DATA_DIR "/") + name).c_str(), "rb"),
                     &std::fclose);
}

const char* const kObservation = "ESBC00DNK_R_20201770000_01D_30S_MO.crx.gz";
const char* const kNavigation = "ESBC00DNK_R_20201770000_01D_MN.rnx.gz";

struct DayFigures {
  long epochs = 0;
  long solved = 0;
  double median = NAN;  // m, 3-D distance from the header position
  double p95 = NAN;
  int unknowns = 0;           // the most in an epoch
  bool otherSystems = false;  // the epoch source gave satellites of systems other than GPS
};

DayFigures runDay(const LabNavigation& navigation, unsigned systems, double mask) {
  DayFigures figures;
  FilePointer file = openPeer(kObservation);
  LineReader reader = makeLineReader(file.get());
  ObservationOptions options;
  options.systems = systems;
  options.maxEpochs = 0;
  options.maxSatellites = 200;
  options.interval = 120.0;
  EpochSource source;
  ConversionError error;
  EXPECT_TRUE(openEpochSource(reader, options, 0, source, error)) << error.message;
  CorrectedSettings settings;
  settings.systems = systems;
  settings.elevationMask = mask;
  CorrectedRun run;
  const EcefPosition header{source.approx[0], source.approx[1], source.approx[2]};
  setUpCorrectedRun(navigation.store, header, navigation.ionosphere, settings, run,
                    navigation.beidouIonosphere);
  MeasurementEpoch epoch;
  std::vector<double> distances;
  while (readEpoch(source, epoch, error)) {
    ++figures.epochs;
    for (const SatelliteMeasurement& m : epoch.satellites) {
      if (m.satellite.system != GnssSystem::gps) figures.otherSystems = true;
    }
    const EpochResult result = solveCorrectedRunEpoch(run, epoch, nullptr);
    if (result.status != EpochStatus::ok) continue;
    ++figures.solved;
    figures.unknowns = std::max(figures.unknowns, run.lastOutcome.unknowns);
    distances.push_back(std::sqrt((result.x - header.x) * (result.x - header.x) +
                                  (result.y - header.y) * (result.y - header.y) +
                                  (result.z - header.z) * (result.z - header.z)));
  }
  EXPECT_TRUE(error.message.empty()) << error.message;
  std::sort(distances.begin(), distances.end());
  if (!distances.empty()) {
    figures.median = distances[distances.size() / 2];
    figures.p95 = distances[std::min(distances.size() - 1, distances.size() * 95 / 100)];
  }
  return figures;
}

bool loadDay(LabNavigation& navigation) {
  FilePointer navigationFile = openPeer(kNavigation);
  if (!navigationFile) return false;
  LineReader reader = makeLineReader(navigationFile.get());
  ConversionError error;
  EXPECT_TRUE(loadNavigationFile(reader, navigation, nullptr, error, nullptr, true))
      << error.message;
  std::FILE* warnings = std::tmpfile();
  dropImpossibleRecords(navigation, warnings);
  std::fclose(warnings);
  return true;
}

const unsigned kFourSystems = systemBit(GnssSystem::gps) | systemBit(GnssSystem::glonass) |
                              systemBit(GnssSystem::galileo) | systemBit(GnssSystem::beidou);

TEST(EverySystemDay, EachSystemAloneAndAllTogetherNearTheHeaderPosition) {
  FilePointer observation = openPeer(kObservation);
  LabNavigation navigation;
  if (!observation || !loadDay(navigation)) GTEST_SKIP() << "the ESBC day is absent";

  const DayFigures galileo = runDay(navigation, systemBit(GnssSystem::galileo), 10.0);
  if (!galileo.otherSystems) GTEST_SKIP() << "the epoch source gives GPS satellites alone";

  // Bounds a little above what each system's broadcast orbits and clocks, the Klobuchar
  // model and the code noise leave at this station (GLONASS's orbits and clocks the worst).
  // Down to the horizon the day has satellites below 3 degrees in most epochs, whose ranges
  // the troposphere model leaves metres to hundreds of metres long: their variance says so
  // and their weight follows, so that nearly every epoch passes the test and as well placed
  // as with the mask (1105 of the 2880 epochs were rejected when the variance left that
  // error out, and the weights 1.65 m and 2.69 m from the header at the median and p95).
  struct Row {
    const char* name;
    unsigned systems;
    double mask;         // deg
    int okPercent;       // of the epochs, at least
    double median, p95;  // m, less than
    int unknowns;
  };
  const Row rows[] = {
      {"GPS", systemBit(GnssSystem::gps), 10.0, 95, 2.5, 5.0, 4},
      {"GLONASS", systemBit(GnssSystem::glonass), 10.0, 95, 4.0, 8.0, 4},
      {"Galileo", systemBit(GnssSystem::galileo), 10.0, 95, 2.5, 4.0, 4},
      {"BeiDou", systemBit(GnssSystem::beidou), 10.0, 95, 2.5, 5.0, 4},
      {"all four", kFourSystems, 10.0, 95, 2.0, 3.0, 7},
      {"GPS to the horizon", systemBit(GnssSystem::gps), 0.0, 99, 2.5, 5.0, 4},
      {"GLONASS to the horizon", systemBit(GnssSystem::glonass), 0.0, 99, 4.0, 8.0, 4},
      {"Galileo to the horizon", systemBit(GnssSystem::galileo), 0.0, 99, 2.5, 4.0, 4},
      {"BeiDou to the horizon", systemBit(GnssSystem::beidou), 0.0, 99, 2.5, 5.0, 4},
      {"all four to the horizon", kFourSystems, 0.0, 99, 1.6, 2.5, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DayFigures f = row.systems == systemBit(GnssSystem::galileo) && row.mask == 10.0
                             ? galileo
                             : runDay(navigation, row.systems, row.mask);
    std::printf("%-24s %ld epochs, %ld solved, 3-D median %.2f m, p95 %.2f m\n", row.name, f.epochs,
                f.solved, f.median, f.p95);
    EXPECT_GE(f.solved * 100, f.epochs * row.okPercent);
    EXPECT_LT(f.median, row.median);
    EXPECT_LT(f.p95, row.p95);
    EXPECT_EQ(f.unknowns, row.unknowns);
  }
}

// One range of a good epoch 30 m long, satellite by satellite: the test must reject the epoch
// (or RAIM leave that satellite out) wherever the error would move the position far; it may
// pass a satellite low enough for its variance to cover the error (the troposphere model's
// below 7 degrees, BeiDou's GEO and GLONASS's broadcast accuracy), where the position moves
// less than the day's own scatter. With Galileo's SISA at its full 3.12 m, ranges 30 m wrong
// at 15 and 23 degrees passed and moved the position 3 and 6 m.
TEST(EverySystemDay, ARangeThirtyMetresWrongIsFoundWhereverItMatters) {
  FilePointer observation = openPeer(kObservation);
  LabNavigation navigation;
  if (!observation || !loadDay(navigation)) GTEST_SKIP() << "the ESBC day is absent";
  LineReader reader = makeLineReader(observation.get());
  ObservationOptions options;
  options.systems = kFourSystems;
  options.maxEpochs = 0;
  options.maxSatellites = 200;
  EpochSource source;
  ConversionError error;
  ASSERT_TRUE(openEpochSource(reader, options, 0, source, error)) << error.message;
  // 06:00, an epoch with satellites of every system from the horizon to the zenith.
  MeasurementEpoch epoch;
  for (int k = 0; k <= 720; ++k) ASSERT_TRUE(readEpoch(source, epoch, error)) << error.message;
  bool otherSystems = false;
  for (const SatelliteMeasurement& m : epoch.satellites)
    otherSystems = otherSystems || m.satellite.system != GnssSystem::gps;
  if (!otherSystems) GTEST_SKIP() << "the epoch source gives GPS satellites alone";

  const EcefPosition header{source.approx[0], source.approx[1], source.approx[2]};
  CorrectedSettings settings;
  settings.systems = kFourSystems;
  CorrectedRun run;
  setUpCorrectedRun(navigation.store, header, navigation.ionosphere, settings, run,
                    navigation.beidouIonosphere);
  std::vector<SatelliteDetail> detail;
  const EpochResult clean = solveCorrectedRunEpoch(run, epoch, &detail);
  ASSERT_EQ(clean.status, EpochStatus::ok);
  const int last = detail.back().iteration;
  int rejected = 0;
  int removed = 0;
  int passed = 0;
  for (std::size_t i = 0; i < epoch.satellites.size(); ++i) {
    const SatelliteId id = epoch.satellites[i].satellite;
    double elevation = NAN;
    bool used = false;
    for (const SatelliteDetail& d : detail) {
      if (d.iteration != last || d.satellite.system != id.system || d.satellite.number != id.number)
        continue;
      elevation = d.elevation;
      used = d.use == SatelliteUse::used;
    }
    if (!used) continue;
    SCOPED_TRACE(std::string(1, systemLetter(id.system)) + std::to_string(id.number) + " at " +
                 std::to_string(elevation) + " degrees");
    MeasurementEpoch wrong = epoch;
    wrong.satellites[i].code += 30.0;
    for (const bool raim : {false, true}) {
      settings.raim = raim;
      setUpCorrectedRun(navigation.store, header, navigation.ionosphere, settings, run,
                        navigation.beidouIonosphere);
      const EpochResult result = solveCorrectedRunEpoch(run, wrong, nullptr);
      const double moved = std::sqrt((result.x - clean.x) * (result.x - clean.x) +
                                     (result.y - clean.y) * (result.y - clean.y) +
                                     (result.z - clean.z) * (result.z - clean.z));
      if (result.status == EpochStatus::rejected) {
        EXPECT_FALSE(raim);
        ++rejected;
      } else if (raim && run.lastOutcome.excludedCount == 1 &&
                 run.lastOutcome.excluded[0].system == id.system &&
                 run.lastOutcome.excluded[0].number == id.number) {
        EXPECT_EQ(result.status, EpochStatus::ok);
        EXPECT_LT(moved, 0.6);  // the geometry without it (a zenith satellite: 0.53 m)
        ++removed;
      } else {
        // Passed with the error in: only where the satellite's variance covers it.
        std::printf("passed%s: %c%02d at %.1f degrees, moved %.2f m\n", raim ? " with RAIM" : "",
                    systemLetter(id.system), id.number, elevation, moved);
        EXPECT_EQ(result.status, EpochStatus::ok);
        EXPECT_LT(elevation, 15.0);
        // GLONASS's nearly flat weights let a low one move the fit most: 1.6 m at 11 degrees,
        // inside the day's 95th percentile.
        EXPECT_LT(moved, 2.0);
        ++passed;
      }
    }
  }
  std::printf("30 m on each satellite: %d rejected, %d left out by RAIM, %d passed\n", rejected,
              removed, passed);
  EXPECT_GT(rejected, 20);
  EXPECT_GT(removed, 20);
}

}  // namespace
