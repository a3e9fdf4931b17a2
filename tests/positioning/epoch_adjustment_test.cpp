#include "positioning/epoch_adjustment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "positioning/satellite_orbit.h"
#include "tests/positioning/constellation.h"
#include "tests/positioning/test_support.h"

namespace {

using testing_support::CapturedProblems;
using testing_support::kConstellation;
using testing_support::kConstellationSize;
using testing_support::kStation;
using testing_support::occurrences;
using testing_support::ScriptedInput;

// The approximate position of the header: some tens of metres from the station.
const ApproxPosition kApprox = {kStation.x + 31.0, kStation.y - 22.0, kStation.z + 17.5};
constexpr double kReceiverClock = 2.5e-8;  // s, 7.5 m

struct Transcript {
  std::string out;  // the processing printout
  std::string err;  // the messages
};

// Runs option 5's processing on the store with the given keyboard answers.
Transcript process(DataStore& store, const std::string& answers) {
  ScriptedInput input(answers);
  std::FILE* out = std::tmpfile();
  CapturedProblems err;
  processEpochs(store, out);
  Transcript run{testing_support::readAll(out), err.text()};
  std::fclose(out);
  return run;
}

std::string format(const char* pattern, double value) {
  char text[128];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

class Constellation : public ::testing::Test {
 protected:
  void SetUp() override {
    testing_support::loadConstellation(*store, 3, kStation, kApprox, kReceiverClock);
  }
  std::unique_ptr<DataStore> store = testing_support::makeStore();
};

TEST_F(Constellation, SatellitesSitOnTheirOrbitsAtTheModelsTransmitTime) {
  process(*store, "0");
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < kConstellationSize; ++i) {
      SCOPED_TRACE("epoch " + std::to_string(j) + " slot " + std::to_string(i));
      const testing_support::CircularOrbit& orbit = kConstellation[i].orbit;
      const SatelliteWork& w = store->satelliteWork[j][i];
      const double receiveTime = testing_support::constellationReceiveTime(j);
      EXPECT_EQ(w.receiveTime, receiveTime);
      // The correction X[3] (about minus the receiver clock) enters the travel time with
      // its own sign, so the model transmits twice the receiver clock early.
      const double travel = testing_support::lightTime(orbit, kStation, receiveTime);
      EXPECT_NEAR(w.transmitTime, receiveTime - travel - 2.0 * kReceiverClock, 1e-10);
      // The clock polynomial is evaluated at the raw transmit time.
      const double rawTransmitTime = receiveTime - store->epochs[j].pseudorange[i] / 299792458.0;
      EXPECT_NEAR(w.satClockOffset, testing_support::satelliteClock(orbit, rawTransmitTime), 1e-18);
      const testing_support::Vector3 expected =
          testing_support::orbitPosition(orbit, w.transmitTime);
      EXPECT_NEAR(w.satX, expected.x, 1e-4);
      EXPECT_NEAR(w.satY, expected.y, 1e-4);
      EXPECT_NEAR(w.satZ, expected.z, 1e-4);
    }
  }
}

TEST_F(Constellation, AdjustedPositionLandsOnTheStation) {
  process(*store, "0");
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE("epoch " + std::to_string(j));
    const EpochSolution& s = store->solutions[j];
    // Left over: the single linearisation about a point 42 m off (42^2 / 2 rho, some
    // 4e-5 m) and the satellites taken 2 dtr early (0.2 mm).
    EXPECT_NEAR(s.x, kStation.x, 2e-4);
    EXPECT_NEAR(s.y, kStation.y, 2e-4);
    EXPECT_NEAR(s.z, kStation.z, 2e-4);
    // The stored clock is the last slot's satellite clock plus X[3], about -dtr.
    const double lastClock = store->satelliteWork[j][kConstellationSize - 1].satClockOffset;
    EXPECT_NEAR(s.receiverClock, lastClock - kReceiverClock, 1e-12);
  }
}

