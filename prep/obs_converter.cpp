#include "prep/obs_converter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "prep/obs_header.h"
#include "prep/observation_field.h"
#include "prep/observation_types.h"
#include "prep/rinex_fields.h"

namespace {

constexpr int kOutputTypes = 4;
constexpr int kCodeSlot = 2;       // the token reader takes the third value
constexpr int kListPerLine = 12;   // satellites on a RINEX 2 epoch line
constexpr int kFieldsPerLine = 5;  // RINEX 2 observation fields per line
constexpr std::size_t kBufferSize = std::size_t{1} << 21;
// Room kept free before each epoch: its lines for 99 satellites, or the header.
constexpr std::size_t kEpochRoom = std::size_t{1} << 14;

// Types written where the file has too few of its own; their values are all missing.
constexpr const char* kFillerTypes[] = {"L1", "L2", "P2", "P1", "C2", "S1", "S2", "D1", "D2"};

// A satellite's output line before any value is taken: every value missing.
constexpr char kMissingValues[] =
    "         0.000           0.000           0.000           0.000\n";
constexpr std::size_t kOutputLineSize = sizeof kMissingValues - 1;  // with its LF
constexpr std::size_t kScratch = kOutputLineSize + 1;

struct SatelliteEntry {
  char system = 'G';
  int prn = 0;
  bool gps = true;
  bool hasCode = false;
  // The output line, value k right-justified in columns 16k+1 to 16k+14, then room where
  // whole-field copies of a line's spare moves land.
  char line[kScratch + kFieldWidth] = {};
};

struct Epoch {
  EpochStamp stamp;          // four-digit year; its seconds' text is kept below
  char secondText[11] = {};  // the seconds as written, without blanks (not terminated)
  std::size_t secondLength = 0;
  double second = 0.0;  // s of the minute, as secondText reads
  int flag = 0;
  int count = 0;
  char clock[16] = {};  // receiver clock offset as F12.9, 0.000000000 when absent
  std::vector<SatelliteEntry> satellites;
};

static_assert(kOutputTypes == 4, "takePlainLine makes four moves");

// Where the fields of one RINEX 2 observation line go in a satellite's output line: always
// four moves, so that they run without a loop; those the line does not need land in the
// satellite's scratch room.
struct LineLayout {
  int fields = 0;                         // on the line
  unsigned char from[kOutputTypes] = {};  // offset of a field with an output slot in the line
  unsigned char to[kOutputTypes] = {kScratch, kScratch, kScratch, kScratch};  // of its value
  int code = -1;  // the move that is the code, -1 for none
};

struct Conversion {
  Conversion(LineReader& source, std::FILE* target, const ObservationOptions& chosenOptions,
             ObservationReport& counts, ConversionError& failure)
      : in(source),
        out(target),
        options(chosenOptions),
        report(counts),
        error(failure),
        buffer(kBufferSize) {}

