/*
 * Rewrites the GPS records of a navigation file as RINEX 2.11 text. NavigationReader delivers one
 * record at a time, appendRecord lays it out in a string buffer shared through Conversion, and
 * flush empties that buffer to the output. The header is normally the first thing in the buffer;
 * for RINEX 4 it is built after the last record and put in front of those held. A helper that
 * fails fills the shared error and returns false, and the conversion stops there. The counts
 * gathered on the way end in a NavigationReport, printed separately.
 */
#include "prep/nav_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include "rinex_std/file_kind.h"
#include "rinex_std/navigation_reader.h"
#include "rinex_std/rinex_fields.h"

namespace {

constexpr int kRecordValues = kEphemerisValues;

// Holds references and no copies, so the reader, report and error it is built from must outlive
// it. buffer is the text formatted but not yet written.
struct Conversion {
  NavigationReader& reader;
  std::FILE* out;
  NavigationReport& report;
  ConversionError& error;
  std::string buffer;
};

// Returns false in every case, so a caller can record the error and leave in one statement.
bool refuse(Conversion& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

// D19.12 with a blank before it: 13 significant digits for a positive value, 12 for a
// negative one, so the field never touches its neighbour.
bool appendValue(Conversion& c, double value, long lineNumber) {
  // Below 1E-99 the exponent needs three digits, which D19.12 has no room for; such values
  // (spare fields written by Fortran) are zero for every use.
  if (value != 0.0 && std::fabs(value) < 1e-99) {
    // Counted here so that the report can say how many values were changed.
    value = 0.0;
    ++c.report.tinyValues;
  }
  // Not a no-op: -0.0 compares equal to 0.0, and the assignment drops its sign. Otherwise signbit
  // would pick the negative format and print a minus before a zero.
  if (value == 0.0) value = 0.0;
  char text[48];
  // Both formats give 18 characters in 19 columns when the exponent has two digits: 1.5 becomes "
  // 1.500000000000E+00" and -1.5 becomes " -1.50000000000E+00".
  std::snprintf(text, sizeof text, std::signbit(value) ? "%19.11E" : "%19.12E", value);
  // An exponent of three digits uses up the leading blank: 1E100 gives "1.000000000000E+100", 19
  // characters starting with a digit, and is refused.
  if (std::strlen(text) != 19 || text[0] != ' ') {
    return refuse(
        c, lineNumber,
        "valor fora do intervalo do formato D19.12 na linha " + std::to_string(lineNumber));
  }
  char* exponent = std::strchr(text, 'E');
  if (exponent != nullptr) *exponent = 'D';
  c.buffer.append(text);
  return true;
}

// Each value refused names its own line of the record.
bool appendRecord(Conversion& c, const NavigationRecord& record) {
  char first[32];
  // This prefix is 22 columns wide, and three values of 19 bring the first line to 79. The other
  // lines reach the same width with 3 blanks and four values.
  std::snprintf(first, sizeof first, "%2d %02d %2d %2d %2d %2d%5.1f", record.prn, record.year % 100,
                record.month, record.day, record.hour, record.minute, record.second);
  c.buffer.append(first);
  for (int k = 0; k < kRecordValues; ++k) {
    // New lines start at k = 3, 7, 11 and so on, because the first line holds three values and the
    // others four.
    if (k >= 3 && (k - 3) % 4 == 0) c.buffer.append("\n   ");
    // The source line is worked out with the same layout: k = 9 gives 1 + 6 / 4 = 2, the second
    // line after the one the record starts on.
    const long line = record.line + (k < 3 ? 0 : 1 + (k - 3) / 4);
    if (!appendValue(c, record.values[k], line)) return false;
  }
  c.buffer.push_back('\n');
  return true;
}

// Appends to whatever the buffer holds, so the caller has to see that nothing precedes it. Reads
// report.sourceVersion and the reader's header, which must be filled by then.
void appendHeader(Conversion& c, const std::string& sourceName) {
  std::string& out = c.buffer;
  appendHeaderLine(out, "     2.11           N: GPS NAV DATA", "RINEX VERSION / TYPE");
  std::string data;
  appendLeft(data, "tavorin-prep", 40);
  const std::time_t now = std::time(nullptr);
  char date[32] = "";
  if (const std::tm* utc = std::gmtime(&now)) {
    std::strftime(date, sizeof date, "%Y%m%d %H%M%S UTC", utc);
  }
  data += date;
  appendHeaderLine(out, data, "PGM / RUN BY / DATE");
  appendHeaderLine(out,
                   "CONVERTIDO POR tavorin-prep DE RINEX " + c.report.sourceVersion + " PARA 2.11",
                   "COMMENT");
  appendHeaderLine(out, "SO REGISTROS GPS; UM BRANCO ANTES DE CADA VALOR", "COMMENT");
  std::string source = sourceName;
  const std::size_t slash = source.find_last_of('/');
  if (slash != std::string::npos) source.erase(0, slash + 1);
  // The limit of 52 plus the 8 characters of "ORIGEM: " fills the 60 columns a RINEX header line
  // has before its label. A name that fails a test is left out and the conversion goes on.
  if (!source.empty() && source.size() <= 52 && !hasReservedWord(source) &&
      std::all_of(source.begin(), source.end(), [](char ch) { return ch > ' ' && ch < 127; })) {
    appendHeaderLine(out, "ORIGEM: " + source, "COMMENT");
  }
  static const char* const kIonLabels[2] = {"ION ALPHA", "ION BETA"};
  const NavigationHeader& h = c.reader.header;
  const bool hasIon[2] = {h.hasIonAlpha, h.hasIonBeta};
  const double* const ion[2] = {h.ionAlpha, h.ionBeta};
  for (int which = 0; which < 2; ++which) {
    if (!hasIon[which]) continue;
    // Two blanks and four fields of 12 columns make the 50 characters tested for below.
    data = "  ";
    for (int k = 0; k < 4; ++k) {
      const double value = ion[which][k];
      char text[32];
      std::snprintf(text, sizeof text, "%12.4E", value);
      if (char* exponent = std::strchr(text, 'E')) *exponent = 'D';
      data += text;
    }
    if (data.size() == 50) appendHeaderLine(out, data, kIonLabels[which]);
  }
  // A negative value stands for a header without leap seconds, and then no line is written.
  if (h.leapSeconds >= 0) {
    data.clear();
    appendUnsigned(data, static_cast<unsigned>(h.leapSeconds), 6, false);
    appendHeaderLine(out, data, "LEAP SECONDS");
  }
  appendHeaderLine(out, "", "END OF HEADER");
}

// Leaves the buffer empty on success, ready for the next records. An empty buffer writes nothing
// and counts as success.
bool flush(Conversion& c) {
  if (!c.buffer.empty() &&
      std::fwrite(c.buffer.data(), 1, c.buffer.size(), c.out) != c.buffer.size()) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.buffer.clear();
  return true;
}

}  // namespace

bool convertNavigation(LineReader& in, std::FILE* out, const std::string& sourceName,
                       NavigationReport& report, ConversionError& error) {
  NavigationReader reader;
  Conversion c{reader, out, report, error, {}};
  if (!openNavigation(in, reader, error)) return false;
  // A reference on purpose: ionosphere values that the reader stores while going through RINEX 4
  // records are seen here after the loop.
  const NavigationHeader& h = reader.header;
  // Has to precede appendHeader, which quotes this version in a comment line.
  report.sourceVersion = h.versionText;
  // RINEX 4 gives the ionosphere in a record, anywhere among the others: its GPS records are
  // held (a few hundred kilobytes a day) until the header can be written.
  const bool headerLast = h.majorVersion == 4;
  if (!headerLast) appendHeader(c, sourceName);
  while (nextNavigationRecord(reader, error)) {
    if (!appendRecord(c, reader.record)) return false;
    ++report.recordsWritten;
    // Written out in pieces of a little over 1 MiB. With the header still to come nothing may be
    // flushed, or records would land in front of it.
    if (!headerLast && c.buffer.size() > (std::size_t{1} << 20) && !flush(c)) return false;
  }
  // The loop ends both at the end of the input and on an error, and the message tells the two
  // apart. Since appendHeader adds at the end of the buffer, the records are moved aside first and
  // put back after it.
  if (headerLast && error.message.empty()) {
    std::string records;
    records.swap(c.buffer);
    appendHeader(c, sourceName);
    c.buffer += records;
  }
  // Copied before the error is looked at, so the report also holds the counts of a reading that
  // failed midway.
  report.hasIonosphere[0] = h.hasIonAlpha;
  report.hasIonosphere[1] = h.hasIonBeta;
  std::copy(h.ionAlpha, h.ionAlpha + 4, report.ionosphere[0]);
  std::copy(h.ionBeta, h.ionBeta + 4, report.ionosphere[1]);
  report.otherSystemRecords = reader.otherSystemRecords;
  report.otherGpsMessages = reader.otherGpsMessages;
  report.timeOffsetRecords = reader.timeOffsetRecords;
  report.earthOrientationRecords = reader.earthOrientationRecords;
  report.ionosphereRecordsSkipped = reader.ionosphereRecordsSkipped;
  report.blankFields = reader.blankFields;
  report.unreadableSpares = reader.unreadableSpares;
  report.warnings = reader.warnings;
  report.warningCount = reader.warningCount;
  if (!error.message.empty()) return false;
  // A file without GPS records is refused even though a header could be written. The system letter
  // is explained only when it is neither blank, G nor M, as those do not account for the lack.
  if (report.recordsWritten == 0) {
    std::string message = "nenhum registro GPS no arquivo";
    if (h.system != ' ' && h.system != 'G' && h.system != 'M') {
      message += std::string(" (o cabecalho diz sistema '") + h.system + "', " +
                 systemName(h.system) + "); " + kOnlyGpsFiles;
    }
    return refuse(c, 0, message);
  }
  // fwrite may leave data in the stream's own buffer, so a full disk can show up as late as
  // fflush.
  if (!flush(c) || std::fflush(out) != 0 || std::ferror(out)) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  return true;
}

void printNavigationReport(std::FILE* out, const NavigationReport& report) {
  std::fprintf(out, "Origem RINEX %s\n", report.sourceVersion.c_str());
  std::fprintf(out, "Registros GPS escritos: %ld\n", report.recordsWritten);
  std::fprintf(out, "Descartado: registros de outros sistemas (nao GPS): %ld\n",
               report.otherSystemRecords);
  // With position 0, rfind looks at the first character alone, so this asks whether the version
  // starts with 4.
  if (report.sourceVersion.rfind('4', 0) == 0) {
    std::fprintf(out,
                 "Descartado do RINEX 4: efemerides GPS CNAV/CNV2: %ld; STO: %ld; EOP: %ld; "
                 "ION nao usados: %ld\n",
                 report.otherGpsMessages, report.timeOffsetRecords, report.earthOrientationRecords,
                 report.ionosphereRecordsSkipped);
  }
  std::fprintf(out, "Campos vazios escritos como 0.0: %ld\n", report.blankFields);
  if (report.unreadableSpares > 0) {
    std::fprintf(out, "Campos reserva ilegiveis escritos como 0.0: %ld\n", report.unreadableSpares);
  }
  if (report.tinyValues > 0) {
    std::fprintf(out, "Valores abaixo de 1E-99 escritos como 0.0: %ld\n", report.tinyValues);
  }
}