TEST_F(Constellation, PrintsEveryIterationAndStopsAtAnExactRepeat) {
  store->epochCount = 1;
  const Transcript run = process(*store, "0");
  EXPECT_EQ(run.err, "");
  const std::string start =
      "\n\n*** Epoca 1   \n\n*** Iteracao [0]- Erro do Receptor = 0.00E+00 \n\n"
      "\n\n\t  Satelite 3 \n\t  X \t\t[1] = ";
  EXPECT_EQ(run.out.substr(0, start.size()), start);
  const int iterations = occurrences(run.out, "*** Iteracao [");
  EXPECT_GT(iterations, 1);
  EXPECT_LT(iterations, kMaxIterations);
  for (int k = 0; k < iterations; ++k) {
    EXPECT_EQ(occurrences(run.out, "*** Iteracao [" + std::to_string(k) + "]- "), 1);
  }

  // The last iteration: its heading shows the estimate that equals its X[3] (the stored
  // clock minus the last slot's satellite clock), then the satellites as stored, then XA.
  const EpochSolution& s = store->solutions[0];
  const double lastClock = store->satelliteWork[0][kConstellationSize - 1].satClockOffset;
  std::string tail = "\n\n*** Iteracao [" + std::to_string(iterations - 1) +
                     "]- Erro do Receptor = " + format("%1.2E", s.receiverClock - lastClock) +
                     " \n\n";
  for (int i = 0; i < kConstellationSize; ++i) {
    const SatelliteWork& w = store->satelliteWork[0][i];
    const std::string slot = "[" + std::to_string(i + 1) + "] = ";
    tail += "\n\n\t  Satelite " + std::to_string(kConstellation[i].prn) + " ";
    tail += "\n\t  X \t\t" + slot + format("%f", w.satX);
    tail += "\n\t  Y \t\t" + slot + format("%f", w.satY);
    tail += "\n\t  Z \t\t" + slot + format("%f", w.satZ);
  }
  tail += "\nMatriz XA:\n\n\n";
  for (double value : {s.x, s.y, s.z, s.receiverClock}) tail += format(" [%15.3f] \n", value);
  tail += "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  ";
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
}

TEST_F(Constellation, RunningTwiceGivesTheSameSolutions) {
  process(*store, "0");
  EpochSolution first[3];
  for (int j = 0; j < 3; ++j) first[j] = store->solutions[j];
  process(*store, "0");
  for (int j = 0; j < 3; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(store->solutions[j].x, first[j].x);
    EXPECT_EQ(store->solutions[j].y, first[j].y);
    EXPECT_EQ(store->solutions[j].z, first[j].z);
    EXPECT_EQ(store->solutions[j].receiverClock, first[j].receiverClock);
  }
}

TEST_F(Constellation, EpochsBeyondTheCountAreNotTouched) {
  store->epochCount = 2;
  store->solutions[2] = {1.0, 2.0, 3.0, 4.0};
  process(*store, "0");
  EXPECT_EQ(store->solutions[2].x, 1.0);
  EXPECT_EQ(store->solutions[2].receiverClock, 4.0);
  EXPECT_EQ(store->satelliteWork[2][0].satX, 0.0);
}

