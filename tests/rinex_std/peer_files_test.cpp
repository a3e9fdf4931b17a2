// Real files of other projects' test data that show cases the reader must take; skipped
// when the corpus is absent.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "rinex_std/navigation_reader.h"
#include "rinex_std/observation_reader.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePointer openPeer(const char* name) {
  return FilePointer(std::fopen((std::string(TAVORIN_PEER_DATA_DIR "/") + name).c_str(), "rb"),
                     &std::fclose);
}

#define OPEN_PEER_OR_SKIP(file, name) \
  FilePointer file = openPeer(name);  \
  if (!file) GTEST_SKIP() << name << " is absent (../shared/data/peer)"

struct ObservationRun {
  ObservationReader reader;
  ConversionError error;
  long epochs = 0;
};

void readAll(std::FILE* file, ObservationRun& run) {
  LineReader in = makeLineReader(file);
  ObservationOptions options;
  options.maxEpochs = 0;
  ASSERT_TRUE(openObservations(in, options, run.reader, run.error)) << run.error.message;
  while (nextObservationEpoch(run.reader, run.error)) ++run.epochs;
  EXPECT_TRUE(run.error.message.empty()) << run.error.message;
}

// rovn0010.21o: 6 epochs, the third line of the last satellite of the last one missing.
TEST(PeerFiles, ObservationFileCutInsideItsLastEpochKeepsTheOthers) {
  OPEN_PEER_OR_SKIP(file, "rovn0010.21o");
  ObservationRun run;
  readAll(file.get(), run);
  EXPECT_EQ(run.epochs, 5);
  EXPECT_TRUE(run.reader.counts.stoppedInsideEpoch);
  EXPECT_GT(run.reader.counts.cutEpochLine, 0);
}

// GEOP092I.24o.gz: gzip-compressed RINEX 3.03, 599 epochs.
TEST(PeerFiles, GzipObservationFileIsReadWhole) {
  OPEN_PEER_OR_SKIP(file, "GEOP092I.24o.gz");
  ObservationRun run;
  readAll(file.get(), run);
  EXPECT_EQ(run.reader.header.versionText, "3.03");
  EXPECT_EQ(run.reader.header.approx[0], 4199885.7119);
  EXPECT_EQ(run.reader.header.approx[2], 4781345.1225);
  EXPECT_EQ(run.epochs, 599);
}

// The gnsstk variant whose header says S (SBAS) over GPS data: read as GPS, with a warning.
TEST(PeerFiles, HeaderLetterOverruledByGpsData) {
  OPEN_PEER_OR_SKIP(file, "test_input_rinex2_obs_RinexObsFile.06o");
  ObservationRun run;
  readAll(file.get(), run);
  EXPECT_EQ(run.epochs, 6);
  ASSERT_EQ(run.reader.warnings.size(), 1u);
  EXPECT_NE(run.reader.warnings[0].message.find("sistema 'S'"), std::string::npos);
}

// brdc3050.12n: PRN 9 of 2012-10-31 02:00 has spare fields 0.499063314480-269 and
// 0.664593648549-315 (a subnormal double).
TEST(PeerFiles, ThreeDigitExponentsWithoutLetterAreTheirNumbers) {
  OPEN_PEER_OR_SKIP(file, "brdc3050.12n");
  LineReader in = makeLineReader(file.get());
  NavigationReader reader;
  ConversionError error;
  ASSERT_TRUE(openNavigation(in, reader, error)) << error.message;
  bool found = false;
  while (nextNavigationRecord(reader, error)) {
    const NavigationRecord& r = reader.record;
    if (r.prn == 9 && r.day == 31 && r.hour == 2) {
      found = true;
      EXPECT_EQ(r.values[29], 0.499063314480e-269);
      EXPECT_EQ(r.values[30], 0.664593648549e-315);
    }
  }
  EXPECT_TRUE(error.message.empty()) << error.message;
  EXPECT_TRUE(found);
  EXPECT_EQ(reader.recordsRead, 423);
  EXPECT_TRUE(reader.warnings.empty());
}

}  // namespace
