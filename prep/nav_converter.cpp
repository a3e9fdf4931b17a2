#include "prep/nav_converter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string_view>

#include "rinex_std/civil_time.h"
#include "rinex_std/rinex_fields.h"

namespace {

constexpr int kRecordValues = 31;  // three clock values and seven orbit lines of four
constexpr int kOrbitLines = 7;

struct NavRecord {
  int prn = 0;
  int year = 0;  // two digits
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  double second = 0.0;
  double values[kRecordValues] = {};
};

struct Conversion {
  LineReader& in;
  std::FILE* out;
  NavigationReport& report;
  ConversionError& error;
  int majorVersion = 0;
  bool hasIon[2] = {false, false};
  double ion[2][4] = {};
  int leapSeconds = -1;
  std::string buffer;
};

bool refuse(Conversion& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

bool readLine(Conversion& c, std::string_view& line) { return readNextLine(c.in, line, c.error); }

bool readVersionLine(Conversion& c, std::string_view line) {
  if (!hasLabel(line, "RINEX VERSION / TYPE")) {
    return refuse(c, c.in.lineNumber,
                  "a primeira linha nao e RINEX VERSION / TYPE: nao e um arquivo RINEX");
  }
  double version = 0.0;
  if (!parseFixedField(column(line, 1, 9), version)) {
    return refuse(c, c.in.lineNumber, "versao RINEX ilegivel nas colunas 1-9");
  }
  c.report.sourceVersion = std::string(trimBlanks(column(line, 1, 9)));
  const std::string_view type = column(line, 21, 1);
  if (version >= 2.0 && version < 3.0) {
    c.majorVersion = 2;
    if (type == "G" || type == "H") {
      return refuse(c, c.in.lineNumber,
                    "arquivo de navegacao " + std::string(type == "G" ? "GLONASS" : "SBAS") +
                        ": so navegacao GPS e convertida");
    }
  } else if (version >= 3.0 && version < 3.051) {
    c.majorVersion = 3;
    const std::string_view system = column(line, 41, 1);
    if (type == "N" && system != "G" && system != "M") {
      return refuse(c, c.in.lineNumber,
                    "arquivo de navegacao sem registros GPS (sistema '" + std::string(system) +
                        "' na coluna 41)");
    }
  } else {
    return refuse(
        c, c.in.lineNumber,
        "versao RINEX " + c.report.sourceVersion + " nao suportada (so 2.xx e 3.00 a 3.05)");
  }
  if (type != "N") {
    return refuse(c, c.in.lineNumber,
                  "nao e um arquivo de navegacao (tipo '" + std::string(type) +
                      "' na coluna 21; use o subcomando obs para observacoes)");
  }
  return true;
}

bool readIon(Conversion& c, std::string_view line, int which, int firstColumn) {
  for (int k = 0; k < 4; ++k) {
    const std::string_view field = column(line, firstColumn + 12 * k, 12);
    if (isBlank(field)) {
      c.ion[which][k] = 0.0;
    } else if (!parseExponentField(field, c.ion[which][k])) {
      return refuse(c, c.in.lineNumber, "valor ilegivel nos coeficientes da ionosfera");
    }
  }
  c.hasIon[which] = true;
  c.report.hasIonosphere[which] = true;
  for (int k = 0; k < 4; ++k) c.report.ionosphere[which][k] = c.ion[which][k];
  return true;
}

bool readHeader(Conversion& c) {
  std::string_view line;
  if (!readLine(c, line)) {
    if (c.error.message.empty()) refuse(c, 0, "arquivo vazio");
    return false;
  }
  if (!readVersionLine(c, line)) return false;
  for (;;) {
    if (!readLine(c, line)) {
      if (c.error.message.empty()) {
        refuse(c, c.in.lineNumber, "fim do arquivo antes de END OF HEADER");
      }
      return false;
    }
    if (hasLabel(line, "END OF HEADER")) return true;
    bool ok = true;
    if (c.majorVersion == 2 && hasLabel(line, "ION ALPHA")) {
      ok = readIon(c, line, 0, 3);
    } else if (c.majorVersion == 2 && hasLabel(line, "ION BETA")) {
      ok = readIon(c, line, 1, 3);
    } else if (c.majorVersion == 3 && hasLabel(line, "IONOSPHERIC CORR")) {
      const std::string_view kind = column(line, 1, 4);
      if (kind == "GPSA") ok = readIon(c, line, 0, 6);
      if (kind == "GPSB") ok = readIon(c, line, 1, 6);
    } else if (hasLabel(line, "LEAP SECONDS")) {
      int seconds = 0;
      if (parseIntField(column(line, 1, 6), seconds) && seconds >= 0 && seconds < 1000) {
        c.leapSeconds = seconds;
      }
    }
    if (!ok) return false;
  }
}

// Value fields of one line; a blank field is 0.0 and counted.
bool readValues(Conversion& c, std::string_view line, int firstColumn, int count, double* values) {
  for (int k = 0; k < count; ++k) {
    const int start = firstColumn + 19 * k;
    const std::string_view field = column(line, start, 19);
    if (isBlank(field)) {
      values[k] = 0.0;
      ++c.report.blankFields;
    } else if (!parseExponentField(field, values[k])) {
      return refuse(c, c.in.lineNumber,
                    "valor ilegivel nas colunas " + std::to_string(start) + "-" +
                        std::to_string(start + 18) + ": '" + std::string(trimBlanks(field)) + "'");
    }
  }
  return true;
}

bool readEpochField(Conversion& c, std::string_view line, int first, int width, int low, int high,
                    int& value) {
  if (!parseIntField(column(line, first, width), value) || value < low || value > high) {
    return refuse(c, c.in.lineNumber,
                  "PRN, data ou hora ilegivel nas colunas " + std::to_string(first) + "-" +
                      std::to_string(first + width - 1) + " da primeira linha do registro");
  }
  return true;
}

bool readOrbitLines(Conversion& c, NavRecord& record, int lead) {
  for (int k = 0; k < kOrbitLines; ++k) {
    std::string_view line;
    if (!readLine(c, line)) {
      if (c.error.message.empty()) {
        refuse(c, c.in.lineNumber,
               "registro do PRN " + std::to_string(record.prn) +
                   " incompleto no fim do arquivo: falta a linha de orbita " +
                   std::to_string(k + 1));
      }
      return false;
    }
    if (!isBlank(column(line, 1, lead))) {
      return refuse(c, c.in.lineNumber,
                    "linha de orbita " + std::to_string(k + 1) + " do PRN " +
                        std::to_string(record.prn) + " esperada (colunas 1-" +
                        std::to_string(lead) + " em branco)");
    }
    if (!readValues(c, line, lead + 1, 4, record.values + 3 + 4 * k)) return false;
  }
  return true;
}

bool checkDate(Conversion& c, const NavRecord& record, int year, long lineNumber) {
  if (!isValidDate(year, record.month, record.day) || record.second < 0.0 ||
      record.second >= 61.0) {
    return refuse(c, lineNumber, "data ou hora impossivel na primeira linha do registro");
  }
  return true;
}

bool readRinex2Record(Conversion& c, std::string_view line, NavRecord& record) {
  const long first = c.in.lineNumber;
  if (!readEpochField(c, line, 1, 2, 1, 99, record.prn) ||
      !readEpochField(c, line, 4, 2, 0, 99, record.year) ||
      !readEpochField(c, line, 7, 2, 1, 12, record.month) ||
      !readEpochField(c, line, 10, 2, 1, 31, record.day) ||
      !readEpochField(c, line, 13, 2, 0, 23, record.hour) ||
      !readEpochField(c, line, 16, 2, 0, 59, record.minute)) {
    return false;
  }
  if (!parseFixedField(column(line, 18, 5), record.second)) {
    return refuse(c, first, "segundos ilegiveis nas colunas 18-22 da primeira linha do registro");
  }
  if (!checkDate(c, record, fullYear(record.year), first)) return false;
  return readValues(c, line, 23, 3, record.values) && readOrbitLines(c, record, 3);
}

bool readRinex3Record(Conversion& c, std::string_view line, NavRecord& record) {
  const long first = c.in.lineNumber;
  int year = 0;
  int second = 0;
  if (!readEpochField(c, line, 2, 2, 1, 99, record.prn) ||
      !readEpochField(c, line, 5, 4, 1980, 2099, year) ||
      !readEpochField(c, line, 10, 2, 1, 12, record.month) ||
      !readEpochField(c, line, 13, 2, 1, 31, record.day) ||
      !readEpochField(c, line, 16, 2, 0, 23, record.hour) ||
      !readEpochField(c, line, 19, 2, 0, 59, record.minute) ||
      !readEpochField(c, line, 22, 2, 0, 60, second)) {
    return false;
  }
  record.year = year % 100;
  record.second = second;
  if (!checkDate(c, record, year, first)) return false;
  return readValues(c, line, 24, 3, record.values) && readOrbitLines(c, record, 4);
}

// D19.12 with a blank before it: 13 significant digits for a positive value, 12 for a
// negative one, so the field never touches its neighbour.
bool appendValue(Conversion& c, double value, long lineNumber) {
  if (value == 0.0) value = 0.0;
  char text[48];
  std::snprintf(text, sizeof text, std::signbit(value) ? "%19.11E" : "%19.12E", value);
  if (std::strlen(text) != 19 || text[0] != ' ') {
    return refuse(c, lineNumber, "valor fora do intervalo do formato D19.12");
  }
  char* exponent = std::strchr(text, 'E');
  if (exponent != nullptr) *exponent = 'D';
  c.buffer.append(text);
  return true;
}

bool appendRecord(Conversion& c, const NavRecord& record, long lineNumber) {
  char first[32];
  std::snprintf(first, sizeof first, "%2d %02d %2d %2d %2d %2d%5.1f", record.prn, record.year,
                record.month, record.day, record.hour, record.minute, record.second);
  c.buffer.append(first);
  for (int k = 0; k < kRecordValues; ++k) {
    if (k >= 3 && (k - 3) % 4 == 0) c.buffer.append("\n   ");
    if (!appendValue(c, record.values[k], lineNumber)) return false;
  }
  c.buffer.push_back('\n');
  return true;
}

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
  if (!source.empty() && source.size() <= 52 && !hasReservedWord(source) &&
      std::all_of(source.begin(), source.end(), [](char ch) { return ch > ' ' && ch < 127; })) {
    appendHeaderLine(out, "ORIGEM: " + source, "COMMENT");
  }
  static const char* const kIonLabels[2] = {"ION ALPHA", "ION BETA"};
  for (int which = 0; which < 2; ++which) {
    if (!c.hasIon[which]) continue;
    data = "  ";
    for (const double value : c.ion[which]) {
      char text[32];
      std::snprintf(text, sizeof text, "%12.4E", value);
      if (char* exponent = std::strchr(text, 'E')) *exponent = 'D';
      data += text;
    }
    if (data.size() == 50) appendHeaderLine(out, data, kIonLabels[which]);
  }
  if (c.leapSeconds >= 0) {
    data.clear();
    appendUnsigned(data, static_cast<unsigned>(c.leapSeconds), 6, false);
    appendHeaderLine(out, data, "LEAP SECONDS");
  }
  appendHeaderLine(out, "", "END OF HEADER");
}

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
  Conversion c{in, out, report, error, 0, {false, false}, {}, -1, {}};
  if (!readHeader(c)) return false;
  appendHeader(c, sourceName);
  std::string_view line;
  bool pending = false;  // line already holds the next record's first line
  for (;;) {
    if (!pending && !readLine(c, line)) {
      if (!error.message.empty()) return false;
      break;
    }
    pending = false;
    if (isBlank(line)) continue;
    const long first = in.lineNumber;
    NavRecord record;
    if (c.majorVersion == 3) {
      const char system = line[0];
      if (system == ' ') {
        return refuse(c, first, "primeira linha de um registro esperada (sistema na coluna 1)");
      }
      if (system != 'G') {
        ++report.otherSystemRecords;
        while (readLine(c, line)) {
          if (!line.empty() && line[0] != ' ') {
            pending = true;
            break;
          }
        }
        if (!error.message.empty()) return false;
        continue;
      }
      if (!readRinex3Record(c, line, record)) return false;
    } else if (!readRinex2Record(c, line, record)) {
      return false;
    }
    if (!appendRecord(c, record, first)) return false;
    ++report.recordsWritten;
    if (c.buffer.size() > (std::size_t{1} << 20) && !flush(c)) return false;
  }
  if (report.recordsWritten == 0) return refuse(c, 0, "nenhum registro GPS no arquivo");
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
  std::fprintf(out, "Campos vazios escritos como 0.0: %ld\n", report.blankFields);
}
