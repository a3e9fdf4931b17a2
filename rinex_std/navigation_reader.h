#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rinex_std/line_reader.h"
#include "store/data_store.h"

// Streaming reader of GPS navigation files (RINEX 2, RINEX 3.00 to 3.05 whose records of
// other systems are skipped and counted, and RINEX 4.00 to 4.02 whose GPS LNAV records are
// read and other messages skipped and counted), by their columns:
//
//   NavigationReader reader;
//   if (!openNavigation(in, reader, error)) ...      // header: version, ionosphere
//   while (nextNavigationRecord(reader, error)) {
//     EphemerisRecord record = toEphemerisRecord(reader.record);
//   }
//   if (!error.message.empty()) ...                  // refused, naming the line
//
// Every value field takes D, d, E or e exponents, and the Fortran form without a letter when
// the exponent has three digits (0.499063314480-269). A blank field is 0.0 (counted); an
// unreadable value in a spare field is 0.0 with a warning; in any other field it refuses the
// file.

struct NavigationHeader {
  int majorVersion = 0;     // 2, 3 or 4
  std::string versionText;  // as written, e.g. "2.10"
  char system = ' ';        // column 41: G, M, another system's letter, or blank
  // Broadcast ionosphere (Klobuchar): ION ALPHA / ION BETA (RINEX 2), IONOSPHERIC CORR
  // GPSA / GPSB (RINEX 3), or RINEX 4's first "> ION G.. LNAV" record (set when the reader
  // meets it among the records, so whole only once they are read). alpha in s, s/semicircle,
  // s/semicircle^2, s/semicircle^3; beta in s, s/semicircle, ...
  bool hasIonAlpha = false;
  bool hasIonBeta = false;
  double ionAlpha[4] = {0.0, 0.0, 0.0, 0.0};
  double ionBeta[4] = {0.0, 0.0, 0.0, 0.0};
  int leapSeconds = -1;  // -1 when not given
  // Where every system is kept, RINEX 3 headers' other broadcast ionosphere models: BeiDou's
  // Klobuchar coefficients (IONOSPHERIC CORR BDSA / BDSB, units as GPS's) and Galileo's NeQuick
  // ai0, ai1, ai2 (GAL: sfu, sfu/degree, sfu/degree^2).
  bool hasBdsAlpha = false;
  bool hasBdsBeta = false;
  double bdsAlpha[4] = {0.0, 0.0, 0.0, 0.0};
  double bdsBeta[4] = {0.0, 0.0, 0.0, 0.0};
  bool hasGalileoIonosphere = false;
  double galileoIonosphere[4] = {0.0, 0.0, 0.0, 0.0};  // ai0, ai1, ai2 and a blank
  // The system of a RINEX 2 file's records (G; R for type G, E for L or E, S for H, J for J
  // or Q), taken when the reader keeps every system.
  char fileSystem = 'G';
};

// One GPS record: PRN, clock epoch and the 31 values in file order (clock bias, drift,
// drift rate, then the seven broadcast-orbit lines), as the store's EphemerisRecord.
struct NavigationRecord {
  long line = 0;  // its first line
  int prn = 0;
  int year = 0;  // four digits (RINEX 2's two are widened: 80-99 are 19xx)
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;
  double values[kEphemerisValues] = {};
  // Where the reader keeps every system: the record's system letter (G, R, E, C, J, I, S),
  // its RINEX 4 message (LNAV, INAV, FNAV, D1, D2, FDMA, SBAS; empty before RINEX 4) and how
  // many of values its lines gave (31 for the Keplerian systems, 15 or 19 for the state
  // vectors of GLONASS and SBAS).
  char system = 'G';
  char message[5] = {};
  int valueCount = kEphemerisValues;
};

struct NavigationReader {
  LineReader* in = nullptr;
  // Set before openNavigation: the records of every system are read, RINEX 2 GLONASS, SBAS,
  // Galileo and QZSS files are taken, and record.system names each record's system. Left
  // false, the reader is the GPS one described above.
  bool everySystem = false;
  NavigationHeader header;
  NavigationRecord record;  // the last record read
  long recordsRead = 0;
  long otherSystemRecords = 0;  // RINEX 3 and 4 records of systems other than GPS
  // RINEX 4 messages skipped: GPS ephemerides other than LNAV (CNAV, CNV2), system time
  // offsets (STO), earth orientation (EOP), ionosphere records not taken (other systems or
  // messages, or GPS LNAV ones after the first).
  long otherGpsMessages = 0;
  long timeOffsetRecords = 0;
  long earthOrientationRecords = 0;
  long ionosphereRecordsSkipped = 0;
  // RINEX 4 messages of other systems that are not read when every system is kept (CNAV,
  // CNV1 to CNV3, L1NV, L1OC, L3OC and the like).
  long otherMessages = 0;
  long blankFields = 0;                 // blank value fields taken as 0.0 (short last lines too)
  long unreadableSpares = 0;            // spare fields that held no number, taken as 0.0
  std::vector<ReaderWarning> warnings;  // the first kMaxWarnings
  long warningCount = 0;                // all of them
  // Internal.
  bool ionosphereFromRecord = false;  // a RINEX 4 ION record gave the coefficients
  std::string_view pending;           // first line of the next record, already read
  bool hasPending = false;
};

// Reads the header up to END OF HEADER. False with error for a file that is not a GPS
// navigation file (other systems, observation, meteorological or Hatanaka-compressed files
// are named for what they are), of another version, or a malformed header.
bool openNavigation(LineReader& in, NavigationReader& reader, ConversionError& error);

// Reads the next GPS record into reader.record. False at the end (error.message empty) or
// with error, naming the line, for a malformed record. When the header's system letter says
// another system but the records are GPS, the records win, with a warning.
bool nextNavigationRecord(NavigationReader& reader, ConversionError& error);

// The record in the store's layout, as the program's reader would take it from a RINEX 2.11
// file: the year's last two digits, the seconds in single precision.
EphemerisRecord toEphemerisRecord(const NavigationRecord& record);
