#pragma once

#include <string>
#include <vector>

#include "gnss/gnss_time.h"
#include "gnss/satellite.h"
#include "rinex_std/line_reader.h"

// Streaming reader of SP3-c and SP3-d precise orbit files (positions, and clocks where
// given) of every system, by their columns:
//
//   Sp3Reader reader;
//   if (!openSp3(in, reader, error)) ...             // header: satellites, time system
//   while (nextSp3Epoch(reader, error)) {
//     for (const Sp3Position& p : reader.epoch.satellites) ...
//   }
//   if (!error.message.empty()) ...                  // refused, naming the line
//
// Velocity (V) and correlation (EP, EV) lines are passed over. Positions are turned from km
// to m and clocks from microseconds to seconds; epochs are taken to GPS time from the
// file's time system (GPS, GAL and QZS as they are, BDT + 14 s, UTC and TAI by their
// offsets, GLO as UTC + 3 h).

struct Sp3Header {
  char version = ' ';            // c or d
  char kind = ' ';               // P (positions) or V (positions and velocities)
  GpsTime start;                 // first epoch, GPS time
  int epochCount = 0;            // as the header says
  double interval = 0.0;         // s
  std::string coordinateSystem;  // e.g. IGb14
  std::string orbitType;         // e.g. FIT
  std::string agency;
  std::string timeSystem;               // GPS when the file leaves it blank (SP3-a/b habit)
  std::vector<SatelliteId> satellites;  // of the header's list, in its order
};

struct Sp3Position {
  SatelliteId satellite;
  double position[3];  // m
  bool hasPosition;    // false where the file writes 0.000000 (bad or absent)
  double clock;        // s
  bool hasClock;       // false where the file writes 999999.999999 or blank
};

struct Sp3Epoch {
  GpsTime time;  // GPS time
  long line = 0;
  std::vector<Sp3Position> satellites;  // in file order
};

struct Sp3Reader {
  LineReader* in = nullptr;
  Sp3Header header;
  Sp3Epoch epoch;  // the last epoch read
  long epochsRead = 0;
  bool sawEnd = false;                  // the EOF line was met
  std::vector<ReaderWarning> warnings;  // the first kMaxWarnings
  long warningCount = 0;
  // Internal.
  double timeOffset = 0.0;  // s, GPS time - file time
  int startYear = 0;
  int startMonth = 0;
  int startDay = 0;
  std::string_view pending;
  bool hasPending = false;
};

// Reads the header up to the first epoch line. False with error for a file that is not
// SP3, an SP3 version other than c and d, or a malformed header.
bool openSp3(LineReader& in, Sp3Reader& reader, ConversionError& error);

// Reads the next epoch and its records into reader.epoch. False at the end (error.message
// empty) or with error, naming the line.
bool nextSp3Epoch(Sp3Reader& reader, ConversionError& error);
