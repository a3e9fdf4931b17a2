#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "gnss/satellite.h"
#include "rinex_std/civil_time.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/obs_header.h"
#include "store/data_store.h"

// Streaming reader of standard RINEX observation files (2.10/2.11, 3.00 to 3.05) by their
// columns: the header once, then one epoch at a time, GPS satellites only unless other
// systems are asked for (ObservationOptions::systems), memory flat whatever the length of
// the file.
//
//   LineReader in = makeLineReader(file);          // plain or gzip, told by its first bytes
//   ObservationReader reader;
//   if (!openObservations(in, options, reader, error)) ...   // header read, code found
//   // optional, before the first epoch: chooseSlots(reader, {...}, codeSlot)
//   while (nextObservationEpoch(reader, error)) {
//     const ObservedEpoch& epoch = reader.epoch;
//     for (const ObservedSatellite* sat : epoch.chosen) ... slotValue(*sat, reader.codeSlot)
//   }
//   if (!error.message.empty()) ...               // refused; otherwise the end was reached
//
// Epochs come out only when they pass the options: inside the window, not decimated, with
// at least one satellite of a system asked that has a non-zero value of its system's chosen
// code (each system its own: SystemChoice); every other one is
// counted in reader.counts. Events (flags 2 to 5) are read as header records; flag-6 epochs
// are skipped.

// What to read. The defaults are the interactive program's capacities: 30 epochs of at most
// 20 satellites.
struct ObservationOptions {
  std::string code = "C1";  // C1, P1, C2, P2, C5 or a RINEX 3 code type (C1C, C2W, ...)
  bool hasStart = false;
  EpochTime start;  // first epoch taken, inclusive
  bool hasEnd = false;
  EpochTime end;                       // last epoch taken, inclusive
  double interval = 0.0;               // s between epochs taken; 0 keeps every epoch
  int maxEpochs = kMaxEpochs;          // epochs taken; 0 for no limit
  int maxSatellites = kMaxSatellites;  // chosen per epoch, at least 1; the first in file order stay
  std::string sourceName;              // the input's name, for messages and comments
  std::string fourthType;  // tavorin-prep: a 2.11 type (P2) written fourth when the file has it
  // The systems whose satellites are given out (GPS alone unless asked), and the code of each
  // system other than GPS by GnssSystem (empty: the system's usual code); GPS's is code.
  unsigned systems = systemBit(GnssSystem::gps);
  std::string systemCode[kSystemCount];
};

// Slots: the source types whose values each satellite carries, by slot number.
constexpr int kMaxSlots = 4;
// A slot holds its value right-justified in its first 14 columns as the file wrote it
// (0.000 when the field is blank), then two bytes of no meaning (the field's flags or
// blanks).
constexpr std::size_t kSlotWidth = 16;
constexpr std::size_t kSlotValueWidth = 14;

// One satellite of an epoch.
struct ObservedSatellite {
  char system = 'G';  // G, R, E, S, C, J or I
  int prn = 0;
  bool gps = true;   // false also for the satellites of a flag-6 epoch
  bool read = true;  // of a system asked for whose code the file has; false in flag-6 epochs
  signed char systemIndex = 0;  // GnssSystem of system, -1 for none
  bool hasCode = false;         // its system's chosen code's value is there and not zero
  // Slot k in bytes kSlotWidth * k to kSlotWidth * k + 15, then room for copies the reader
  // makes of fields no slot wants.
  char slots[kSlotWidth * (kMaxSlots + 1)] = {};
};

// One epoch as read. Valid until the next nextObservationEpoch.
struct ObservedEpoch {
  long line = 0;  // number of its epoch line
  int year = 0;   // four digits (RINEX 2's two are widened: 80-99 are 19xx)
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;       // s of the minute
  char secondText[11] = {};  // the seconds as written, without blanks (not terminated)
  std::size_t secondLength = 0;
  int flag = 0;                                  // 0 or 1 for epochs given out
  bool hasClock = false;                         // receiver clock offset written on the epoch line
  double clock = 0.0;                            // s, 0 when absent
  std::vector<ObservedSatellite> satellites;     // every satellite of the epoch, file order
  std::vector<const ObservedSatellite*> chosen;  // of the systems asked, with the code, up to
                                                 // the limit

  std::string_view secondAsWritten() const { return std::string_view(secondText, secondLength); }
};

// What was left out, counted.
struct ObservationCounts {
  long epochsTaken = 0;
  long satellitesTaken = 0;
  long epochsBeforeStart = 0;
  long epochsDecimated = 0;
  long epochsWithoutCode = 0;      // no satellite of the systems asked with its code left
  long events = 0;                 // epoch flags 2 to 5
  long eventRecords = 0;           // special records that followed them
  long cycleSlipEpochs = 0;        // epoch flag 6
  long nonGpsSatellites = 0;       // of systems not asked for (GPS alone: every other system)
  long satellitesWithoutCode = 0;  // of systems asked, without their code (also every one of a
                                   // system whose code the file lacks)
  long satellitesTakenBySystem[kSystemCount] = {};        // by GnssSystem
  long satellitesWithoutCodeBySystem[kSystemCount] = {};  // by GnssSystem
  long satellitesOverLimit = 0;
  bool stoppedAtLimit = false;      // the epoch limit was reached
  bool stoppedAfterWindow = false;  // an epoch after the window's end was met
  bool stoppedAtNewSite = false;    // an event moved the approximate position
  bool stoppedInsideEpoch = false;  // the file ends inside its last epoch, which is dropped
  long cutEpochLine = 0;            // that epoch's line
  long malformedEpochs = 0;         // left out for a line that could not be read
  long lastLineRead = 0;            // set when reading ends
};

