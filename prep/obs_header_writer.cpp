/*
 * Builds the text header of a RINEX 2.11 GPS observation file by appending labelled records to a
 * string that the caller owns. Each record is laid out in fixed-width columns and then closed with
 * its label, one scratch string being cleared and reused between records. Text taken from the
 * source passes through a filter first, since a stray label word in it would mislead a reader that
 * works by tokens.
 */
#include "prep/obs_header_writer.h"

#include <cstdio>
#include <ctime>

#include "rinex_std/rinex_fields.h"

namespace {

// Each value takes at least 14 columns with four decimals, so 4075580.3111 gets two leading blanks
// and three such values fill 42 columns. snprintf cuts off anything beyond the buffer instead of
// overrunning it.
void appendTriple(std::string& out, const double values[3], const char* label) {
  char data[64];
  std::snprintf(data, sizeof data, "%14.4f%14.4f%14.4f", values[0], values[1], values[2]);
  appendHeaderLine(out, data, label);
}

// The result is 19 characters, which fits the 20 columns left after the program and run-by fields.
// It is empty if gmtime fails.
std::string creationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = "";
  if (const std::tm* parts = std::gmtime(&now)) {
    utc = *parts;
    std::strftime(text, sizeof text, "%Y%m%d %H%M%S UTC", &utc);
  }
  return text;
}

// Text copied from the source as the output may carry it: a field holding a word the
// token reader would take for a label is left blank.
std::string safeText(const std::string& text) {
  return hasReservedWord(text) ? std::string() : text;
}

}  // namespace

void appendObservationHeader(std::string& out, const ObservationHeader& header,
                             const std::vector<std::string>& outputTypes,
                             const std::vector<std::string>& comments, double interval,
                             const EpochStamp& first) {
  appendHeaderLine(out, "     2.11           OBSERVATION DATA    G (GPS)", "RINEX VERSION / TYPE");
  std::string data;
  appendLeft(data, "tavorin-prep", 40);
  data += creationDate();
  appendHeaderLine(out, data, "PGM / RUN BY / DATE");
  for (const std::string& comment : comments) appendHeaderLine(out, comment, "COMMENT");
  appendHeaderLine(out, safeText(header.markerName), "MARKER NAME");
  const std::string markerNumber = safeText(header.markerNumber);
  // A number that is missing or was blanked by safeText drops the whole record, while MARKER NAME
  // is written even when blank.
  if (!markerNumber.empty()) appendHeaderLine(out, markerNumber, "MARKER NUMBER");
  data.clear();
  appendLeft(data, safeText(header.observer), 20);
  data += safeText(header.agency);
  appendHeaderLine(out, data, "OBSERVER / AGENCY");
  data.clear();
  // A blanked field still takes its 20 columns, so the fields after it stay in place.
  for (const std::string& field : header.receiver) appendLeft(data, safeText(field), 20);
  appendHeaderLine(out, data, "REC # / TYPE / VERS");
  data.clear();
  for (const std::string& field : header.antenna) appendLeft(data, safeText(field), 20);
  appendHeaderLine(out, data, "ANT # / TYPE");
  appendTriple(out, header.approx, "APPROX POSITION XYZ");
  appendTriple(out, header.antennaDelta, "ANTENNA: DELTA H/E/N");
  data.clear();
  appendUnsigned(data, static_cast<unsigned>(header.wavelengthFactor[0]), 6, false);
  appendUnsigned(data, static_cast<unsigned>(header.wavelengthFactor[1]), 6, false);
  appendHeaderLine(out, data, "WAVELENGTH FACT L1/2");
  data.clear();
  appendUnsigned(data, static_cast<unsigned>(outputTypes.size()), 6, false);
  for (const std::string& type : outputTypes) appendRight(data, type, 6);
  appendHeaderLine(out, data, "# / TYPES OF OBSERV");
  // Zero or a negative interval means unknown and leaves the record out; 30 is written as 30.000
  // after four blanks.
  if (interval > 0.0) {
    char text[32];
    std::snprintf(text, sizeof text, "%10.3f", interval);
    appendHeaderLine(out, text, "INTERVAL");
  }
  // Zero is a real value and is written; only a negative one omits the record, which also keeps
  // the cast to unsigned valid.
  if (header.clockOffsetApplied >= 0) {
    data.clear();
    appendUnsigned(data, static_cast<unsigned>(header.clockOffsetApplied), 6, false);
    appendHeaderLine(out, data, "RCV CLOCK OFFS APPL");
  }
  if (header.leapSeconds >= 0) {
    data.clear();
    appendUnsigned(data, static_cast<unsigned>(header.leapSeconds), 6, false);
    appendHeaderLine(out, data, "LEAP SECONDS");
  }
  data.clear();
  appendUnsigned(data, static_cast<unsigned>(first.year), 6, false);
  appendUnsigned(data, static_cast<unsigned>(first.month), 6, false);
  appendUnsigned(data, static_cast<unsigned>(first.day), 6, false);
  appendUnsigned(data, static_cast<unsigned>(first.hour), 6, false);
  appendUnsigned(data, static_cast<unsigned>(first.minute), 6, false);
  // Five 6-column integers and these 13 columns make 43, so the time system lands in columns
  // 49-51.
  appendRight(data, first.second, 13);
  data += "     GPS";
  appendHeaderLine(out, data, "TIME OF FIRST OBS");
  appendHeaderLine(out, "", "END OF HEADER");
}
