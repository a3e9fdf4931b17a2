// What the units that read observation epochs and choose among them share; private to
// rinex_std. The small readers are inline here: they run on every line.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "rinex_std/line_reader.h"
#include "rinex_std/observation_field.h"
#include "rinex_std/observation_reader.h"

namespace obs_reading {

constexpr int kFieldsPerLine = 5;  // RINEX 2 observation fields per line

// Every slot of a satellite before any value is taken: the value missing.
struct MissingSlots {
  char text[kSlotWidth * kMaxSlots];
  constexpr MissingSlots() : text() {
    for (std::size_t k = 0; k < kMaxSlots; ++k) {
      for (std::size_t i = 0; i < kSlotWidth; ++i) text[kSlotWidth * k + i] = ' ';
      const char value[] = "0.000";
      for (std::size_t i = 0; i < 5; ++i) text[kSlotWidth * k + kSlotValueWidth - 5 + i] = value[i];
    }
  }
};
inline constexpr MissingSlots kMissingSlots;

inline bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

inline bool isKnownSystem(char system) {
  switch (system) {
    case 'G':
    case 'R':
    case 'E':
    case 'S':
    case 'C':
    case 'J':
    case 'I':
      return true;
    default:
      return false;
  }
}

// A list entry as receivers write it: the system (blank for GPS) and a PRN of one or two
// digits, blank-padded or zero-padded. False leaves anything else to the full reading.
inline bool readPlainListEntry(std::string_view line, int firstColumn, ObservedSatellite& entry) {
  const auto at = static_cast<std::size_t>(firstColumn - 1);
  if (at + 3 > line.size()) return false;
  const char system = line[at] == ' ' ? 'G' : line[at];
  const char tens = line[at + 1];
  const char units = line[at + 2];
  if (!isDigit(units) || (tens != ' ' && !isDigit(tens))) return false;
  if (system != 'G' && !isKnownSystem(system)) return false;
  entry.prn = (tens == ' ' ? 0 : 10 * (tens - '0')) + (units - '0');
  entry.system = system;
  return entry.prn >= 1;
}

// GnssSystem of a list entry's letter, -1 for none.
inline signed char systemIndexOf(char system) {
  switch (system) {
    case 'G':
      return 0;
    case 'R':
      return 1;
    case 'E':
      return 2;
    case 'C':
      return 3;
    case 'J':
      return 4;
    case 'I':
      return 5;
    case 'S':
      return 6;
    default:
      return -1;
  }
}

// Every slot missing; a copy of fixed size, which compilers make a few vector moves.
// systemsRead is ObservationReader::systemsRead.
inline void startEntry(ObservedSatellite& entry, unsigned systemsRead) {
  entry.gps = entry.system == 'G';
  entry.systemIndex = systemIndexOf(entry.system);
  entry.read =
      entry.systemIndex >= 0 && (systemsRead >> static_cast<unsigned>(entry.systemIndex) & 1u) != 0;
  entry.hasCode = false;
  std::memcpy(entry.slots, kMissingSlots.text, sizeof kMissingSlots.text);
}

// A line laid out as a RINEX 2 epoch line: two-digit year, month, day, hour and minute
// fields, the seconds' decimal point and a flag digit where they belong. Where a reading
// that lost its place takes up again.
inline bool looksLikeRinex2Epoch(std::string_view line) {
  if (line.size() < 32) return false;
  for (const std::size_t at : {2u, 5u, 8u, 11u, 14u}) {
    if (!isDigit(line[at]) || line[at + 1] != ' ') return false;
  }
  return line[18] == '.' && isDigit(line[28]);
}

struct Reading {
  ObservationReader& r;
  ConversionError& error;
  long lineNumber() const { return r.in->lineNumber; }
};

bool refuse(ConversionError& error, long lineNumber, std::string message);
bool fail(Reading& c, std::string message);

// The columns and slots of the current types of every system read, worked out again
// whenever the types change.
void updateColumns(ObservationReader& r);

// Window, decimation and satellite choice for one epoch of observations. taken says it
// passes; done is set past the window's end.
void chooseEpoch(ObservationReader& r, bool& taken, bool& done);

// End of file inside an epoch's observations: the epoch is dropped and reading ends, so
// every complete epoch before it is kept.
bool readLineInside(Reading& c, std::string_view& line, const char* what, bool insideEpoch);

// Flag 2 to 5: the special records are header records; a new set of types or a new
// position takes effect from here.
bool readEvent(Reading& c, int count);

bool readFlag(Reading& c, std::string_view field, int& flag);
bool readCount(Reading& c, std::string_view line, int firstColumn, int& count);
bool readStamp(Reading& c, std::string_view line, const int columns[6], int yearWidth);
bool readClock(Reading& c, std::string_view field);

// Any list entry, with the message for an unreadable one; the plain case
// (readPlainListEntry) is tried first where the entries are read, so that it is inlined there.
bool readUnusualListEntry(Reading& c, std::string_view line, int firstColumn,
                          ObservedSatellite& entry);

// The observation field at start of line, column type of the header's types, into its slot.
bool takeField(Reading& c, std::string_view line, std::size_t start, int type,
               ObservedSatellite& entry);

// Reads one epoch record from its first line; observations says it holds observations
// (flag 0 or 1) rather than an event or cycle slips.
bool readRinex2Epoch(Reading& c, std::string_view line, bool& observations);
bool readRinex3Epoch(Reading& c, std::string_view line, bool& observations);

}  // namespace obs_reading