TEST_F(Constellation, SatelliteWithoutUsableEphemerisIsLeftOut) {
  struct Case {
    const char* label;
    int slot;        // where the extra satellite goes
    bool unhealthy;  // an unhealthy record of its PRN instead of none
  };
  const Case cases[] = {
      {"no record, last slot", kConstellationSize, false},
      {"no record, middle slot", 2, false},
      {"unhealthy record, first slot", 0, true},
  };
  // The reference: the same epochs without the extra satellite.
  auto reference = testing_support::makeStore();
  testing_support::loadConstellation(*reference, 3, kStation, kApprox, kReceiverClock);
  process(*reference, "0");
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto withExtra = testing_support::makeStore();
    testing_support::loadConstellation(*withExtra, 3, kStation, kApprox, kReceiverClock);
    if (row.unhealthy) {
      testing_support::CircularOrbit orbit = kConstellation[0].orbit;
      orbit.node += 1.0;
      EphemerisRecord record = testing_support::makeRecord(40, {7, 3, 15, 10, 0, 0.0f}, orbit);
      record.values[kHealth] = 1.0;
      testing_support::addRecord(*withExtra, record);
    }
    for (int j = 0; j < 3; ++j) {
      ObservationEpoch& epoch = withExtra->epochs[j];
      for (int i = epoch.satelliteCount; i > row.slot; --i) {
        epoch.prn[i] = epoch.prn[i - 1];
        epoch.pseudorange[i] = epoch.pseudorange[i - 1];
      }
      epoch.prn[row.slot] = 40;
      epoch.pseudorange[row.slot] = 21500000.0;
      ++epoch.satelliteCount;
    }
    const Transcript run = process(*withExtra, "0");
    for (int j = 0; j < 3; ++j) {
      // The rows are those of the reference, so the solution is the same to the bit.
      EXPECT_EQ(withExtra->solutions[j].x, reference->solutions[j].x);
      EXPECT_EQ(withExtra->solutions[j].y, reference->solutions[j].y);
      EXPECT_EQ(withExtra->solutions[j].z, reference->solutions[j].z);
      EXPECT_EQ(withExtra->solutions[j].receiverClock, reference->solutions[j].receiverClock);
      const std::string message = "Epoca " + std::to_string(j + 1) + ": satelite 40 ";
      EXPECT_EQ(occurrences(run.err, message), 1) << run.err;
    }
    // Heading printed without coordinates; the slots keep their numbers, so the extra
    // slot's number never shows and the last satellite prints as slot 7.
    EXPECT_EQ(occurrences(run.out, "\t  Satelite 40 "), occurrences(run.out, "*** Iteracao ["));
    EXPECT_EQ(occurrences(run.out, "\t  Satelite 40 \n\t  X"), 0);
    EXPECT_EQ(occurrences(run.out, "\t  X \t\t[" + std::to_string(row.slot + 1) + "] = "), 0);
    if (row.slot < kConstellationSize) {
      EXPECT_EQ(occurrences(run.out, "\t  X \t\t[7] = "), occurrences(run.out, "*** Iteracao ["));
    }
  }
}

// All four values a NaN whose sign bit is clear, so the results file shows "nan".
void expectNoPosition(const EpochSolution& s) {
  for (double value : {s.x, s.y, s.z, s.receiverClock}) {
    EXPECT_TRUE(std::isnan(value)) << value;
    EXPECT_FALSE(std::signbit(value));
  }
}

TEST_F(Constellation, FewerThanFourSatellitesWarnAndStillSolve) {
  for (int j = 0; j < 3; ++j) store->epochs[j].satelliteCount = 3;
  const Transcript run = process(*store, "0");
  for (int j = 1; j <= 3; ++j) {
    const std::string message = "Epoca " + std::to_string(j) + ": apenas 3 satelite(s)";
    EXPECT_EQ(occurrences(run.err, message), 1) << run.err;
  }
  // The student still sees the singular solve, with numbers, in every iteration.
  EXPECT_EQ(occurrences(run.out, "\nMatriz XA:\n"), occurrences(run.out, "*** Iteracao ["));
  EXPECT_EQ(run.out.find("nan"), std::string::npos);
  for (int j = 0; j < 3; ++j) expectNoPosition(store->solutions[j]);
}

