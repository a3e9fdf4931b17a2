// Reads a navigation file of the standard RINEX layout by its columns, not as words. The
// interactive program's word readers are in rinex/; the two read different layouts and stay
// apart on purpose.
#include "rinex_std/navigation_reader.h"

#include "rinex_std/civil_time.h"
#include "rinex_std/file_kind.h"
#include "rinex_std/rinex_fields.h"

namespace {

// With the three values of the first line this makes 3 + 4 * 7 = 31 values, indexes 0 to 30.
// readOrbitLines demands exactly this many lines; readContinuationLines takes it as the maximum.
constexpr int kOrbitLines = 7;
// Value numbers count from 0: the seventh orbit line starts at 3 + 4 * 6 = 27, so its third and
// fourth values are 29 and 30.
constexpr int kFirstSpare = 29;  // the last orbit line's third and fourth values are spares

// Carries the caller's reader and error by reference through the parsing functions, so it must not
// outlive them. lineNumber() is that of the line last read, which is why functions that read on
// save the first line's number beforehand.
struct Reading {
  NavigationReader& r;
  ConversionError& error;
  long lineNumber() const { return r.in->lineNumber; }
};

// Returns false so that callers can fill the error and leave in one statement.
bool fail(Reading& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

void warn(NavigationReader& r, long lineNumber, std::string message) {
  addWarning(r.warnings, r.warningCount, lineNumber, std::move(message));
}

bool isOtherSystem(char letter) {
  return letter == 'R' || letter == 'E' || letter == 'S' || letter == 'C' || letter == 'J' ||
         letter == 'I';
}

// The system of a RINEX 2 navigation file of another system by its type letter; ' ' for
// none.
char systemOfRinex2Type(char type) {
  // In RINEX 2 the type letter itself names the system, and 'G' there means GLONASS, not GPS. The
  // GPS type 'N' falls to the default and gives ' '.
  switch (type) {
    case 'G':
      return 'R';
    case 'H':
      return 'S';
    case 'L':
    case 'E':
      return 'E';
    case 'J':
    case 'Q':
      return 'J';
    default:
      return ' ';
  }
}

bool readVersionLine(Reading& c, std::string_view line) {
  NavigationHeader& h = c.r.header;
  const std::string_view typeField = column(line, 21, 1);
  const char typeLetter = typeField.empty() ? ' ' : typeField[0];
  // Stays ' ' unless the reader keeps every system, so a GPS-only reader still refuses these files
  // through describeOtherFile just below. That check comes before the label test so that a
  // recognised file of another kind gets its own message.
  const char otherSystem = c.r.everySystem ? systemOfRinex2Type(typeLetter) : ' ';
  const std::string other = describeOtherFile(line);
  if (!other.empty() && otherSystem == ' ') {
    return fail(c, c.lineNumber(), other + "; " + kOnlyGpsFiles);
  }
  if (!hasLabel(line, "RINEX VERSION / TYPE")) {
    return fail(c, c.lineNumber(),
                "a primeira linha nao e RINEX VERSION / TYPE: nao e um arquivo RINEX");
  }
  double version = 0.0;
  if (!parseFixedField(column(line, 1, 9), version)) {
    return fail(c, c.lineNumber(), "versao RINEX ilegivel nas colunas 1-9");
  }
  h.versionText = std::string(trimBlanks(column(line, 1, 9)));
  // The upper bounds sit a little above the last version taken, so that the parsed double for 3.05
  // or 4.02 passes while 3.06 and 4.03 are refused.
  if (version >= 2.0 && version < 3.0) {
    h.majorVersion = 2;
  } else if (version >= 3.0 && version < 3.051) {
    h.majorVersion = 3;
  } else if (version >= 4.0 && version < 4.021) {
    h.majorVersion = 4;
  } else {
    return fail(
        c, c.lineNumber(),
        "versao RINEX " + h.versionText + " nao suportada (so 2.xx, 3.00 a 3.05 e 4.00 a 4.02)");
  }
  const std::string_view system = column(line, 41, 1);
  // Kept even when it names another system: nextNavigationRecord compares it with the records
  // actually found and warns if they turn out to be GPS.
  h.system = system.empty() ? ' ' : system[0];
  const std::string_view type = column(line, 21, 1);
  if (otherSystem != ' ') {
    if (h.majorVersion != 2) {
      return fail(c, c.lineNumber(),
                  "tipo '" + std::string(type) + "' na coluna 21 so existe em RINEX 2 (RINEX " +
                      h.versionText + " escreve N e o sistema na coluna 41)");
    }
    // RINEX 2 records carry no system letter of their own here, so readRinex2Record copies this
    // one into each record it reads.
    h.fileSystem = otherSystem;
  } else if (type != "N") {
    return fail(c, c.lineNumber(),
                "nao e um arquivo de navegacao (tipo '" + std::string(type) +
                    "' na coluna 21; use o subcomando obs para observacoes)");
  }
  return true;
}

bool readIon(Reading& c, std::string_view line, double values[4], bool& has, int firstColumn) {
  // Four fields of 12 columns each: from column 3 they start at 3, 15, 27 and 39 (RINEX 2), from
  // column 6 at 6, 18, 30 and 42. has is set only after all four are read, so values may be partly
  // overwritten when this fails.
  for (int k = 0; k < 4; ++k) {
    const std::string_view field = column(line, firstColumn + 12 * k, 12);
    if (isBlank(field)) {
      values[k] = 0.0;
    } else if (!parseExponentField(field, values[k])) {
      return fail(c, c.lineNumber(), "valor ilegivel nos coeficientes da ionosfera");
    }
  }
  has = true;
  return true;
}

bool readHeader(Reading& c) {
  NavigationHeader& h = c.r.header;
  std::string_view line;
  // A false return means either the end of the input or a fault, and only the message tells them
  // apart. The error must therefore come in with an empty message; a fault's own message is passed
  // on unchanged.
  if (!readNextLine(*c.r.in, line, c.error)) {
    if (c.error.message.empty()) fail(c, 0, "arquivo vazio");
    return false;
  }
  if (!readVersionLine(c, line)) return false;
  for (;;) {
    if (!readNextLine(*c.r.in, line, c.error)) {
      if (c.error.message.empty()) fail(c, c.lineNumber(), "fim do arquivo antes de END OF HEADER");
      return false;
    }
    // Labels not matched below are passed over without a word; only this one ends the header, and
    // running out of lines before it is an error.
    if (hasLabel(line, "END OF HEADER")) return true;
    bool ok = true;
    if (h.majorVersion == 2 && hasLabel(line, "ION ALPHA")) {
      ok = readIon(c, line, h.ionAlpha, h.hasIonAlpha, 3);
    } else if (h.majorVersion == 2 && hasLabel(line, "ION BETA")) {
      ok = readIon(c, line, h.ionBeta, h.hasIonBeta, 3);
    } else if (h.majorVersion >= 3 && hasLabel(line, "IONOSPHERIC CORR")) {
      const std::string_view kind = column(line, 1, 4);
      if (kind == "GPSA") ok = readIon(c, line, h.ionAlpha, h.hasIonAlpha, 6);
      if (kind == "GPSB") ok = readIon(c, line, h.ionBeta, h.hasIonBeta, 6);
      // The other systems' models only where their records are read too: the GPS reader
      // takes GPS's lines alone, as it always did.
      if (c.r.everySystem && kind == "BDSA") ok = readIon(c, line, h.bdsAlpha, h.hasBdsAlpha, 6);
      if (c.r.everySystem && kind == "BDSB") ok = readIon(c, line, h.bdsBeta, h.hasBdsBeta, 6);
      if (c.r.everySystem && kind == "GAL ") {
        ok = readIon(c, line, h.galileoIonosphere, h.hasGalileoIonosphere, 6);
      }
    } else if (hasLabel(line, "LEAP SECONDS")) {
      int seconds = 0;
      // An unreadable or out-of-range count is ignored rather than refused, leaving leapSeconds as
      // it was.
      if (parseIntField(column(line, 1, 6), seconds) && seconds >= 0 && seconds < 1000) {
        h.leapSeconds = seconds;
      }
    }
    if (!ok) return false;
  }
}

// Value fields of one line, the first of them value number first; a blank field is 0.0
// and counted.
bool readValues(Reading& c, std::string_view line, int firstColumn, int count, int first,
                double* values) {
  // Each field is 19 columns wide, so an orbit line with three lead columns has its fields at
  // 4-22, 23-41, 42-60 and 61-79. The count of blanks is kept because a stored 0.0 no longer shows
  // whether the file had a value there.
  for (int k = 0; k < count; ++k) {
    const int start = firstColumn + 19 * k;
    const std::string_view field = column(line, start, 19);
    if (isBlank(field)) {
      values[k] = 0.0;
      ++c.r.blankFields;
    } else if (!parseExponentField(field, values[k])) {
      const std::string where = "colunas " + std::to_string(start) + "-" +
                                std::to_string(start + 18) + ": '" +
                                std::string(trimBlanks(field)) + "'";
      // Decides between refusing and warning by value number. On the seventh orbit line first is
      // 27: a bad second field is 28 and stops the reading, a bad third is 29 and becomes 0.0 with
      // a warning.
      if (first + k < kFirstSpare) {
        return fail(c, c.lineNumber(),
                    "valor ilegivel na linha " + std::to_string(c.lineNumber()) + ", " + where);
      }
      values[k] = 0.0;
      ++c.r.unreadableSpares;
      warn(c.r, c.lineNumber(),
           "campo reserva ilegivel (" + where + ") do PRN " + std::to_string(c.r.record.prn) +
               ", tomado como 0.0");
    }
  }
  return true;
}

// first is a 1-based column and both limits are allowed values. Text that is no number and a
// number out of range give the same message, which names the columns.
bool readEpochField(Reading& c, std::string_view line, int first, int width, int low, int high,
                    int& value) {
  if (!parseIntField(column(line, first, width), value) || value < low || value > high) {
    return fail(c, c.lineNumber(),
                "PRN, data ou hora ilegivel nas colunas " + std::to_string(first) + "-" +
                    std::to_string(first + width - 1) + " da primeira linha do registro");
  }
  return true;
}

bool readOrbitLines(Reading& c, int lead) {
  NavigationRecord& record = c.r.record;
  // Reads a fixed count of lines and never looks past the last one, so unlike
  // readContinuationLines it leaves no pending line and accepts no shorter record.
  for (int k = 0; k < kOrbitLines; ++k) {
    std::string_view line;
    if (!readNextLine(*c.r.in, line, c.error)) {
      if (c.error.message.empty()) {
        fail(c, c.lineNumber(),
             "registro do PRN " + std::to_string(record.prn) +
                 " incompleto no fim do arquivo: falta a linha de orbita " + std::to_string(k + 1));
      }
      return false;
    }
    // The next record would have its satellite number in these columns, so this catches a record
    // cut short before the following one is swallowed as orbit data.
    if (!isBlank(column(line, 1, lead))) {
      return fail(c, c.lineNumber(),
                  "linha de orbita " + std::to_string(k + 1) + " do PRN " +
                      std::to_string(record.prn) + " esperada (colunas 1-" + std::to_string(lead) +
                      " em branco)");
    }
    if (!readValues(c, line, lead + 1, 4, 3 + 4 * k, record.values + 3 + 4 * k)) return false;
  }
  return true;
}

// Every system but GPS when the reader keeps them all: the lines after the first, each with
// lead blank columns, up to the next record (kept as pending); at least minimum of them.
bool readContinuationLines(Reading& c, int lead, int minimum) {
  // The number of lines varies by system, so the end of a record is seen only by reading the line
  // after it. The caller must have set record.system, which picks the minimum and appears in the
  // messages.
  NavigationRecord& record = c.r.record;
  const std::string name = std::string(1, record.system) + std::to_string(record.prn);
  int lines = 0;
  std::string_view line;
  while (readNextLine(*c.r.in, line, c.error)) {
    if (!isBlank(column(line, 1, lead))) {
      // This line already belongs to the next record; nextNavigationRecord takes it before it
      // reads the stream again. No other line is read in between, so in->lineNumber is still its
      // number.
      c.r.pending = line;
      c.r.hasPending = true;
      break;
    }
    // Checked before the values are stored: an eighth line would write value numbers 31 to 34,
    // past the last one a record has.
    if (lines == kOrbitLines) {
      return fail(c, c.lineNumber(),
                  "registro de " + name + " com mais de " + std::to_string(kOrbitLines) +
                      " linhas de orbita");
    }
    if (!readValues(c, line, lead + 1, 4, 3 + 4 * lines, record.values + 3 + 4 * lines)) {
      return false;
    }
    ++lines;
  }
  // The loop also ends at the end of the input, which is a normal end for the last record; only a
  // filled message means that a read failed.
  if (!c.error.message.empty()) return false;
  if (lines < minimum) {
    return fail(c, record.line,
                "registro de " + name + " incompleto: " + std::to_string(lines) +
                    " linhas de orbita, esperadas " + std::to_string(minimum));
  }
  // Three lines give 15 values, six give 27 and seven give 31. Values beyond this count keep what
  // the fresh record held.
  record.valueCount = 3 + 4 * lines;
  return true;
}

// Orbit lines a record of the system has at least: three for the state vectors, six (the
// seventh may be left out when its values are blank) for the Keplerian systems.
int minimumOrbitLines(char system) { return system == 'R' || system == 'S' ? 3 : 6; }

bool isKeptSystem(char letter) { return letter == 'G' || isOtherSystem(letter); }

bool checkDate(Reading& c, long lineNumber) {
  const NavigationRecord& record = c.r.record;
  // The field ranges alone let 31 February through; the calendar test stops it. Seconds run up to
  // but not including 61, so that a leap second, 60, is accepted.
  if (!isValidDate(record.year, record.month, record.day) || record.second < 0.0 ||
      record.second >= 61.0) {
    return fail(c, lineNumber, "data ou hora impossivel na primeira linha do registro");
  }
  return true;
}

bool readRinex2Record(Reading& c, std::string_view line) {
  NavigationRecord& record = c.r.record;
  const long first = c.lineNumber();
  const std::string_view system = column(line, 1, 1);
  // A blank or a digit in column 1 is the usual RINEX 2 form and goes on; another system's letter
  // is refused here with its name, before the number parse could fail with a vaguer message.
  if (!system.empty() && system[0] >= 'A' && system[0] <= 'Z' && system[0] != 'G') {
    return fail(c, first,
                "registro de navegacao " + systemName(system[0]) + " ('" +
                    std::string(column(line, 1, 2)) + "' nas colunas 1-2): " + kOnlyGpsFiles);
  }
  int year = 0;
  if (!readEpochField(c, line, 1, 2, 1, 99, record.prn) ||
      !readEpochField(c, line, 4, 2, 0, 99, year) ||
      !readEpochField(c, line, 7, 2, 1, 12, record.month) ||
      !readEpochField(c, line, 10, 2, 1, 31, record.day) ||
      !readEpochField(c, line, 13, 2, 0, 23, record.hour) ||
      !readEpochField(c, line, 16, 2, 0, 59, record.minute)) {
    return false;
  }
  if (!parseFixedField(column(line, 18, 5), record.second)) {
    return fail(c, first, "segundos ilegiveis nas colunas 18-22 da primeira linha do registro");
  }
  // The two-digit year must be widened before checkDate, since whether 29 February exists depends
  // on the full year.
  record.year = fullYear(year);
  if (!checkDate(c, first)) return false;
  if (!readValues(c, line, 23, 3, 0, record.values)) return false;
  // Only a file whose version line named another system comes this way; GPS records keep the
  // strict seven lines of readOrbitLines.
  if (c.r.everySystem && c.r.header.fileSystem != 'G') {
    record.system = c.r.header.fileSystem;
    return readContinuationLines(c, 3, minimumOrbitLines(record.system));
  }
  return readOrbitLines(c, 3);
}

bool readRinex3Record(Reading& c, std::string_view line) {
  NavigationRecord& record = c.r.record;
  // Also reads the body of a RINEX 4 EPH record, which has the same layout after its "> " line.
  // The line must not be empty, because its first character is taken as the system; the callers
  // check that beforehand.
  const long first = c.lineNumber();
  int second = 0;
  if (!readEpochField(c, line, 2, 2, 1, 99, record.prn) ||
      !readEpochField(c, line, 5, 4, 1980, 2099, record.year) ||
      !readEpochField(c, line, 10, 2, 1, 12, record.month) ||
      !readEpochField(c, line, 13, 2, 1, 31, record.day) ||
      !readEpochField(c, line, 16, 2, 0, 23, record.hour) ||
      !readEpochField(c, line, 19, 2, 0, 59, record.minute) ||
      !readEpochField(c, line, 22, 2, 0, 60, second)) {
    return false;
  }
  record.second = second;
  if (!checkDate(c, first)) return false;
  if (!readValues(c, line, 24, 3, 0, record.values)) return false;
  record.system = line[0];
  // GPS goes through readOrbitLines even when every system is kept, so a short GPS record is
  // refused in both modes.
  if (c.r.everySystem && record.system != 'G') {
    return readContinuationLines(c, 4, minimumOrbitLines(record.system));
  }
  return readOrbitLines(c, 4);
}

// Takes the lines of the record up to the next "> " line (kept as pending).
bool skipRecord(Reading& c) {
  // Reaching the end of the input counts as success, since the skipped record may be the last; the
  // next read in nextNavigationRecord then reports the end. False means the stream failed.
  std::string_view line;
  while (readNextLine(*c.r.in, line, c.error)) {
    if (!line.empty() && line[0] == '>') {
      c.r.pending = line;
      c.r.hasPending = true;
      return true;
    }
  }
  return c.error.message.empty();
}

// The Klobuchar coefficients of a GPS LNAV ionosphere record: its time and alpha0-alpha2 on
// the first line, alpha3 and beta0-beta2 on the second, beta3 on the third.
bool readIonosphereRecord(Reading& c) {
  double values[9] = {};
  // Coefficients per line, 3 + 4 + 1 = 8. The first line starts at column 24 because the time
  // fills the columns before it; its fields are 24-42, 43-61 and 62-80. The later lines start at
  // column 5.
  const int perLine[3] = {3, 4, 1};
  const int firstColumn[3] = {24, 5, 5};
  int taken = 0;
  for (int k = 0; k < 3; ++k) {
    std::string_view line;
    if (!readNextLine(*c.r.in, line, c.error)) {
      if (c.error.message.empty()) {
        fail(c, c.lineNumber(), "registro ION incompleto no fim do arquivo");
      }
      return false;
    }
    if (!isBlank(column(line, 1, 4))) {
      return fail(
          c, c.lineNumber(),
          "linha " + std::to_string(k + 1) + " do registro ION esperada (colunas 1-4 em branco)");
    }
    for (int v = 0; v < perLine[k]; ++v, ++taken) {
      const std::string_view field = column(line, firstColumn[k] + 19 * v, 19);
      if (!parseExponentField(field, values[taken])) {
        return fail(c, c.lineNumber(),
                    "coeficiente ilegivel no registro ION (colunas " +
                        std::to_string(firstColumn[k] + 19 * v) + "-" +
                        std::to_string(firstColumn[k] + 19 * v + 18) + ")");
      }
    }
  }
  NavigationHeader& h = c.r.header;
  // The eight values are in file order, so 0 to 3 are alpha and 4 to 7 beta. Copying them only
  // after the three lines were read keeps a failed record from changing the header, while a good
  // one replaces coefficients read from IONOSPHERIC CORR.
  for (int k = 0; k < 4; ++k) {
    h.ionAlpha[k] = values[k];
    h.ionBeta[k] = values[4 + k];
  }
  h.hasIonAlpha = h.hasIonBeta = true;
  return true;
}

// The RINEX 4 ephemeris messages read when every system is kept: the legacy messages whose
// layout RINEX 3 had.
bool isReadMessage(char system, std::string_view message) {
  switch (system) {
    case 'G':
    case 'J':
    case 'I':
      return message == "LNAV";
    case 'E':
      return message == "INAV" || message == "FNAV";
    case 'C':
      return message == "D1" || message == "D2";
    case 'R':
      return message == "FDMA";
    case 'S':
      return message == "SBAS";
    default:
      return false;
  }
}

// A RINEX 4 record from its "> TYPE SV MESSAGE" line: GPS LNAV ephemerides read (true with
// taken set), the first GPS LNAV ionosphere record's coefficients kept, the rest skipped.
bool readRinex4Record(Reading& c, std::string_view line, bool& taken) {
  // There are three outcomes: false for an error, true with taken set for a record ready in
  // r.record, and true without it when the record gave no ephemeris, in which case
  // nextNavigationRecord goes on to the next.
  NavigationReader& r = c.r;
  taken = false;
  if (line.size() < 2 || line[0] != '>' || line[1] != ' ') {
    return fail(c, c.lineNumber(),
                "registro RINEX 4 esperado: '> ' e o tipo (EPH, STO, EOP ou ION) na coluna 3");
  }
  const std::string_view type = column(line, 3, 3);
  const std::string_view satellite = column(line, 7, 3);
  const std::string_view message = trimBlanks(column(line, 11, 4));
  const bool gps = !satellite.empty() && satellite[0] == 'G';
  if (type == "EPH" && r.everySystem && !gps) {
    const char system = satellite.empty() ? ' ' : satellite[0];
    if (!isKeptSystem(system)) {
      ++r.otherSystemRecords;
      return skipRecord(c);
    }
    if (!isReadMessage(system, message)) {
      ++r.otherMessages;
      return skipRecord(c);
    }
    std::string_view first;
    if (!readNextLine(*r.in, first, c.error)) {
      if (c.error.message.empty()) {
        fail(c, c.lineNumber(), "registro EPH sem linhas no fim do arquivo");
      }
      return false;
    }
    // The data line has to repeat the system letter of the "> " line. Only the letter is compared;
    // the number stored is the one on the data line.
    if (first.empty() || first[0] != system) {
      return fail(c, c.lineNumber(),
                  "primeira linha do registro " + std::string(satellite) + " esperada (" +
                      std::string(1, system) + " e o numero nas colunas 1-3)");
    }
    // Moves the record's line from the "> " line, set by nextNavigationRecord, to the first line
    // of data.
    r.record.line = r.in->lineNumber;
    taken = true;
    if (!readRinex3Record(c, first)) return false;
    // Copies at most four characters: "INAV" fills them all, "D1" sets two and leaves the rest as
    // the fresh record had them.
    for (std::size_t k = 0; k < message.size() && k < 4; ++k) r.record.message[k] = message[k];
    return true;
  }
  if (type == "EPH") {
    if (!gps) {
      ++r.otherSystemRecords;
      return skipRecord(c);
    }
    // Other GPS messages have a different layout and would be misread as LNAV, so they are counted
    // and skipped.
    if (message != "LNAV") {
      ++r.otherGpsMessages;
      return skipRecord(c);
    }
    std::string_view first;
    if (!readNextLine(*r.in, first, c.error)) {
      if (c.error.message.empty()) {
        fail(c, c.lineNumber(), "registro EPH sem linhas no fim do arquivo");
      }
      return false;
    }
    if (first.empty() || first[0] != 'G') {
      return fail(c, c.lineNumber(),
                  "primeira linha do registro " + std::string(satellite) +
                      " esperada (G e o PRN nas colunas 1-3)");
    }
    r.record.line = r.in->lineNumber;
    taken = true;
    if (!readRinex3Record(c, first)) return false;
    for (std::size_t k = 0; k < message.size() && k < 4; ++k) r.record.message[k] = message[k];
    return true;
  }
  if (type == "ION") {
    // Only the first GPS LNAV record is used; later ones, and those of other systems or messages,
    // are counted and skipped.
    if (gps && message == "LNAV" && !r.ionosphereFromRecord) {
      r.ionosphereFromRecord = true;
      return readIonosphereRecord(c);
    }
    ++r.ionosphereRecordsSkipped;
  } else if (type == "STO") {
    ++r.timeOffsetRecords;
  } else if (type == "EOP") {
    ++r.earthOrientationRecords;
  } else {
    return fail(c, c.lineNumber(),
                "tipo de registro RINEX 4 desconhecido: '" + std::string(type) +
                    "' (EPH, STO, EOP ou ION nas colunas 3-5)");
  }
  return skipRecord(c);
}

}  // namespace

bool openNavigation(LineReader& in, NavigationReader& reader, ConversionError& error) {
  // Keeps a pointer to in, which must outlive the reader. everySystem has to be set before this
  // call, because it already decides which headers are accepted.
  reader.in = &in;
  Reading c{reader, error};
  return readHeader(c);
}

bool nextNavigationRecord(NavigationReader& reader, ConversionError& error) {
  Reading c{reader, error};
  std::string_view line;
  // Goes round again for blank lines and for records that were skipped, and leaves with a record,
  // an error, or false with an empty message at the end of the input.
  for (;;) {
    if (reader.hasPending) {
      line = reader.pending;
      reader.hasPending = false;
    } else if (!readNextLine(*reader.in, line, error)) {
      return false;
    }
    if (isBlank(line)) continue;
    const long first = reader.in->lineNumber;
    // Starts from a fresh record so that a short one cannot keep values, a system or a message
    // from the record before.
    reader.record = NavigationRecord();
    reader.record.line = first;
    if (reader.header.majorVersion == 4) {
      bool taken = false;
      if (!readRinex4Record(c, line, taken)) return false;
      if (!taken) continue;
    } else if (reader.header.majorVersion == 3) {
      const char system = line[0];
      if (system == ' ') {
        return fail(c, first, "primeira linha de um registro esperada (sistema na coluna 1)");
      }
      if (system != 'G' && !(reader.everySystem && isOtherSystem(system))) {
        ++reader.otherSystemRecords;
        // Continuation lines start with a blank, so the first line with something in column 1
        // opens the next record and is kept as pending.
        while (readNextLine(*reader.in, line, error)) {
          if (!line.empty() && line[0] != ' ') {
            reader.pending = line;
            reader.hasPending = true;
            break;
          }
        }
        if (!error.message.empty()) return false;
        continue;
      }
      if (!readRinex3Record(c, line)) return false;
    } else if (!readRinex2Record(c, line)) {
      return false;
    }
    if (reader.recordsRead++ == 0 && !reader.everySystem && isOtherSystem(reader.header.system)) {
      warn(reader, 1,
           std::string("o cabecalho diz sistema '") + reader.header.system + "' (" +
               systemName(reader.header.system) +
               ", coluna 41), mas os registros sao GPS: lidos como GPS");
    }
    return true;
  }
}

// Narrows the record: 2018 becomes 18 and 2000 becomes 0, and the seconds become a float. The
// system letter and message are not carried over, so the caller must know which system the record
// belongs to.
EphemerisRecord toEphemerisRecord(const NavigationRecord& record) {
  EphemerisRecord out{};
  out.prn = record.prn;
  out.year = record.year % 100;
  out.month = record.month;
  out.day = record.day;
  out.hour = record.hour;
  out.minute = record.minute;
  out.second = static_cast<float>(record.second);
  for (int k = 0; k < kEphemerisValues; ++k) out.values[k] = record.values[k];
  return out;
}
