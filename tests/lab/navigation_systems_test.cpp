/*
 * Builds RINEX navigation text in memory, loads it with loadNavigationFile and checks what reaches
 * the LabNavigation. mixedFile supplies the text and a string_view over it feeds the line reader,
 * so the string has to outlive the reader. The first test carries one loaded store on through
 * dropImpossibleRecords and then resolveCorrectedSystems. The second covers the optional GPS table
 * and what a failed load leaves behind, and the third checks the rule that decides whether a run
 * needs more than the GPS records.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "lab/corrected_run.h"
#include "lab/navigation_input.h"
#include "rinex_std/line_reader.h"

// The lab's navigation input where the corrected model asks for every system: files without
// GPS records, each system's records into the store, the BeiDou Klobuchar coefficients, and
// a record of one system that no satellite of it can have left out with a warning.

namespace {

// Header content fills 60 columns and the label starts in column 61, where the RINEX format puts
// it. The resize pads short text and would cut anything longer than 60 characters.
std::string line(const std::string& text, const std::string& label) {
  std::string out = text;
  out.resize(60, ' ');
  return out + label + "\n";
}

// A RINEX 3.04 mixed file: a GLONASS record, a Galileo I/NAV record, and the same Galileo
// record again for E12 with a semi-major axis of 20 000 km (sqrt A 4472), which the reader
// takes (4000 to 7500) but no Galileo satellite flies.
std::string mixedFile(bool withGps) {
  std::string t;
  t += line("     3.04           N: GNSS NAV DATA    M: MIXED", "RINEX VERSION / TYPE");
  t += line("GPSA   1.1176D-08  7.4506D-09 -5.9605D-08 -5.9605D-08", "IONOSPHERIC CORR");
  t += line("GPSB   1.1264D+05  0.0000D+00 -2.6214D+05  1.9661D+05", "IONOSPHERIC CORR");
  t += line("BDSA   1.6764D-08  3.7253D-08 -2.9802D-07  4.1723D-07", "IONOSPHERIC CORR");
  t += line("BDSB   1.1878D+05 -3.9322D+05  2.6214D+05  1.0486D+06", "IONOSPHERIC CORR");
  t += line("", "END OF HEADER");
  t += "R05 2020 06 25 00 15 00 1.234567890123e-05 0.000000000000e+00 3.456000000000e+05\n";
  t += "     1.500000000000e+04 1.000000000000e+00 0.000000000000e+00 0.000000000000e+00\n";
  // The fourth number here is the GLONASS frequency channel, 1. Positions are in km, so the x of
  // 1.5e4 on the line before must come back as 1.5e7 m.
  t += "     1.000000000000e+04 2.000000000000e+00 0.000000000000e+00 1.000000000000e+00\n";
  t += "     1.700000000000e+04 2.000000000000e+00 0.000000000000e+00 0.000000000000e+00\n";
  for (const char* satellite : {"E11", "E12"}) {
    const bool bad = std::string(satellite) == "E12";
    t += std::string(satellite) +
         " 2020 06 25 00 00 00 5.385036172811e-03-1.985256403714e-11 0.000000000000e+00\n";
    t += "     6.400000000000e+01 2.275000000000e+01 2.662253750698e-09-5.547386600061e-01\n";
    // Apart from the name, the two records differ in this last number alone: 5440.6 squared gives
    // about 29 600 km, 4472.1 squared 20 000 km.
    t += std::string("     1.080334186554e-06 3.789347829297e-04 1.063384115696e-05 ") +
         (bad ? "4.472135955000e+03" : "5.440603570938e+03") + "\n";
    t += "     3.456000000000e+05-2.793967723846e-08 2.148423175477e-01 8.195638656616e-08\n";
    t += "     9.803628591796e-01 1.215000000000e+02 8.826923507652e-01-5.261647740177e-09\n";
    t += "    -5.614519581562e-10 5.170000000000e+02 2.111000000000e+03 0.000000000000e+00\n";
    t += "     3.120000000000e+00 0.000000000000e+00 4.563480615616e-08 5.098991096020e-08\n";
    t += "     3.462650000000e+05 0.000000000000e+00\n";
  }
  // The GPS record stays last in the text: the test that spoils it relies on the GLONASS and
  // Galileo records having been read before the failure.
  if (withGps) {
    t += "G05 2020 06 25 00 00 00 1.000000000000e-04 0.000000000000e+00 0.000000000000e+00\n";
    for (int k = 0; k < 7; ++k) {
      t += "     1.000000000000e+00 5.153600000000e+03 0.000000000000e+00 0.000000000000e+00\n";
    }
  }
  return t;
}

std::string readAll(std::FILE* file) {
  // The file was just written, so its position is at the end; without the rewind the loop would
  // read nothing.
  std::rewind(file);
  std::string text;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) text += buffer;
  return text;
}

TEST(NavigationSystemsTest, AFileWithoutGpsIsTakenWhenEverySystemIsAsked) {
  const std::string text = mixedFile(false);
  {
    LineReader reader = makeLineReader(std::string_view(text));
    LabNavigation navigation;
    ConversionError error;
    // With the final argument left at its default, a file without GPS records is refused.
    EXPECT_FALSE(loadNavigationFile(reader, navigation, nullptr, error));
    EXPECT_NE(error.message.find("nenhum registro GPS"), std::string::npos) << error.message;
  }
  LineReader reader = makeLineReader(std::string_view(text));
  LabNavigation navigation;
  ConversionError error;
  ASSERT_TRUE(loadNavigationFile(reader, navigation, nullptr, error, nullptr, true))
      << error.message;
  // Both E11 and E12 are still here: the load itself accepts E12, and the later drop removes it.
  ASSERT_EQ(navigation.store.kepler.size(), 2u);
  ASSERT_EQ(navigation.store.stateVectors.size(), 1u);
  const StateVectorRecord& glonass = navigation.store.stateVectors[0];
  EXPECT_EQ(glonass.satellite.system, GnssSystem::glonass);
  EXPECT_EQ(glonass.frequencyChannel, 1);
  EXPECT_DOUBLE_EQ(glonass.position[0], 1.5e7);
  // The header's BeiDou coefficients beside GPS's.
  ASSERT_TRUE(navigation.ionosphere.present);
  ASSERT_TRUE(navigation.beidouIonosphere.present);
  EXPECT_DOUBLE_EQ(navigation.beidouIonosphere.alpha[1], 3.7253e-08);
  EXPECT_DOUBLE_EQ(navigation.beidouIonosphere.beta[3], 1.0486e+06);
  EXPECT_DOUBLE_EQ(navigation.ionosphere.alpha[0], 1.1176e-08);

  std::FILE* err = std::tmpfile();
  ASSERT_NE(err, nullptr);
  dropImpossibleRecords(navigation, err);
  const std::string warnings = readAll(err);
  std::fclose(err);
  ASSERT_EQ(navigation.store.kepler.size(), 1u);
  EXPECT_EQ(navigation.store.kepler[0].satellite.number, 11);
  EXPECT_EQ(navigation.impossibleRecords, 1);
  EXPECT_NE(warnings.find("E12"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("Galileo"), std::string::npos) << warnings;

  // Every system with records: GLONASS and Galileo here, never SBAS.
  EXPECT_EQ(resolveCorrectedSystems(0, navigation.store),
            systemBit(GnssSystem::glonass) | systemBit(GnssSystem::galileo));
  // The third argument narrows the automatic choice, so GLONASS goes although it has a record.
  EXPECT_EQ(resolveCorrectedSystems(0, navigation.store, systemBit(GnssSystem::galileo)),
            systemBit(GnssSystem::galileo));
  // A mask given outright is cut to the solvable systems, not to those with records in the store.
  EXPECT_EQ(resolveCorrectedSystems(kAllSystems, navigation.store), kSolvableSystems);
}

TEST(NavigationSystemsTest, GpsRecordsOfAMixedFileReachTheTeachingTableAlone) {
  const std::string text = mixedFile(true);
  LineReader reader = makeLineReader(std::string_view(text));
  LabNavigation navigation;
  ConversionError error;
  auto teaching = std::make_unique<DataStore>();
  ASSERT_TRUE(loadNavigationFile(reader, navigation, teaching.get(), error, nullptr, true))
      << error.message;
  EXPECT_EQ(teaching->ephemerisCount, 1);
  EXPECT_EQ(teaching->ephemerides[0].prn, 5);
  // E11, E12 and G05: the GPS record enters the store as well as the teaching table, while the
  // other systems stay out of that table.
  EXPECT_EQ(navigation.store.kepler.size(), 3u);
  // A file with an unreadable value in its last record keeps nothing of itself.
  std::string broken = text;
  // Offset 24 is the first digit of the clock bias, after "G05 2020 06 25 00 00 00 ". Three
  // characters replace three, so the columns keep their places.
  broken.replace(broken.find("G05 2020") + 24, 3, "x.y");
  LineReader cut = makeLineReader(std::string_view(broken));
  // The copy starts with 3 Kepler records and 1 state vector, so records kept from the failed load
  // would show as higher counts.
  LabNavigation after = navigation;
  EXPECT_FALSE(loadNavigationFile(cut, after, nullptr, error, nullptr, true));
  EXPECT_EQ(after.store.kepler.size(), navigation.store.kepler.size());
  EXPECT_EQ(after.store.stateVectors.size(), navigation.store.stateVectors.size());
}

TEST(NavigationSystemsTest, EveryRunOfTheCorrectedModelButGpsAloneReadsEverySystem) {
  CorrectedSettings settings;
  EXPECT_TRUE(needsEverySystem(settings));
  settings.systems = systemBit(GnssSystem::gps);
  EXPECT_FALSE(needsEverySystem(settings));
  settings.systems |= systemBit(GnssSystem::beidou);
  EXPECT_TRUE(needsEverySystem(settings));
}

}  // namespace
