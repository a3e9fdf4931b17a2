#pragma once

#include <cstdint>

// Every satellite of every system once: a system and its number, and one index over all of
// them, so that tables of any system are arrays indexed alike.

enum class GnssSystem : std::uint8_t { gps, glonass, galileo, beidou, qzss, irnss, sbas };
constexpr int kSystemCount = 7;

// A set of systems, one bit each in GnssSystem order.
constexpr unsigned systemBit(GnssSystem system) { return 1u << static_cast<unsigned>(system); }
constexpr unsigned kAllSystems = (1u << kSystemCount) - 1u;

// The numbers each system's RINEX files may give, 1 to kMaxSatelliteNumber (RINEX writes
// two digits; SBAS PRN 120 to 158 are written less 100).
constexpr int kMaxSatelliteNumber = 99;
constexpr int kSatelliteIndexCount = kSystemCount * kMaxSatelliteNumber;

struct SatelliteId {
  GnssSystem system = GnssSystem::gps;
  int number = 0;  // PRN or slot, 1 to kMaxSatelliteNumber
};

// The satellite's index, 0 to kSatelliteIndexCount - 1, systems in GnssSystem order; -1
// for a number outside 1 to kMaxSatelliteNumber.
constexpr int satelliteIndex(SatelliteId satellite) {
  if (satellite.number < 1 || satellite.number > kMaxSatelliteNumber) return -1;
  return static_cast<int>(satellite.system) * kMaxSatelliteNumber + satellite.number - 1;
}

// The satellite of an index from satelliteIndex; index must be in range.
constexpr SatelliteId satelliteOfIndex(int index) {
  return {static_cast<GnssSystem>(index / kMaxSatelliteNumber), index % kMaxSatelliteNumber + 1};
}

// The RINEX system letter (G, R, E, C, J, I, S) of a system, and back; false for a letter
// of no system.
char systemLetter(GnssSystem system);
bool systemOfLetter(char letter, GnssSystem& system);