// A LineLayout says where the fields of one RINEX 2 observation line go: always five moves
// (a line's fields), those no slot wants into the satellite's spare room.
struct LineLayout {
  int fields = 0;
  unsigned char from[5] = {};
  unsigned char to[5] = {};
  int code = -1;  // the move that is the code, -1 for none
};

// What is read of one system's satellites (by GnssSystem). GPS's choice is also in the
// reader's codeType, slotTypes, codeSlot, ... below; chooseSlots sets both.
struct SystemChoice {
  bool asked = false;        // in options.systems
  std::string codeType;      // the code as the file names it; empty when lacking or not asked
  std::string secondType;    // second code for the ionosphere-free combination, the first
                             // present of the system's usual ones; empty when none
  std::string fallbackType;  // another second code, taken where secondType is blank
  char codeBand = '1';       // RINEX 3 band digits of the three (BeiDou B1I always '2')
  char secondBand = '2';
  char fallbackBand = '2';
  std::vector<std::string> slotTypes;  // as ObservationReader::slotTypes, for this system
  int codeSlot = 0;
  int secondSlot = -1;    // after openObservations: slots of secondType and fallbackType, -1
  int fallbackSlot = -1;  // where lacking (chooseSystemSlots sets them -1)
  // Internal: the columns of the system's types.
  std::vector<int> slotOfColumn;
  std::vector<int> columnOfSlot;
  std::vector<LineLayout> lineLayouts;
  std::vector<char> missingRow;
  std::vector<char> row;
};

struct ObservationReader {
  LineReader* in = nullptr;
  ObservationOptions options;
  ObservationHeader header;  // version, position, marker, types, ...; events update it
  int codeColumn = -1;       // of the chosen code among header.types
  std::string codeType;      // that type as the file names it (C1, C1C, ...)
  // Slots. After openObservations: 0 the code, then P1, C1 and P2 as the file has them (for
  // RINEX 3 their usual types: C1W..., C1C..., C2W, C2P, ...); -1 for a type the file lacks.
  std::vector<std::string> slotTypes;  // source type of each slot; empty: never filled
  int codeSlot = 0;
  int p1Slot = -1;
  int c1Slot = -1;
  int p2Slot = -1;
  // Every system's choice, by GnssSystem; systemsRead is the set of systemBit of those asked
  // whose code the file has, systemsWithoutCode of those asked whose code it lacks.
  SystemChoice systems[kSystemCount];
  unsigned systemsRead = 0;
  unsigned systemsWithoutCode = 0;
  ObservedEpoch epoch;
  ObservationCounts counts;
  std::vector<ReaderWarning> warnings;  // the first kMaxWarnings
  long warningCount = 0;                // all of them
  // Internal.
  bool haveLastTaken = false;
  EpochTime lastTaken;
  bool finished = false;
  std::string pendingLine;  // an epoch line met while leaving a malformed epoch, read next
};

// Reads the header and finds the chosen code of every system asked. False with error (naming
// the line) for a file that is not an observation file of those versions, a malformed header,
// or one without the code of any system asked (GPS alone: without the code). A system asked
// whose code the file lacks gives no satellites, with a warning.
bool openObservations(LineReader& in, const ObservationOptions& options, ObservationReader& reader,
                      ConversionError& error);

// Sets the slots before the first epoch: types[k] is the source type of slot k (as in
// header.types, or empty for a slot never filled), codeSlot the one holding the code (its
// type must be reader.codeType). At most kMaxSlots. p1Slot, c1Slot and p2Slot are then -1.
void chooseSlots(ObservationReader& reader, const std::vector<std::string>& types, int codeSlot);

// The same for a system's satellites (GPS: chooseSlots); its codeType must be in types at
// codeSlot. Its secondSlot and fallbackSlot are then -1.
void chooseSystemSlots(ObservationReader& reader, GnssSystem system,
                       const std::vector<std::string>& types, int codeSlot);

// Reads up to the next epoch that passes the options and makes it reader.epoch. False at
// the end (error.message empty: end of file, epoch limit, past the window, new site, or a
// file cut inside its last epoch, each said in counts) or with error when the input cannot
// be read on (a line too long, a failing stream). An epoch with a line that cannot be read
// is left out with a warning naming the line, counted in counts.malformedEpochs, and the
// reading goes on at the next epoch line.
// A header whose system letter says another system while the data hold GPS satellites is
// overruled by the data, with a warning at the first epoch taken.
bool nextObservationEpoch(ObservationReader& reader, ConversionError& error);

// The value in slot k of a satellite, in the file's units (m for codes); 0.0 when missing
// or for a slot of -1.
double slotValue(const ObservedSatellite& satellite, int slot);

// The 14 columns of slot k, right-justified.
inline std::string_view slotText(const ObservedSatellite& satellite, int slot) {
  return std::string_view(satellite.slots + kSlotWidth * static_cast<std::size_t>(slot),
                          kSlotValueWidth);
}
