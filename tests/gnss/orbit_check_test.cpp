// Broadcast orbits of every system against the precise orbits of the same day: the ESBC
// navigation file of 25 June 2020 against GRGS's multi-GNSS final orbits (GPS, GLONASS,
// Galileo) and a second centre's (BeiDou, QZSS), at the precise files' 15 min epochs.
//
// The precise orbits are of the centre of mass; GPS, Galileo, BeiDou and QZSS broadcast the
// antenna phase centre, up to 1 to 2.5 m from it along the axis pointing at the Earth, which
// stays in the figures (GLONASS broadcasts the centre of mass). A wrong constant, sign or
// frame shows as kilometres.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "gnss/broadcast_orbit.h"
#include "rinex_std/broadcast_records.h"
#include "rinex_std/sp3_reader.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePointer openPeer(const std::string& name) {
  return FilePointer(std::fopen((std::string(TAVORIN_PEER_DATA_DIR "/") + name).c_str(), "rb"),
                     &std::fclose);
}

// Groups of the figures: each system, BeiDou's GEOs apart.
enum Group { gps, glonass, galileo, beidouMeoIgso, beidouGeo, qzss, kGroups };
const char* const kGroupNames[kGroups] = {"GPS",        "GLONASS", "Galileo", "BeiDou MEO/IGSO",
                                          "BeiDou GEO", "QZSS"};

int groupOf(SatelliteId satellite) {
  switch (satellite.system) {
    case GnssSystem::gps:
      return gps;
    case GnssSystem::glonass:
      return glonass;
    case GnssSystem::galileo:
      return galileo;
    case GnssSystem::beidou:
      return isBeidouGeo(satellite) ? beidouGeo : beidouMeoIgso;
    case GnssSystem::qzss:
      return qzss;
    default:
      return -1;
  }
}

struct Sums {
  double squares = 0.0;
  double largest = 0.0;
  long count = 0;
};

// The record a receiver would use: of those sent by the time (their transmission time not
// later), the one of the latest toe, if the time is within the span it is sent for (half
// of GPS's and QZSS's 4 h fit interval, as long for Galileo, the hour of BeiDou's updates).
// Records taken before their toe drift fast: the station saw some satellites only for part
// of the day, and a nearest-toe choice would take tomorrow's record back for hours.
const KeplerRecord* chooseReceived(const NavigationStore& store, SatelliteId satellite,
                                   const GpsTime& time) {
  const KeplerRecord* chosen = nullptr;
  for (const KeplerRecord& r : store.kepler) {
    if (r.satellite.system != satellite.system || r.satellite.number != satellite.number ||
        !isUsableKeplerRecord(r)) {
      continue;
    }
    const double behind = r.satellite.system == GnssSystem::beidou ? 14.0 : 0.0;
    const GpsTime sent = computeToe(r.toc, r.transmissionTime + behind);
    if (computeGpsTimeDifference(time, sent) < 0.0) continue;
    if (chosen == nullptr || computeGpsTimeDifference(r.toe, chosen->toe) >= 0.0) chosen = &r;
  }
  if (chosen == nullptr) return nullptr;
  const double validity = satellite.system == GnssSystem::beidou ? 3600.0 : 7200.0;
  if (std::fabs(computeGpsTimeDifference(time, chosen->toe)) > validity) return nullptr;
  return chosen;
}

// The broadcast position of the satellite at the time from the record nearest it; false
// when none is near enough.
bool broadcastPosition(const NavigationStore& store, SatelliteId satellite, const GpsTime& time,
                       double position[3]) {
  if (recordRuleOf(satellite.system).kind == RecordKind::kepler) {
    const KeplerRecord* chosen = chooseReceived(store, satellite, time);
    if (chosen == nullptr) return false;
    const SatelliteState state = computeKeplerState(*chosen, time);
    for (int c = 0; c < 3; ++c) position[c] = state.position[c];
    return true;
  }
  const StateVectorRecord* nearest = nullptr;
  double best = kMaxStateVectorSpan;
  for (const StateVectorRecord& r : store.stateVectors) {
    if (r.satellite.system != satellite.system || r.satellite.number != satellite.number ||
        r.health != 0.0) {
      continue;
    }
    const double distance = std::fabs(computeGpsTimeDifference(time, r.time));
    if (distance <= best) {
      best = distance;
      nearest = &r;
    }
  }
  SatelliteState state;
  if (nearest == nullptr || !computeStateVectorState(*nearest, time, state)) return false;
  for (int c = 0; c < 3; ++c) position[c] = state.position[c];
  return true;
}

