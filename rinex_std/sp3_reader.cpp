/*
 * Reads SP3 orbit text line by line, one epoch at a time. openSp3 goes through the header and
 * stops at the first epoch line, which it leaves in pending; nextSp3Epoch starts from that line
 * and leaves the following epoch line there in turn. The time offset that the header settles is
 * added to every epoch time, so openSp3 must succeed first. An empty error.message is what tells
 * the end of the file from a failure, so the caller has to pass in an error whose message is
 * empty.
 */
#include "rinex_std/sp3_reader.h"

#include "rinex_std/civil_time.h"
#include "rinex_std/rinex_fields.h"

namespace {

// SP3 writes 999999.999999 for a clock it does not know; anything this large is that.
constexpr double kBadClock = 999999.0;  // microseconds

// Holds references only, so it must not outlive the reader and error of the call that builds it.
struct Reading {
  Sp3Reader& r;
  ConversionError& error;
  long lineNumber() const { return r.in->lineNumber; }
};

// Always returns false, so that a caller can report and leave in one return statement.
bool fail(Reading& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

void warn(Sp3Reader& r, long lineNumber, std::string message) {
  addWarning(r.warnings, r.warningCount, lineNumber, std::move(message));
}

std::string columns(int first, int width) {
  return "colunas " + std::to_string(first) + "-" + std::to_string(first + width - 1);
}

// Year, month, day, hour, minute and seconds at the columns SP3 gives them on its first line
// and its epoch lines (year at 4, seconds at 21-31).
GpsTime shifted(GpsTime time, double seconds) {
  // Carries into the neighbouring week: 604795 s plus 14 s becomes 9 s of the next week, and a
  // negative sum borrows from the week before.
  time.secondsOfWeek += seconds;
  while (time.secondsOfWeek >= kWeekSeconds) {
    time.secondsOfWeek -= kWeekSeconds;
    ++time.week;
  }
  while (time.secondsOfWeek < 0.0) {
    time.secondsOfWeek += kWeekSeconds;
    --time.week;
  }
  return time;
}

bool readCalendar(Reading& c, std::string_view line, GpsTime& time, const char* what,
                  int* date = nullptr) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  double second = 0.0;
  if (!parseIntField(column(line, 4, 4), year) || !parseIntField(column(line, 9, 2), month) ||
      !parseIntField(column(line, 12, 2), day) || !parseIntField(column(line, 15, 2), hour) ||
      !parseIntField(column(line, 18, 2), minute) ||
      !parseFixedField(column(line, 21, 11), second)) {
    return fail(c, c.lineNumber(), std::string("data ou hora ilegivel ") + what);
  }
  // Seconds may reach 60.x, which leaves room for a leap second. The field parsers accept a minus
  // sign, so negative times are ruled out here.
  if (year < 1980 || year > 2099 || !isValidDate(year, month, day) || hour > 23 || hour < 0 ||
      minute < 0 || minute > 59 || second < 0.0 || second >= 61.0) {
    return fail(c, c.lineNumber(), std::string("data ou hora impossivel ") + what);
  }
  time = computeGpsTime(year, month, day, hour, minute, second);
  if (date != nullptr) {
    date[0] = year;
    date[1] = month;
    date[2] = day;
  }
  return true;
}

// A satellite as SP3 writes it: a system letter and two digits, or (older files) a blank
// or no letter for GPS.
bool parseSatellite(std::string_view field, SatelliteId& satellite) {
  // column returns a shorter view when the line ends early, so a cut field is refused here before
  // field[0] is read.
  if (field.size() != 3) return false;
  GnssSystem system = GnssSystem::gps;
  if (field[0] != ' ' && !systemOfLetter(field[0], system)) return false;
  int number = 0;
  const std::string_view digits = field.substr(1);
  if (!parseIntField(digits, number) || number < 1 || number > kMaxSatelliteNumber) return false;
  satellite = {system, number};
  return true;
}

bool readFirstLine(Reading& c, std::string_view line) {
  Sp3Header& h = c.r.header;
  if (line.size() < 2 || line[0] != '#' || line[1] == '#') {
    return fail(c, c.lineNumber(), "nao e um arquivo SP3 (a primeira linha nao comeca com #)");
  }
  h.version = line[1];
  if (h.version != 'c' && h.version != 'd') {
    return fail(c, c.lineNumber(),
                std::string("versao SP3 '") + h.version + "' nao suportada (so SP3-c e SP3-d)");
  }
  const std::string_view kind = column(line, 3, 1);
  h.kind = kind.empty() ? ' ' : kind[0];
  if (h.kind != 'P' && h.kind != 'V') {
    return fail(c, c.lineNumber(), "coluna 3 da primeira linha deve ser P ou V");
  }
  int date[3] = {};
  // h.start is still in file time here. takeTimeSystem shifts it once the time system is known,
  // and needs the date to find the leap seconds.
  if (!readCalendar(c, line, h.start, "na primeira linha", date)) return false;
  c.r.startYear = date[0];
  c.r.startMonth = date[1];
  c.r.startDay = date[2];
  if (!parseIntField(column(line, 33, 7), h.epochCount) || h.epochCount < 0) {
    return fail(c, c.lineNumber(), "numero de epocas ilegivel nas colunas 33-39");
  }
  h.coordinateSystem = std::string(trimBlanks(column(line, 47, 5)));
  h.orbitType = std::string(trimBlanks(column(line, 53, 3)));
  h.agency = std::string(trimBlanks(column(line, 57, 4)));
  return true;
}

bool readSatelliteLine(Reading& c, std::string_view line, int& declared) {
  Sp3Header& h = c.r.header;
  // The count is read from the first + line only; declared stays -1 until then, and later lines
  // just add satellites.
  if (h.satellites.empty() && declared < 0) {
    if (!parseIntField(column(line, 4, 3), declared) || declared < 1 || declared > 999) {
      return fail(c, c.lineNumber(), "numero de satelites ilegivel nas colunas 4-6");
    }
  }
  for (int k = 0; k < 17; ++k) {
    const int first = 10 + 3 * k;
    const std::string_view field = column(line, first, 3);
    // The limit comes first so that columns after the last announced satellite are not parsed.
    // With 20 announced, the first line gives 17 and the second stops after 3.
    if (static_cast<int>(h.satellites.size()) >= declared) break;
    // The list's unused places hold 0.
    if (trimBlanks(field) == "0" || isBlank(field)) break;
    SatelliteId satellite;
    if (!parseSatellite(field, satellite)) {
      return fail(c, c.lineNumber(),
                  "satelite ilegivel nas " + columns(first, 3) + ": '" + std::string(field) + "'");
    }
    h.satellites.push_back(satellite);
  }
  return true;
}

bool takeTimeSystem(Reading& c, long lineNumber) {
  Sp3Header& h = c.r.header;
  // A blank or ccc, the format's placeholder, counts as GPS. This must precede the comparisons,
  // which read the same string through s.
  if (h.timeSystem.empty() || h.timeSystem == "ccc") h.timeSystem = "GPS";
  const std::string& s = h.timeSystem;
  // GPS - UTC on the first day (UTC and GLONASS files).
  int leap = 0;
  if (s == "UTC" || s == "GLO")
    leap = gpsMinusUtcSeconds(c.r.startYear, c.r.startMonth, c.r.startDay);
  if (s == "GPS" || s == "GAL" || s == "QZS" || s == "IRN") {
    c.r.timeOffset = 0.0;
  } else if (s == "BDT") {
    c.r.timeOffset = 14.0;
  } else if (s == "TAI") {
    c.r.timeOffset = -19.0;
  } else if (s == "UTC") {
    c.r.timeOffset = leap;
  } else if (s == "GLO") {
    // GLONASS time is three hours ahead of UTC: with 18 leap seconds the offset is 18 - 10800 =
    // -10782 s.
    c.r.timeOffset = leap - 3.0 * 3600.0;
  } else {
    return fail(c, lineNumber, "sistema de tempo SP3 desconhecido: '" + s + "' (colunas 10-12)");
  }
  h.start = shifted(h.start, c.r.timeOffset);
  return true;
}

bool readHeader(Reading& c) {
  Sp3Header& h = c.r.header;
  std::string_view line;
  if (!readNextLine(*c.r.in, line, c.error)) {
    // An empty message means that the file ended; a message already set is kept.
    if (c.error.message.empty()) fail(c, 0, "arquivo vazio");
    return false;
  }
  if (!readFirstLine(c, line)) return false;
  if (!readNextLine(*c.r.in, line, c.error) || line.size() < 2 || line[0] != '#' ||
      line[1] != '#') {
    if (c.error.message.empty()) fail(c, c.lineNumber(), "segunda linha SP3 (##) esperada");
    return false;
  }
  if (!parseFixedField(column(line, 25, 14), h.interval) || h.interval <= 0.0) {
    return fail(c, c.lineNumber(), "intervalo entre epocas ilegivel nas colunas 25-38");
  }
  int declared = -1;
  bool sawTimeSystem = false;
  long timeSystemLine = 0;
  for (;;) {
    if (!readNextLine(*c.r.in, line, c.error)) {
      if (c.error.message.empty()) {
        fail(c, c.lineNumber(), "fim do arquivo antes da primeira epoca (*)");
      }
      return false;
    }
    // The blank in second place separates satellite lists from the ++ lines, which are passed over
    // further down.
    if (line.size() >= 2 && line[0] == '+' && line[1] == ' ') {
      if (!readSatelliteLine(c, line, declared)) return false;
    } else if (line.size() >= 2 && line[0] == '%' && line[1] == 'c') {
      // Only the first %c line is used for the time system; a later one would overwrite it.
      if (!sawTimeSystem) {
        sawTimeSystem = true;
        timeSystemLine = c.lineNumber();
        h.timeSystem = std::string(trimBlanks(column(line, 10, 3)));
      }
    } else if (!line.empty() && line[0] == '*') {
      // The epoch line is kept for nextSp3Epoch. No line is read before it is used, so the view
      // and the reader's line number still belong to it.
      c.r.pending = line;
      c.r.hasPending = true;
      break;
    } else if (line.rfind("EOF", 0) == 0) {
      c.r.sawEnd = true;
      break;
    } else if (!(line.size() >= 2 && (line.substr(0, 2) == "++" || line.substr(0, 2) == "%f" ||
                                      line.substr(0, 2) == "%i" || line.substr(0, 2) == "/*"))) {
      return fail(c, c.lineNumber(), "linha de cabecalho SP3 desconhecida");
    }
  }
  // Without a + line declared is still -1, which never equals a size, so such a header is refused
  // too.
  if (static_cast<int>(h.satellites.size()) != declared) {
    return fail(c, c.lineNumber(),
                "o cabecalho anuncia " + std::to_string(declared < 0 ? 0 : declared) +
                    " satelites e lista " + std::to_string(h.satellites.size()));
  }
  return takeTimeSystem(c, timeSystemLine);
}

bool readPosition(Reading& c, std::string_view line, Sp3Position& p) {
  if (!parseSatellite(column(line, 2, 3), p.satellite)) {
    return fail(c, c.lineNumber(),
                "satelite ilegivel nas colunas 2-4: '" + std::string(column(line, 2, 3)) + "'");
  }
  double values[4] = {};
  for (int k = 0; k < 4; ++k) {
    const int first = 5 + 14 * k;
    const std::string_view field = column(line, first, 14);
    if (k == 3 && isBlank(field)) {
      // A blank clock takes the bad-clock value, so the one test below covers both forms.
      values[k] = kBadClock;
    } else if (!parseFixedField(field, values[k])) {
      return fail(c, c.lineNumber(), "valor ilegivel nas " + columns(first, 14));
    }
  }
  // Only all three coordinates at zero mean no position; a single zero is a valid value.
  p.hasPosition = !(values[0] == 0.0 && values[1] == 0.0 && values[2] == 0.0);
  for (int k = 0; k < 3; ++k) p.position[k] = values[k] * 1000.0;
  p.hasClock = values[3] < kBadClock;
  p.clock = p.hasClock ? values[3] * 1e-6 : 0.0;
  return true;
}

}  // namespace