  LineReader& in;
  std::FILE* out;
  const ObservationOptions& options;
  ObservationReport& report;
  ConversionError& error;
  ObservationHeader header;
  std::string slotType[kOutputTypes];   // source type of each output slot; empty: filler
  std::vector<int> slotOfColumn;        // output slot of each source column, -1 for none
  std::vector<LineLayout> lineLayouts;  // RINEX 2: each observation line of a satellite
  std::vector<char> buffer;             // output not yet written, kBufferSize bytes
  std::size_t used = 0;
  std::vector<const SatelliteEntry*> chosen;  // satellites written for the current epoch
  bool headerWritten = false;
  bool haveLastWritten = false;
  EpochTime lastWritten;
  Epoch epoch;
};

bool refuse(Conversion& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

bool isDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// An I field as receivers write it: inside the line, blanks, then only digits. False leaves
// anything else to parseIntField.
bool readPlainInt(std::string_view line, int firstColumn, int width, int& value) {
  const auto at = static_cast<std::size_t>(firstColumn - 1);
  const auto size = static_cast<std::size_t>(width);
  if (at + size > line.size()) return false;
  const char* p = line.data() + at;
  std::size_t i = 0;
  while (i < size && p[i] == ' ') ++i;
  if (i == size) return false;
  int result = 0;
  for (; i < size; ++i) {
    if (!isDigit(p[i])) return false;
    result = result * 10 + (p[i] - '0');
  }
  value = result;
  return true;
}

// parseIntField on the columns, the plain case first. Widths up to 9.
bool readIntColumns(std::string_view line, int firstColumn, int width, int& value) {
  const auto at = static_cast<std::size_t>(firstColumn - 1);
  if (width == 2 && at + 2 <= line.size() && isDigit(line[at + 1]) &&
      (line[at] == ' ' || isDigit(line[at]))) {
    value = (line[at] == ' ' ? 0 : 10 * (line[at] - '0')) + (line[at + 1] - '0');
    return true;
  }
  return readPlainInt(line, firstColumn, width, value) ||
         parseIntField(column(line, firstColumn, width), value);
}

// An F field as receivers write seconds: inside the line, blanks, digits, the point, at
// least one decimal, up to 15 digits in all. value is then what parseFixedField gives
// (digits make an exact integer, a power of ten divides it exactly rounded), and text the
// field without its blanks. False leaves anything else to parseFixedField.
bool readPlainDecimal(std::string_view line, int firstColumn, int width, double& value,
                      std::string_view& text) {
  static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const auto at = static_cast<std::size_t>(firstColumn - 1);
  const auto size = static_cast<std::size_t>(width);
  if (at + size > line.size()) return false;
  const char* p = line.data() + at;
  std::size_t i = 0;
  while (i < size && p[i] == ' ') ++i;
  const std::size_t begin = i;
  std::uint64_t digits = 0;
  for (; i < size && isDigit(p[i]); ++i) {
    digits = digits * 10 + static_cast<std::uint64_t>(p[i] - '0');
  }
  const std::size_t whole = i - begin;
  if (whole == 0 || i == size || p[i] != '.') return false;
  const std::size_t point = i++;
  for (; i < size && isDigit(p[i]); ++i) {
    digits = digits * 10 + static_cast<std::uint64_t>(p[i] - '0');
  }
  const std::size_t decimals = i - point - 1;
  if (i != size || decimals == 0 || whole + decimals > 15) return false;
  value = static_cast<double>(digits) / kPowersOfTen[decimals];
  text = std::string_view(p + begin, size - begin);
  return true;
}

std::string listTypes(const std::vector<std::string>& types) {
  std::string text;
  for (const std::string& type : types) text += (text.empty() ? "" : " ") + type;
  return text;
}

// Output name of a source type: RINEX 3 types by their 2.11 names.
std::string outputName(const Conversion& c, const std::string& type) {
  return c.header.majorVersion == 3 ? rinex2Name(type) : type;
}

void updateColumns(Conversion& c) {
  c.slotOfColumn.assign(c.header.types.size(), -1);
  for (int slot = 0; slot < kOutputTypes; ++slot) {
    if (c.slotType[slot].empty()) continue;
    const auto found = std::find(c.header.types.begin(), c.header.types.end(), c.slotType[slot]);
    if (found != c.header.types.end()) c.slotOfColumn[found - c.header.types.begin()] = slot;
  }
  c.lineLayouts.clear();
  const int types = static_cast<int>(c.header.types.size());
  for (int first = 0; first < types; first += kFieldsPerLine) {
    LineLayout layout;
    layout.fields = std::min(types - first, kFieldsPerLine);
    int moves = 0;
    for (int k = 0; k < layout.fields; ++k) {
      const int slot = c.slotOfColumn[first + k];
      if (slot < 0) continue;
      if (slot == kCodeSlot) layout.code = moves;
      layout.from[moves] = static_cast<unsigned char>(kFieldWidth * k);
      layout.to[moves++] = static_cast<unsigned char>(kFieldWidth * slot);
    }
    c.lineLayouts.push_back(layout);
  }
}

// The code third; before and after it the file's first other types that have a 2.11 name,
// then filler types.
bool setUpLayout(Conversion& c) {
  const bool rinex3 = c.header.majorVersion == 3;
  const int codeColumn = findCodeColumn(c.options.code, c.header.types, rinex3);
  if (codeColumn < 0) {
    return refuse(c, c.in.lineNumber,
                  "o arquivo nao tem o codigo " + c.options.code +
                      " (tipos GPS do arquivo: " + listTypes(c.header.types) + ")");
  }
  std::vector<std::string> names(kOutputTypes);
  c.slotType[kCodeSlot] = c.header.types[codeColumn];
  names[kCodeSlot] = outputName(c, c.slotType[kCodeSlot]);
  const int otherSlots[] = {0, 1, 3};
  int slots = 3;
  // A second code asked for takes the last slot when the file has it.
  for (int column = 0; column < static_cast<int>(c.header.types.size()); ++column) {
    if (c.options.fourthType.empty()) break;
    if (column == codeColumn || outputName(c, c.header.types[column]) != c.options.fourthType) {
      continue;
    }
    c.slotType[3] = c.header.types[column];
    names[3] = c.options.fourthType;
    slots = 2;
    break;
  }
  int next = 0;
  for (int column = 0; column < static_cast<int>(c.header.types.size()) && next < slots; ++column) {
    const std::string name = outputName(c, c.header.types[column]);
    if (column == codeColumn || name.empty() ||
        std::find(names.begin(), names.end(), name) != names.end()) {
      continue;
    }
    c.slotType[otherSlots[next]] = c.header.types[column];
    names[otherSlots[next++]] = name;
  }
  for (const char* filler : kFillerTypes) {
    if (next == slots) break;
    if (std::find(names.begin(), names.end(), filler) == names.end()) {
      names[otherSlots[next++]] = filler;
    }
  }
  c.report.sourceVersion = c.header.versionText;
  c.report.sourceCode = c.slotType[kCodeSlot];
  c.report.outputTypes = names;
  updateColumns(c);
  return true;
}

bool readLineInside(Conversion& c, std::string_view& line, const char* what) {
  if (readNextLine(c.in, line, c.error)) return true;
  if (c.error.message.empty()) {
    refuse(c, c.in.lineNumber, std::string("fim do arquivo dentro de ") + what);
  }
  return false;
}

// Flag 2 to 5: the special records are header records; a new set of types or a new
// position takes effect from here.
bool readEvent(Conversion& c, long epochLine) {
  ++c.report.events;
  c.report.eventRecords += c.epoch.count;
  const double approx[3] = {c.header.approx[0], c.header.approx[1], c.header.approx[2]};
  const std::size_t typeCount = c.header.types.size();
  const std::vector<std::string> types = c.header.types;
  for (int k = 0; k < c.epoch.count; ++k) {
    std::string_view line;
    if (!readLineInside(c, line, "registros especiais de um evento")) return false;
    if (!applyObservationHeaderLine(line, c.in.lineNumber, c.header, c.error)) return false;
  }
  if (!checkTypeList(c.header, c.in.lineNumber, c.error)) return false;
  if (typeCount != c.header.types.size() || types != c.header.types) updateColumns(c);
  if (c.headerWritten && (approx[0] != c.header.approx[0] || approx[1] != c.header.approx[1] ||
                          approx[2] != c.header.approx[2])) {
    c.report.stoppedAtNewSite = true;
    c.report.lastLineRead = epochLine;
  }
  return true;
}

bool readFlag(Conversion& c, std::string_view field, int& flag) {
  if (isBlank(field)) {
    flag = 0;
    return true;
  }
  if (field[0] < '0' || field[0] > '6') {
    return refuse(c, c.in.lineNumber,
                  "flag de epoca '" + std::string(field) + "' invalido (esperado 0 a 6)");
  }
  flag = field[0] - '0';
  return true;
}

bool readCount(Conversion& c, std::string_view line, int firstColumn) {
  if (!readIntColumns(line, firstColumn, 3, c.epoch.count) || c.epoch.count < 0) {
    return refuse(c, c.in.lineNumber, "numero de satelites ilegivel na linha de epoca");
  }
  return true;
}

bool readStamp(Conversion& c, std::string_view line, const int columns[6], int yearWidth) {
  int parts[5] = {0, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    if (!readIntColumns(line, columns[k], k == 0 ? yearWidth : 2, parts[k])) {
      return refuse(c, c.in.lineNumber, "data ou hora ilegivel na linha de epoca");
    }
  }
  double second = 0.0;
  std::string_view secondText;
  if (!readPlainDecimal(line, columns[5], 11, second, secondText)) {
    const std::string_view secondField = column(line, columns[5], 11);
    if (!parseFixedField(secondField, second)) {
      return refuse(c, c.in.lineNumber, "segundos ilegiveis na linha de epoca");
    }
    secondText = trimBlanks(secondField);
  }
  Epoch& e = c.epoch;
  e.stamp.year = yearWidth == 2 ? fullYear(parts[0]) : parts[0];
  e.stamp.month = parts[1];
  e.stamp.day = parts[2];
  e.stamp.hour = parts[3];
  e.stamp.minute = parts[4];
  secondText.copy(e.secondText, sizeof e.secondText);
  e.secondLength = std::min(secondText.size(), sizeof e.secondText);
  e.second = second;
  if ((yearWidth == 2 && (parts[0] < 0 || parts[0] > 99)) ||
      !isValidDate(e.stamp.year, e.stamp.month, e.stamp.day) || e.stamp.hour < 0 ||
      e.stamp.hour > 23 || e.stamp.minute < 0 || e.stamp.minute > 59 || second < 0.0 ||
      second >= 61.0) {
    return refuse(c, c.in.lineNumber, "data ou hora impossivel na linha de epoca");
  }
  return true;
}

bool readClock(Conversion& c, std::string_view field) {
  if (isBlank(field)) {
    std::memcpy(c.epoch.clock, " 0.000000000", 13);
    return true;
  }
  double clock = 0.0;  // s
  if (!parseFixedField(field, clock)) {
    return refuse(c, c.in.lineNumber, "deslocamento do relogio do receptor ilegivel");
  }
  char text[48];
  std::snprintf(text, sizeof text, "%12.9f", clock);
  if (std::strlen(text) > 12) {
    return refuse(c, c.in.lineNumber,
                  "deslocamento do relogio do receptor nao cabe no formato F12.9");
  }
  std::memcpy(c.epoch.clock, text, 13);
  return true;
}

bool isKnownSystem(char system) {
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
bool readPlainListEntry(std::string_view line, int firstColumn, SatelliteEntry& entry) {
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

void startEntry(SatelliteEntry& entry) {
  entry.gps = entry.system == 'G';
  entry.hasCode = false;
  std::memcpy(entry.line, kMissingValues, kOutputLineSize);
}

// Any list entry, with the message for an unreadable one; the plain case is tried first
// where the entries are read, so that it is inlined there.
bool readUnusualListEntry(Conversion& c, std::string_view line, int firstColumn,
                          SatelliteEntry& entry) {
  const std::string_view system = column(line, firstColumn, 1);
  entry.system = system.empty() ? ' ' : system[0];
  if (entry.system == ' ') entry.system = 'G';
  if (!isKnownSystem(entry.system) || !parseIntField(column(line, firstColumn + 1, 2), entry.prn) ||
      entry.prn < 1) {
    return refuse(c, c.in.lineNumber,
                  "satelite ilegivel na lista: '" + std::string(column(line, firstColumn, 3)) +
                      "' (colunas " + std::to_string(firstColumn) + "-" +
                      std::to_string(firstColumn + 2) + ")");
  }
  startEntry(entry);
  return true;
}

std::string satelliteName(const SatelliteEntry& entry) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", entry.system, entry.prn % 100);
  return name;
}

// Puts the value of a source column into its output slot, if it has one.
void putValue(Conversion& c, int type, const char* text, std::size_t length, bool nonZero,
              SatelliteEntry& entry) {
  const int slot = c.slotOfColumn[type];
  if (slot < 0 || length == 0) return;
  char* value = entry.line + kFieldWidth * static_cast<std::size_t>(slot);
  std::memset(value, ' ', kValueWidth - length);
  std::memcpy(value + kValueWidth - length, text, length);
  if (slot == kCodeSlot) entry.hasCode = nonZero;
}

// The same for a plain field, whose value columns are copied as they are.
void putPlainValue(Conversion& c, int type, const char* field, SatelliteEntry& entry) {
  const int slot = c.slotOfColumn[type];
  if (slot < 0) return;
  std::memcpy(entry.line + kFieldWidth * static_cast<std::size_t>(slot), field, kValueWidth);
  if (slot == kCodeSlot) entry.hasCode = plainFieldIsNonZero(field);
}

// isPlainField for the field at start, also when it ends the line.
bool isPlainFieldAt(std::string_view line, std::size_t start) {
  if (start + kFieldWidth < line.size()) return isPlainField(line.data() + start);
  if (start + kFieldWidth > line.size()) return false;
  char field[kFieldWidth + 1];
  std::memcpy(field, line.data() + start, kFieldWidth);
  field[kFieldWidth] = '\n';
  return isPlainField(field);
}

bool takeField(Conversion& c, std::string_view line, std::size_t start, int type,
               SatelliteEntry& entry) {
  if (isPlainFieldAt(line, start)) {
    putPlainValue(c, type, line.data() + start, entry);
    return true;
  }
  const char* text = nullptr;
  std::size_t length = 0;
  bool nonZero = false;
  const FieldProblem problem = scanField(line, start, text, length, nonZero);
  const int firstColumn = static_cast<int>(start) + 1;
  if (problem == FieldProblem::kValue) {
    return refuse(c, c.in.lineNumber,
                  "valor ilegivel do tipo " + c.header.types[type] + " do satelite " +
                      satelliteName(entry) + " (colunas " + std::to_string(firstColumn) + "-" +
                      std::to_string(firstColumn + 13) + ")");
  }
  if (problem == FieldProblem::kFlag) {
    return refuse(c, c.in.lineNumber,
                  "indicador LLI/SSI invalido do tipo " + c.header.types[type] + " do satelite " +
                      satelliteName(entry) + " (colunas " + std::to_string(firstColumn + 14) + "-" +
                      std::to_string(firstColumn + 15) + ")");
  }
  putValue(c, type, text, length, nonZero, entry);
  return true;
}

// The satellite's next observation line taken where it lies in the read buffer, when it
// is there whole with its line end, as long as its fields are and every one is plain (so
// the line holds no line end of its own). False leaves the line to readNextLine.
bool takePlainLine(Conversion& c, const LineLayout& layout, SatelliteEntry& entry) {
  const std::size_t width = kFieldWidth * static_cast<std::size_t>(layout.fields);
  const std::string_view rest = bufferedInput(c.in);
  if (rest.size() < width + 2) return false;
  const std::size_t lineEnd = rest[width] == '\r' ? width + 1 : width;
  if (rest[lineEnd] != '\n' ||
      !arePlainFields(rest.data(), static_cast<std::size_t>(layout.fields))) {
    return false;
  }
  const char* const source = rest.data();
  if (layout.code >= 0) entry.hasCode = plainFieldIsNonZero(source + layout.from[layout.code]);
  // Whole fields are copied (one move each); their flags land on the blanks between the
  // values, which are put back.
  char* const target = entry.line;
  std::memcpy(target + layout.to[0], source + layout.from[0], kFieldWidth);
  std::memcpy(target + layout.to[1], source + layout.from[1], kFieldWidth);
  std::memcpy(target + layout.to[2], source + layout.from[2], kFieldWidth);
  std::memcpy(target + layout.to[3], source + layout.from[3], kFieldWidth);
  std::memcpy(target + kValueWidth, "  ", 2);
  std::memcpy(target + kFieldWidth + kValueWidth, "  ", 2);
  std::memcpy(target + 2 * kFieldWidth + kValueWidth, "  ", 2);
  target[kOutputLineSize - 1] = '\n';
  skipBufferedLine(c.in, lineEnd + 1);
  return true;
}

bool readRinex2Data(Conversion& c, SatelliteEntry& entry) {
  int first = 0;
  for (const LineLayout& layout : c.lineLayouts) {
    const int last = first + layout.fields;
    if (!entry.gps || !takePlainLine(c, layout, entry)) {
      std::string_view line;
      if (!readLineInside(c, line, "observacoes de um satelite")) return false;
      for (int type = first; entry.gps && type < last; ++type) {
        const std::size_t start = kFieldWidth * static_cast<std::size_t>(type - first);
        if (!takeField(c, line, start, type, entry)) return false;
      }
    }
    first = last;
  }
  return true;
}

bool readRinex2Epoch(Conversion& c, std::string_view line, bool& observations) {
  Epoch& e = c.epoch;
  observations = false;
  if (!isBlank(column(line, 1, 1)) || !isBlank(column(line, 27, 2))) {
    return refuse(c, c.in.lineNumber, "linha de epoca esperada (colunas 1 e 27-28 em branco)");
  }
  if (!readFlag(c, column(line, 29, 1), e.flag) || !readCount(c, line, 30)) {
    return false;
  }
  const long epochLine = c.in.lineNumber;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, epochLine);
  static constexpr int kColumns[6] = {2, 5, 8, 11, 14, 16};
  if (!readStamp(c, line, kColumns, 2) || !readClock(c, column(line, 69, 12))) return false;
  e.satellites.resize(static_cast<std::size_t>(e.count));
  for (int k = 0; k < e.count; ++k) {
    if (k > 0 && k % kListPerLine == 0) {
      if (!readLineInside(c, line, "lista de satelites")) return false;
      if (!isBlank(column(line, 1, 32))) {
        return refuse(c, c.in.lineNumber,
                      "continuacao da lista de satelites esperada (colunas 1-32 em branco)");
      }
    }
    const int firstColumn = 33 + 3 * (k % kListPerLine);
    SatelliteEntry& entry = e.satellites[k];
    if (readPlainListEntry(line, firstColumn, entry)) {
      startEntry(entry);
    } else if (!readUnusualListEntry(c, line, firstColumn, entry)) {
      return false;
    }
  }
  for (SatelliteEntry& entry : e.satellites) {
    if (e.flag == 6) entry.gps = false;
    if (!readRinex2Data(c, entry)) return false;
  }
  if (e.flag == 6) {
    ++c.report.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

bool readRinex3Epoch(Conversion& c, std::string_view line, bool& observations) {
  Epoch& e = c.epoch;
  observations = false;
  if (line[0] != '>') {
    return refuse(c, c.in.lineNumber, "registro de epoca esperado ('>' na coluna 1)");
  }
  if (!readFlag(c, column(line, 32, 1), e.flag) || !readCount(c, line, 33)) {
    return false;
  }
  const long epochLine = c.in.lineNumber;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, epochLine);
  static constexpr int kColumns[6] = {3, 8, 11, 14, 17, 19};
  if (!readStamp(c, line, kColumns, 4) || !readClock(c, column(line, 42, 15))) return false;
  e.satellites.resize(static_cast<std::size_t>(e.count));
  const int types = static_cast<int>(c.header.types.size());
  for (SatelliteEntry& entry : e.satellites) {
    if (!readLineInside(c, line, "observacoes da epoca")) return false;
    if (readPlainListEntry(line, 1, entry)) {
      startEntry(entry);
    } else if (!readUnusualListEntry(c, line, 1, entry)) {
      return false;
    }
    if (e.flag == 6 || !entry.gps) continue;
    for (int type = 0; type < types; ++type) {
      if (!takeField(c, line, 3 + kFieldWidth * static_cast<std::size_t>(type), type, entry)) {
        return false;
      }
    }
  }
  if (e.flag == 6) {
    ++c.report.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

char* putBlanks(char* p, std::size_t count) {
  std::memset(p, ' ', count);
  return p + count;
}

char* putText(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, length);
  return p + length;
}

// Right-justified in width columns (text is never longer).
char* putRight(char* p, const char* text, std::size_t length, std::size_t width) {
  return putText(putBlanks(p, width - length), text, length);
}

// "00" to "99".
struct TwoDigits {
  char text[200];
  constexpr TwoDigits() : text() {
    for (int value = 0; value < 100; ++value) {
      text[2 * value] = static_cast<char>('0' + value / 10);
      text[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
  }
};
constexpr TwoDigits kTwoDigits;

// Two columns, blank- or zero-padded; values 0 to 99.
char* putTwoDigits(char* p, int value, bool zeroPad) {
  std::memcpy(p, kTwoDigits.text + 2 * value, 2);
  if (!zeroPad && value < 10) p[0] = ' ';
  return p + 2;
}

// The clock offset, with the leading zero of a negative one dropped when the satellite
// list fills the line, so the offset never touches the last PRN.
char* putClock(char* p, const char* clock, bool fullLine) {
  if (fullLine && std::strncmp(clock, "-0.", 3) == 0) {
    return putText(putText(p, " -", 2), clock + 2, 10);
  }
  return putText(p, clock, 12);
}

bool flush(Conversion& c) {
  if (c.used > 0 && std::fwrite(c.buffer.data(), 1, c.used, c.out) != c.used) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.used = 0;
  return true;
}

std::vector<std::string> headerComments(const Conversion& c) {
  std::vector<std::string> comments;
  comments.push_back("CONVERTIDO POR tavorin-prep DE RINEX " + c.header.versionText + " PARA 2.11");
  comments.push_back("SO GPS; CODIGO " + c.report.sourceCode + " COMO " +
                     c.report.outputTypes[kCodeSlot] + " (TERCEIRO TIPO)");
  std::string source = c.options.sourceName;
  const std::size_t slash = source.find_last_of('/');
  if (slash != std::string::npos) source.erase(0, slash + 1);
  if (!source.empty() && source.size() <= 52 && !hasReservedWord(source) &&
      std::all_of(source.begin(), source.end(), [](char ch) { return ch > ' ' && ch < 127; })) {
    comments.push_back("ORIGEM: " + source);
  }
  return comments;
}

bool writeHeader(Conversion& c) {
  c.epoch.stamp.second.assign(c.epoch.secondText, c.epoch.secondLength);
  std::string header;
  appendObservationHeader(header, c.header, c.report.outputTypes, headerComments(c),
                          std::max(c.options.interval, c.header.interval), c.epoch.stamp);
  if (!flush(c)) return false;
  if (std::fwrite(header.data(), 1, header.size(), c.out) != header.size()) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.headerWritten = true;
  return true;
}

bool writeEpoch(Conversion& c) {
  const Epoch& e = c.epoch;
  if (!c.headerWritten && !writeHeader(c)) return false;
  if (c.buffer.size() - c.used < kEpochRoom && !flush(c)) return false;
  const int count = static_cast<int>(c.chosen.size());
  char* const start = c.buffer.data() + c.used;
  char* p = start;
  *p++ = ' ';
  p = putTwoDigits(p, e.stamp.year % 100, true);
  const int parts[4] = {e.stamp.month, e.stamp.day, e.stamp.hour, e.stamp.minute};
  for (const int part : parts) {
    *p++ = ' ';
    p = putTwoDigits(p, part, false);
  }
  p = putRight(p, e.secondText, e.secondLength, 11);
  p = putBlanks(p, 2);
  *p++ = static_cast<char>('0' + e.flag);
  *p++ = ' ';
  p = putTwoDigits(p, count, false);
  for (int k = 0; k < count; ++k) {
    if (k > 0 && k % kListPerLine == 0) {
      if (k == kListPerLine) p = putClock(p, e.clock, true);
      *p++ = '\n';
      p = putBlanks(p, 32);
    }
    *p++ = 'G';
    p = putTwoDigits(p, c.chosen[k]->prn, true);
  }
  if (count <= kListPerLine) {
    p = putBlanks(p, static_cast<std::size_t>(3 * (kListPerLine - count)));
    p = putClock(p, e.clock, count == kListPerLine);
  }
  *p++ = '\n';
  for (const SatelliteEntry* entry : c.chosen) p = putText(p, entry->line, kOutputLineSize);
  c.used += static_cast<std::size_t>(p - start);
  ++c.report.epochsWritten;
  c.report.satellitesWritten += count;
  return true;
}

// Window, decimation and satellite choice for one epoch of observations; writes it when
// any GPS satellite with the code is left. Sets done past the window's end.
bool handleEpoch(Conversion& c, bool& done) {
  const Epoch& e = c.epoch;
  const bool timed = c.options.hasStart || c.options.hasEnd || c.options.interval > 0.0;
  EpochTime time;
  if (timed) {
    time = EpochTime{daysFromCivil(e.stamp.year, e.stamp.month, e.stamp.day),
                     e.stamp.hour * 3600.0 + e.stamp.minute * 60.0 + e.second};
  }
  if (c.options.hasStart && secondsBetween(time, c.options.start) < 0.0) {
    ++c.report.epochsBeforeStart;
    return true;
  }
  if (c.options.hasEnd && secondsBetween(time, c.options.end) > 0.0) {
    c.report.stoppedAfterWindow = true;
    done = true;
    return true;
  }
  if (c.options.interval > 0.0 && c.haveLastWritten) {
    const double tolerance = std::min(0.1, 0.1 * c.options.interval);
    if (secondsBetween(time, c.lastWritten) < c.options.interval - tolerance) {
      ++c.report.epochsDecimated;
      return true;
    }
  }
  std::vector<const SatelliteEntry*>& chosen = c.chosen;
  chosen.clear();
  const auto limit = static_cast<std::size_t>(std::clamp(c.options.maxSatellites, 1, 99));
  for (const SatelliteEntry& entry : e.satellites) {
    if (!entry.gps) {
      ++c.report.nonGpsSatellites;
    } else if (!entry.hasCode) {
      ++c.report.satellitesWithoutCode;
    } else if (chosen.size() < limit) {
      chosen.push_back(&entry);
    } else {
      ++c.report.satellitesOverLimit;
    }
  }
  if (chosen.empty()) {
    ++c.report.epochsWithoutCode;
    return true;
  }
  if (!writeEpoch(c)) return false;
  c.lastWritten = time;
  c.haveLastWritten = true;
  return true;
}

}  // namespace

bool convertObservations(LineReader& in, std::FILE* out, const ObservationOptions& options,
                         ObservationReport& report, ConversionError& error) {
  Conversion c(in, out, options, report, error);
  if (!readObservationHeader(in, c.header, error) || !setUpLayout(c)) return false;
  for (;;) {
    if (options.maxEpochs > 0 && report.epochsWritten >= options.maxEpochs) {
      report.stoppedAtLimit = true;
      break;
    }
    std::string_view line;
    if (!readNextLine(in, line, error)) {
      if (!error.message.empty()) return false;
      break;
    }
    if (isBlank(line)) continue;
    bool observations = false;
    const bool read = c.header.majorVersion == 3 ? readRinex3Epoch(c, line, observations)
                                                 : readRinex2Epoch(c, line, observations);
    if (!read) return false;
    if (report.stoppedAtNewSite) break;
    bool done = false;
    if (observations && !handleEpoch(c, done)) return false;
    if (done) break;
  }
  if (!report.stoppedAtNewSite) report.lastLineRead = in.lineNumber;
  if (!c.headerWritten) {
    return refuse(c, 0,
                  "nenhuma epoca convertida: nenhuma epoca com satelite GPS com o codigo " +
                      options.code + " dentro das opcoes dadas");
  }
  if (!flush(c) || std::fflush(out) != 0 || std::ferror(out)) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  return true;
}

void printObservationReport(std::FILE* out, const ObservationOptions& options,
                            const ObservationReport& report) {
  std::fprintf(out, "Origem RINEX %s; codigo %s escrito como %s, o terceiro de %s %s %s %s\n",
               report.sourceVersion.c_str(), report.sourceCode.c_str(),
               report.outputTypes[kCodeSlot].c_str(), report.outputTypes[0].c_str(),
               report.outputTypes[1].c_str(), report.outputTypes[2].c_str(),
               report.outputTypes[3].c_str());
  std::fprintf(out, "Epocas escritas: %ld, com %ld satelites\n", report.epochsWritten,
               report.satellitesWritten);
  std::fprintf(out, "Descartado:\n");
  std::fprintf(out, "  epocas antes do inicio da janela: %ld\n", report.epochsBeforeStart);
  std::fprintf(out, "  epocas retiradas pela decimacao: %ld\n", report.epochsDecimated);
  std::fprintf(out, "  epocas sem satelite GPS com o codigo: %ld\n", report.epochsWithoutCode);
  std::fprintf(out, "  eventos (flags 2 a 5): %ld, com %ld registros especiais\n", report.events,
               report.eventRecords);
  std::fprintf(out, "  epocas de perdas de ciclo (flag 6): %ld\n", report.cycleSlipEpochs);
  std::fprintf(out, "  satelites de outros sistemas (nao GPS): %ld\n", report.nonGpsSatellites);
  std::fprintf(out, "  satelites GPS sem o codigo: %ld\n", report.satellitesWithoutCode);
  std::fprintf(out,
               "  satelites alem do limite de %d por epoca: %ld\n"
               "    (ficam os primeiros na ordem do arquivo; escolher por elevacao exigiria as "
               "orbitas)\n",
               options.maxSatellites, report.satellitesOverLimit);
  if (report.stoppedAtLimit) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: limite de %d epocas atingido; o resto do "
                 "arquivo nao foi lido\n",
                 report.lastLineRead, options.maxEpochs);
  } else if (report.stoppedAfterWindow) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: epoca depois do fim da janela; o resto do "
                 "arquivo nao foi lido\n",
                 report.lastLineRead);
  } else if (report.stoppedAtNewSite) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: um evento muda a posicao aproximada (nova "
                 "estacao); o resto do arquivo nao foi lido\n",
                 report.lastLineRead);
  } else {
    std::fprintf(out, "Arquivo lido ate o fim (%ld linhas)\n", report.lastLineRead);
  }
}