void compare(const NavigationStore& store, const char* sp3Name, const bool take[kGroups],
             Sums sums[kGroups]) {
  FilePointer file = openPeer(sp3Name);
  ASSERT_TRUE(file);
  LineReader in = makeLineReader(file.get());
  Sp3Reader reader;
  ConversionError error;
  ASSERT_TRUE(openSp3(in, reader, error)) << sp3Name << ": " << error.message;
  while (nextSp3Epoch(reader, error)) {
    for (const Sp3Position& p : reader.epoch.satellites) {
      const int group = groupOf(p.satellite);
      if (group < 0 || !take[group] || !p.hasPosition) continue;
      double broadcast[3];
      if (!broadcastPosition(store, p.satellite, reader.epoch.time, broadcast)) continue;
      double squares = 0.0;
      for (int c = 0; c < 3; ++c) {
        squares += (broadcast[c] - p.position[c]) * (broadcast[c] - p.position[c]);
      }
      sums[group].squares += squares;
      sums[group].largest = std::fmax(sums[group].largest, std::sqrt(squares));
      ++sums[group].count;
    }
  }
  ASSERT_EQ(error.message, "") << sp3Name << " line " << error.line;
}

TEST(OrbitCheck, BroadcastAgainstPreciseOrbitsOfEverySystem) {
  const char* navigation = "ESBC00DNK_R_20201770000_01D_MN.rnx.gz";
  FilePointer file = openPeer(navigation);
  if (!file) {
    navigation = "MOJN00DNK_R_20201770000_01D_MN.rnx.gz";
    file = openPeer(navigation);
  }
  FilePointer grg = openPeer("GRG0MGXFIN_20201770000_01D_15M_ORB.SP3.gz");
  FilePointer second = openPeer("Sta21114.sp3.gz");
  if (!file || !grg || !second) {
    GTEST_SKIP() << "the ESBC (or MOJN) navigation file or the precise orbits are absent";
  }
  LineReader in = makeLineReader(file.get());
  NavigationReader reader;
  NavigationStore store;
  BroadcastReading reading;
  ConversionError error;
  ASSERT_TRUE(readBroadcastRecords(in, reader, store, reading, error)) << error.message;

  Sums sums[kGroups];
  const bool fromGrg[kGroups] = {true, true, true, false, false, false};
  const bool fromSecond[kGroups] = {false, false, false, true, true, true};
  compare(store, "GRG0MGXFIN_20201770000_01D_15M_ORB.SP3.gz", fromGrg, sums);
  compare(store, "Sta21114.sp3.gz", fromSecond, sums);

  // The broadcast accuracy each system publishes, as a 3-D RMS with the antenna offset:
  // GPS and Galileo 1 to 2 m, GLONASS and BeiDou's MEO/IGSO a few metres, the GEOs more.
  const double limits[kGroups] = {3.0, 6.0, 3.0, 6.0, 25.0, 5.0};
  for (int g = 0; g < kGroups; ++g) {
    SCOPED_TRACE(kGroupNames[g]);
    ASSERT_GT(sums[g].count, 0);
    const double rms = std::sqrt(sums[g].squares / static_cast<double>(sums[g].count));
    char line[160];
    std::snprintf(line, sizeof line,
                  "orbit check %-16s %6ld positions  RMS 3-D %6.2f m  largest %7.2f m\n",
                  kGroupNames[g], sums[g].count, rms, sums[g].largest);
    std::cout << line;
    EXPECT_LT(rms, limits[g]);
  }
}

}  // namespace