bool openSp3(LineReader& in, Sp3Reader& reader, ConversionError& error) {
  reader.in = &in;
  Reading c{reader, error};
  return readHeader(c);
}

bool nextSp3Epoch(Sp3Reader& reader, ConversionError& error) {
  Reading c{reader, error};
  if (reader.sawEnd) return false;
  std::string_view line;
  if (reader.hasPending) {
    line = reader.pending;
    reader.hasPending = false;
  } else {
    for (;;) {
      if (!readNextLine(*reader.in, line, error)) {
        if (error.message.empty()) {
          warn(reader, reader.in->lineNumber, "arquivo SP3 sem a linha EOF no fim");
        }
        return false;
      }
      if (!isBlank(line)) break;
    }
  }
  if (line.rfind("EOF", 0) == 0) {
    reader.sawEnd = true;
    return false;
  }
  if (line.empty() || line[0] != '*') {
    return fail(c, c.lineNumber(), "linha de epoca SP3 (*) esperada");
  }
  Sp3Epoch& epoch = reader.epoch;
  // The epoch is reused, so a caller must copy what it wants to keep before the next call. After a
  // failure it may hold only part of an epoch.
  epoch.satellites.clear();
  epoch.line = c.lineNumber();
  if (!readCalendar(c, line, epoch.time, "na linha de epoca")) return false;
  epoch.time = shifted(epoch.time, reader.timeOffset);
  for (;;) {
    if (!readNextLine(*reader.in, line, error)) {
      // A message means that reading failed. Without one the file just ended: the epoch in hand is
      // still returned, and sawEnd makes the next call return false.
      if (!error.message.empty()) return false;
      warn(reader, reader.in->lineNumber, "arquivo SP3 sem a linha EOF no fim");
      reader.sawEnd = true;
      break;
    }
    // isBlank is also true for an empty line, so line[0] below exists.
    if (isBlank(line)) continue;
    if (line[0] == '*' || line.rfind("EOF", 0) == 0) {
      reader.pending = line;
      reader.hasPending = true;
      break;
    }
    if (line[0] == 'P') {
      Sp3Position p{};
      if (!readPosition(c, line, p)) return false;
      epoch.satellites.push_back(p);
    } else if (!(line[0] == 'V' || line.rfind("EP", 0) == 0 || line.rfind("EV", 0) == 0)) {
      return fail(c, c.lineNumber(), "linha SP3 desconhecida (P, V, EP, EV, * ou EOF)");
    }
  }
  ++reader.epochsRead;
  return true;
}