TEST(ProcessEpochs, UndeterminedEpochsStoreNoPositionAndAreSummedUpOnce) {
  // An epoch keeps its first `usable` satellites of the constellation and gains
  // `unknown` slots of PRNs without any record.
  struct Cut {
    int epoch;  // from 1
    int usable;
    int unknown;
  };
  struct Case {
    const char* label;
    int epochs;
    std::vector<Cut> cuts;
    std::string summary;
  };
  const Case cases[] = {
      {"three observed, none left out",
       3,
       {{2, 3, 0}},
       "\n1 de 3 epocas sem solucao, com menos de 4 satelites utilizaveis: epoca 2."
       "\n0 satelite(s) dessas epocas ficaram fora por falta de efemeride utilizavel a menos "
       "de 2 horas.\nNo arquivo de resultados essas epocas ficam como nan.\n"},
      {"runs, pairs and singles",
       7,
       {{1, 3, 1}, {2, 0, 2}, {3, 2, 1}, {5, 3, 0}, {7, 3, 2}},
       "\n5 de 7 epocas sem solucao, com menos de 4 satelites utilizaveis: epocas 1-3, 5, 7."
       "\n6 satelite(s) dessas epocas ficaram fora por falta de efemeride utilizavel a menos "
       "de 2 horas.\nNo arquivo de resultados essas epocas ficam como nan.\n"},
      {"a pair at the end",
       4,
       {{3, 1, 0}, {4, 3, 3}},
       "\n2 de 4 epocas sem solucao, com menos de 4 satelites utilizaveis: epocas 3, 4."
       "\n3 satelite(s) dessas epocas ficaram fora por falta de efemeride utilizavel a menos "
       "de 2 horas.\nNo arquivo de resultados essas epocas ficam como nan.\n"},
      {"four usable beside one without a record", 2, {{1, 4, 1}}, ""},
  };
  for (const Case& row : cases) {
    SCOPED_TRACE(row.label);
    auto reference = testing_support::makeStore();
    testing_support::loadConstellation(*reference, row.epochs, kStation, kApprox, kReceiverClock);
    process(*reference, "0");
    auto store = testing_support::makeStore();
    testing_support::loadConstellation(*store, row.epochs, kStation, kApprox, kReceiverClock);
    std::vector<bool> undetermined(row.epochs, false);
    std::vector<bool> cutEpoch(row.epochs, false);
    for (const Cut& cut : row.cuts) {
      ObservationEpoch& epoch = store->epochs[cut.epoch - 1];
      epoch.satelliteCount = cut.usable;
      for (int k = 0; k < cut.unknown; ++k) {
        testing_support::addSlot(*store, cut.epoch - 1, 40 + k, 21500000.0 + k);
      }
      undetermined[cut.epoch - 1] = cut.usable < 4;
      cutEpoch[cut.epoch - 1] = true;
    }
    const Transcript run = process(*store, "0");
    // The summary is the run's last message.
    ASSERT_GE(run.err.size(), row.summary.size());
    EXPECT_EQ(run.err.substr(run.err.size() - row.summary.size()), row.summary) << run.err;
    EXPECT_EQ(occurrences(run.err, "epocas sem solucao"), row.summary.empty() ? 0 : 1);
    for (int j = 0; j < row.epochs; ++j) {
      SCOPED_TRACE("epoch " + std::to_string(j + 1));
      if (undetermined[j]) {
        expectNoPosition(store->solutions[j]);
        continue;
      }
      if (cutEpoch[j]) {
        // Four exact ranges still fix the station (to the linearisation's 4e-5 m times
        // the weaker geometry).
        EXPECT_NEAR(store->solutions[j].x, kStation.x, 1e-3);
        EXPECT_NEAR(store->solutions[j].y, kStation.y, 1e-3);
        EXPECT_NEAR(store->solutions[j].z, kStation.z, 1e-3);
        continue;
      }
      // A determined epoch is the reference's to the bit.
      EXPECT_EQ(store->solutions[j].x, reference->solutions[j].x);
      EXPECT_EQ(store->solutions[j].y, reference->solutions[j].y);
      EXPECT_EQ(store->solutions[j].z, reference->solutions[j].z);
      EXPECT_EQ(store->solutions[j].receiverClock, reference->solutions[j].receiverClock);
    }
  }
}

TEST_F(Constellation, ApproximatePositionAtTheEarthsCentreIsReported) {
  store->approx = {0.0, 0.0, 0.0};
  const Transcript run = process(*store, "0");
  EXPECT_EQ(occurrences(run.err, "Posicao aproximada (0, 0, 0)"), 1) << run.err;
  EXPECT_EQ(occurrences(run.out, "*** Epoca "), 3);
}

