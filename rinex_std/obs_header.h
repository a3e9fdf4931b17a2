#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gnss/satellite.h"
#include "rinex_std/line_reader.h"

// What the converter takes from an observation header (RINEX 2.xx, 3.00 to 3.05, or 4.00 to
// 4.02, whose records are RINEX 3's).
struct ObservationHeader {
  int majorVersion = 0;     // 2 or 3 (3 for RINEX 4 too)
  std::string versionText;  // as written, e.g. "2.10"
  char system = 'G';        // column 41; a blank is GPS. Any letter is taken: the data decide
  std::vector<std::string> types;  // GPS observation types in file order
  // RINEX 3: each other system's types by GnssSystem, in file order (RINEX 2 files share
  // types among all systems; see typesOf).
  std::vector<std::string> systemTypes[kSystemCount];
  int declaredTypes = -1;    // count of the last types record, -1 before one
  char pendingSystem = ' ';  // system of a types record still taking continuations
  int pendingTypes = 0;      // types still expected on continuation lines
  int pendingDeclared = 0;   // count of the types record still taking them
  bool hasApprox = false;
  double approx[3] = {0.0, 0.0, 0.0};        // m, ECEF
  double antennaDelta[3] = {0.0, 0.0, 0.0};  // m, height, east, north
  std::string markerName;
  std::string markerNumber;
  std::string observer;
  std::string agency;
  std::string receiver[3];           // number, type, version
  std::string antenna[2];            // number, type
  double interval = 0.0;             // s, 0 when not given
  std::string timeSystem;            // of TIME OF FIRST OBS, blank when not given
  int clockOffsetApplied = -1;       // RCV CLOCK OFFS APPL, -1 when not given
  int leapSeconds = -1;              // -1 when not given
  int wavelengthFactor[2] = {1, 1};  // default WAVELENGTH FACT L1/2
  // RINEX 3 GLONASS SLOT / FRQ #: the frequency channel (-7 to 13) of each slot, by slot
  // number; kUnknownChannel where the header does not give it (or gives it unreadable).
  static constexpr int kUnknownChannel = 99;
  int glonassChannel[kMaxSatelliteNumber + 1] = {};
  ObservationHeader() {
    for (int& channel : glonassChannel) channel = kUnknownChannel;
  }
};

// Date and time of an epoch as written: four-digit year, the seconds' text kept whole so
// that non-integral seconds survive the conversion.
struct EpochStamp {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  std::string second;  // e.g. "30.0040000"
};

// The observation types of a system's satellites.
const std::vector<std::string>& typesOf(const ObservationHeader& header, GnssSystem system);

// Reads the header up to END OF HEADER. Refuses a file that is not an observation file of
// version 2 or 3.00 to 3.05, lacks observation types of every system asked for (a set of
// systemBit) or APPROX POSITION XYZ, or holds a record it cannot read, naming the line.
bool readObservationHeader(LineReader& in, ObservationHeader& header, ConversionError& error,
                           unsigned systems = systemBit(GnssSystem::gps));

// Takes one header record (of the header, or of an event's header records); records the
// converter does not use are ignored. False with error for a malformed one.
bool applyObservationHeaderLine(std::string_view line, long lineNumber, ObservationHeader& header,
                                ConversionError& error);

// After the last header record: false with error when a types record got fewer types than
// it announced.
bool checkTypeList(const ObservationHeader& header, long lineNumber, ConversionError& error);
