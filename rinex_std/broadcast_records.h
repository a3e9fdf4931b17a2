#pragma once

#include <string>
#include <vector>

#include "gnss/navigation_store.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/navigation_reader.h"

// The records of every system of navigation files into the lab's navigation store: the
// Keplerian ones (GPS, Galileo, BeiDou, QZSS, NavIC) and the state vectors (GLONASS, SBAS),
// every time in GPS time. BeiDou's BDT is GPS time less 14 s (its week less 1356), Galileo's
// GST and QZSS's time run with GPS time, GLONASS records are written in UTC.

// Why a record is left out; empty when it was stored.
std::string storeNavigationRecord(const NavigationRecord& record, NavigationStore& store);

// What a whole file gave.
struct BroadcastReading {
  long stored[7] = {};                  // records stored, by GnssSystem
  long leftOut = 0;                     // records no satellite of their system can have
  std::vector<ReaderWarning> warnings;  // the first kMaxWarnings of the records left out
  long warningCount = 0;
};

// Reads a whole navigation file of any system (the reader is set to keep every system)
// and appends its records to the store. A refused file leaves the store as it was.
bool readBroadcastRecords(LineReader& in, NavigationReader& reader, NavigationStore& store,
                          BroadcastReading& reading, ConversionError& error);