TEST(ProcessEpochs, EpochThatNeverRepeatsRunsTenIterationsAndKeepsTheLast) {
  auto store = testing_support::makeStore();
  testing_support::loadRunawayEpoch(*store, 8);
  const Transcript run = process(*store, "0");
  EXPECT_EQ(occurrences(run.out, "*** Iteracao ["), kMaxIterations);
  for (int k = 0; k < kMaxIterations; ++k) {
    EXPECT_EQ(occurrences(run.out, "*** Iteracao [" + std::to_string(k) + "]- "), 1);
  }
  // The stored solution is the vector printed by the tenth iteration.
  const EpochSolution& s = store->solutions[0];
  std::string last = "\nMatriz XA:\n\n\n";
  for (double value : {s.x, s.y, s.z, s.receiverClock}) last += format(" [%15.3f] \n", value);
  last += "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  ";
  const size_t lastHeading = run.out.rfind("*** Iteracao [9]- ");
  ASSERT_NE(lastHeading, std::string::npos);
  EXPECT_EQ(run.out.find("\nMatriz XA:\n", lastHeading), run.out.size() - last.size());
  EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
}

TEST_F(Constellation, OutcomeSaysWhetherTheClockCorrectionRepeated) {
  EpochOutcome outcome{};
  const int iterations = adjustEpoch(*store, 0, nullptr, &outcome);
  EXPECT_LT(iterations, kMaxIterations);
  EXPECT_TRUE(outcome.converged);
  EXPECT_EQ(outcome.usedSatellites, kConstellationSize);

  // Ten iterations without a repeat: the count alone cannot tell this from a repeat found
  // by the tenth, the flag can.
  auto runaway = testing_support::makeStore();
  testing_support::loadRunawayEpoch(*runaway, 8);
  EXPECT_EQ(adjustEpoch(*runaway, 0, nullptr, &outcome), kMaxIterations);
  EXPECT_FALSE(outcome.converged);
}

TEST(ProcessEpochs, AnswerOneSavesTheSolutionsOfTheRun) {
  // 5 is not an answer and is dropped in silence; 1 then saves.
  const std::string name = (std::filesystem::temp_directory_path() /
                            ("tavorin-run-" + std::to_string(getpid()) + ".txt"))
                               .string();
  struct Case {
    const char* label;
    int epochs;
  };
  for (const Case row : {Case{"no epochs", 0}, Case{"three epochs", 3}}) {
    SCOPED_TRACE(row.label);
    auto store = testing_support::makeStore();
    testing_support::loadConstellation(*store, 3, kStation, kApprox, kReceiverClock);
    store->epochCount = row.epochs;
    const Transcript run = process(*store, "5 1 " + name);
    EXPECT_EQ(occurrences(run.out,
                          "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  \n Salvar Como (Nome.txt): "),
              1);
    std::ifstream in(name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(occurrences(text, "\r\nEpoca "), row.epochs);
    for (int j = 0; j < row.epochs; ++j) {
      EXPECT_NE(text.find(format("\r\nX = %6.3f m", store->solutions[j].x)), std::string::npos);
    }
    std::remove(name.c_str());
  }
}

TEST(ProcessEpochs, NoEpochsOnlyAsksToSave) {
  auto store = testing_support::makeStore();
  const Transcript run = process(*store, "5 0");
  EXPECT_EQ(run.out, "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  ");
  EXPECT_EQ(run.err, "");
}

TEST(ProcessEpochs, EpochWithoutSatellitesRunsOneIterationToZero) {
  auto store = testing_support::makeStore();
  store->epochCount = 1;
  store->approx = {kStation.x, kStation.y, kStation.z};
  testing_support::setEpoch(*store, 0, {7, 3, 15, 10, 15, 0.0f});
  store->solutions[0] = {1.0, 2.0, 3.0, 4.0};
  const Transcript run = process(*store, "0");
  EXPECT_EQ(run.out,
            "\n\n*** Epoca 1   \n\n*** Iteracao [0]- Erro do Receptor = 0.00E+00 \n\n"
            "\nMatriz XA:\n\n\n"
            " [          0.000] \n [          0.000] \n [          0.000] \n [          0.000] \n"
            "\n\nDeseja salvar?\n\n(0) Nao\t(1) Sim:  ");
  // The zero vector is printed, but it is no position: nothing is stored for the epoch.
  expectNoPosition(store->solutions[0]);
  EXPECT_NE(run.err.find("Epoca 1: apenas 0 satelite(s)"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("\n1 de 1 epoca sem solucao, com menos de 4 satelites utilizaveis: "
                         "epoca 1.\n0 satelite(s)"),
            std::string::npos)
      << run.err;
}

}  // namespace
