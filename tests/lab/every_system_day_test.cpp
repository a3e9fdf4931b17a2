// The corrected model on a real multi-GNSS day: ESBC (Copenhagen) on 25 June 2020 with the
// station's own broadcast file, each system alone and all together, against the position of
// the observation file's header (skipped without the peer data, or while the epoch source
// gives GPS alone).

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

DayFigures runDay(const LabNavigation& navigation, unsigned systems) {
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
  settings.elevationMask = 10.0;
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

TEST(EverySystemDay, EachSystemAloneAndAllTogetherNearTheHeaderPosition) {
  FilePointer observation = openPeer(kObservation);
  FilePointer navigationFile = openPeer(kNavigation);
  if (!observation || !navigationFile) GTEST_SKIP() << "the ESBC day is absent";
  LabNavigation navigation;
  LineReader reader = makeLineReader(navigationFile.get());
  ConversionError error;
  ASSERT_TRUE(loadNavigationFile(reader, navigation, nullptr, error, nullptr, true))
      << error.message;
  std::FILE* warnings = std::tmpfile();
  dropImpossibleRecords(navigation, warnings);
  std::fclose(warnings);

  const DayFigures galileo = runDay(navigation, systemBit(GnssSystem::galileo));
  if (!galileo.otherSystems) GTEST_SKIP() << "the epoch source gives GPS satellites alone";

  // Bounds a little above what each system's broadcast orbits and clocks, the Klobuchar
  // model and the code noise leave at this station (GLONASS's orbits and clocks the worst).
  struct Row {
    const char* name;
    unsigned systems;
    double median, p95;
    int unknowns;
  };
  const unsigned all = systemBit(GnssSystem::gps) | systemBit(GnssSystem::glonass) |
                       systemBit(GnssSystem::galileo) | systemBit(GnssSystem::beidou);
  const Row rows[] = {
      {"GPS", systemBit(GnssSystem::gps), 2.5, 5.0, 4},
      {"GLONASS", systemBit(GnssSystem::glonass), 4.0, 8.0, 4},
      {"Galileo", systemBit(GnssSystem::galileo), 2.5, 4.0, 4},
      {"BeiDou", systemBit(GnssSystem::beidou), 2.5, 5.0, 4},
      {"all four", all, 2.0, 3.0, 7},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const DayFigures f =
        row.systems == systemBit(GnssSystem::galileo) ? galileo : runDay(navigation, row.systems);
    std::printf("%-8s %ld epochs, %ld solved, 3-D median %.2f m, p95 %.2f m\n", row.name, f.epochs,
                f.solved, f.median, f.p95);
    EXPECT_GE(f.solved, f.epochs * 95 / 100);
    EXPECT_LT(f.median, row.median);
    EXPECT_LT(f.p95, row.p95);
    EXPECT_EQ(f.unknowns, row.unknowns);
  }
}

}  // namespace
