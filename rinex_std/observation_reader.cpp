// Reads an observation file of the standard RINEX layout by its columns, not as words. The
// interactive program's word readers are in rinex/; the two read different layouts and stay
// apart on purpose.
#include "rinex_std/observation_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rinex_std/file_kind.h"
#include "rinex_std/observation_field.h"
#include "rinex_std/observation_types.h"
#include "rinex_std/rinex_fields.h"

namespace {

constexpr int kListPerLine = 12;                        // satellites on a RINEX 2 epoch line
constexpr int kFieldsPerLine = 5;                       // RINEX 2 observation fields per line
constexpr std::size_t kSpare = kSlotWidth * kMaxSlots;  // where unwanted fields land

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
constexpr MissingSlots kMissingSlots;

bool refuse(ConversionError& error, long lineNumber, std::string message) {
  error.line = lineNumber;
  error.message = std::move(message);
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

// isPlainField for the field at start, also when it ends the line.
bool isPlainFieldAt(std::string_view line, std::size_t start) {
  if (start + kFieldWidth < line.size()) return isPlainField(line.data() + start);
  if (start + kFieldWidth > line.size()) return false;
  char field[kFieldWidth + 1];
  std::memcpy(field, line.data() + start, kFieldWidth);
  field[kFieldWidth] = '\n';
  return isPlainField(field);
}

struct Reading {
  ObservationReader& r;
  ConversionError& error;
  long lineNumber() const { return r.in->lineNumber; }
};

bool fail(Reading& c, std::string message) {
  return refuse(c.error, c.lineNumber(), std::move(message));
}

void updateColumns(ObservationReader& r) {
  r.slotOfColumn.assign(r.header.types.size(), -1);
  r.columnOfSlot.assign(r.slotTypes.size(), -1);
  for (std::size_t slot = 0; slot < r.slotTypes.size(); ++slot) {
    if (r.slotTypes[slot].empty()) continue;
    const auto found = std::find(r.header.types.begin(), r.header.types.end(), r.slotTypes[slot]);
    if (found != r.header.types.end()) {
      const auto column = static_cast<std::size_t>(found - r.header.types.begin());
      r.slotOfColumn[column] = static_cast<int>(slot);
      r.columnOfSlot[slot] = static_cast<int>(column);
    }
  }
  const std::size_t width = kFieldWidth * r.header.types.size();
  r.missingRow.resize(width + 1);
  for (std::size_t k = 0; k < width; ++k) r.missingRow[k] = kMissingSlots.text[k % kSlotWidth];
  r.missingRow[width] = '\n';
  r.row.resize(width + 1);
  r.lineLayouts.clear();
  const int types = static_cast<int>(r.header.types.size());
  for (int first = 0; first < types; first += kFieldsPerLine) {
    LineLayout layout;
    layout.fields = std::min(types - first, kFieldsPerLine);
    for (unsigned char& to : layout.to) to = static_cast<unsigned char>(kSpare);
    int moves = 0;
    for (int k = 0; k < layout.fields; ++k) {
      const int slot = r.slotOfColumn[static_cast<std::size_t>(first + k)];
      if (slot < 0) continue;
      if (slot == r.codeSlot) layout.code = moves;
      layout.from[moves] = static_cast<unsigned char>(kFieldWidth * static_cast<std::size_t>(k));
      layout.to[moves++] = static_cast<unsigned char>(kSlotWidth * static_cast<std::size_t>(slot));
    }
    r.lineLayouts.push_back(layout);
  }
}

// The slot of the first present of a RINEX 2 name's types (the name itself in RINEX 2).
int addSlotFor(ObservationReader& r, const char* name) {
  const int column = findCodeColumn(name, r.header.types, r.header.majorVersion == 3);
  if (column < 0) return -1;
  const std::string& type = r.header.types[static_cast<std::size_t>(column)];
  const auto found = std::find(r.slotTypes.begin(), r.slotTypes.end(), type);
  if (found != r.slotTypes.end()) return static_cast<int>(found - r.slotTypes.begin());
  r.slotTypes.push_back(type);
  return static_cast<int>(r.slotTypes.size()) - 1;
}

// End of file inside an epoch's observations: the epoch is dropped and reading ends, so
// every complete epoch before it is kept.
bool readLineInside(Reading& c, std::string_view& line, const char* what, bool insideEpoch) {
  if (readNextLine(*c.r.in, line, c.error)) return true;
  if (!c.error.message.empty()) return false;
  if (insideEpoch) {
    c.r.counts.stoppedInsideEpoch = true;
    c.r.counts.cutEpochLine = c.r.epoch.line;
    return false;
  }
  return fail(c, std::string("fim do arquivo dentro de ") + what);
}

// Flag 2 to 5: the special records are header records; a new set of types or a new
// position takes effect from here.
bool readEvent(Reading& c, int count) {
  ObservationReader& r = c.r;
  ++r.counts.events;
  r.counts.eventRecords += count;
  const double approx[3] = {r.header.approx[0], r.header.approx[1], r.header.approx[2]};
  const std::vector<std::string> types = r.header.types;
  for (int k = 0; k < count; ++k) {
    std::string_view line;
    if (!readLineInside(c, line, "registros especiais de um evento", false)) return false;
    if (!applyObservationHeaderLine(line, c.lineNumber(), r.header, c.error)) return false;
  }
  if (!checkTypeList(r.header, c.lineNumber(), c.error)) return false;
  if (types != r.header.types) updateColumns(r);
  if (r.counts.epochsTaken > 0 &&
      (approx[0] != r.header.approx[0] || approx[1] != r.header.approx[1] ||
       approx[2] != r.header.approx[2])) {
    r.counts.stoppedAtNewSite = true;
    r.counts.lastLineRead = r.epoch.line;
  }
  return true;
}

bool readFlag(Reading& c, std::string_view field, int& flag) {
  if (isBlank(field)) {
    flag = 0;
    return true;
  }
  if (field[0] < '0' || field[0] > '6') {
    return fail(c, "flag de epoca '" + std::string(field) + "' invalido (esperado 0 a 6)");
  }
  flag = field[0] - '0';
  return true;
}

bool readCount(Reading& c, std::string_view line, int firstColumn, int& count) {
  if (!readIntColumns(line, firstColumn, 3, count) || count < 0) {
    return fail(c, "numero de satelites ilegivel na linha de epoca");
  }
  return true;
}

// Two columns as receivers write them: a blank or a digit, then a digit. Inline, as every
// epoch line has five.
inline bool readTwoDigits(std::string_view line, int firstColumn, int& value) {
  const auto at = static_cast<std::size_t>(firstColumn - 1);
  if (at + 2 > line.size()) return false;
  const char tens = line[at];
  const char units = line[at + 1];
  if (!isDigit(units) || (tens != ' ' && !isDigit(tens))) return false;
  value = (tens == ' ' ? 0 : 10 * (tens - '0')) + (units - '0');
  return true;
}

bool readStamp(Reading& c, std::string_view line, const int columns[6], int yearWidth) {
  int parts[5] = {0, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    const int width = k == 0 ? yearWidth : 2;
    if (!(width == 2 && readTwoDigits(line, columns[k], parts[k])) &&
        !readIntColumns(line, columns[k], width, parts[k])) {
      return fail(c, "data ou hora ilegivel na linha de epoca");
    }
  }
  double second = 0.0;
  std::string_view secondText;
  if (!readPlainDecimal(line, columns[5], 11, second, secondText)) {
    const std::string_view secondField = column(line, columns[5], 11);
    if (!parseFixedField(secondField, second)) {
      return fail(c, "segundos ilegiveis na linha de epoca");
    }
    secondText = trimBlanks(secondField);
  }
  ObservedEpoch& e = c.r.epoch;
  e.year = yearWidth == 2 ? fullYear(parts[0]) : parts[0];
  e.month = parts[1];
  e.day = parts[2];
  e.hour = parts[3];
  e.minute = parts[4];
  secondText.copy(e.secondText, sizeof e.secondText);
  e.secondLength = std::min(secondText.size(), sizeof e.secondText);
  e.second = second;
  if ((yearWidth == 2 && (parts[0] < 0 || parts[0] > 99)) || !isValidDate(e.year, e.month, e.day) ||
      e.hour < 0 || e.hour > 23 || e.minute < 0 || e.minute > 59 || second < 0.0 ||
      second >= 61.0) {
    return fail(c, "data ou hora impossivel na linha de epoca");
  }
  return true;
}

bool readClock(Reading& c, std::string_view field) {
  ObservedEpoch& e = c.r.epoch;
  e.hasClock = !isBlank(field);
  e.clock = 0.0;
  if (e.hasClock && !parseFixedField(field, e.clock)) {
    return fail(c, "deslocamento do relogio do receptor ilegivel");
  }
  return true;
}

// Every slot missing; a copy of fixed size, which compilers make a few vector moves.
void startEntry(ObservedSatellite& entry) {
  entry.gps = entry.system == 'G';
  entry.hasCode = false;
  std::memcpy(entry.slots, kMissingSlots.text, sizeof kMissingSlots.text);
}

// Any list entry, with the message for an unreadable one; the plain case is tried first
// where the entries are read, so that it is inlined there.
bool readUnusualListEntry(Reading& c, std::string_view line, int firstColumn,
                          ObservedSatellite& entry) {
  const std::string_view system = column(line, firstColumn, 1);
  entry.system = system.empty() ? ' ' : system[0];
  if (entry.system == ' ') entry.system = 'G';
  if (!isKnownSystem(entry.system) || !parseIntField(column(line, firstColumn + 1, 2), entry.prn) ||
      entry.prn < 1) {
    return fail(c, "satelite ilegivel na lista: '" + std::string(column(line, firstColumn, 3)) +
                       "' (colunas " + std::to_string(firstColumn) + "-" +
                       std::to_string(firstColumn + 2) + ")");
  }
  startEntry(entry);
  return true;
}

std::string satelliteName(const ObservedSatellite& entry) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", entry.system, entry.prn % 100);
  return name;
}

bool takeField(Reading& c, std::string_view line, std::size_t start, int type,
               ObservedSatellite& entry) {
  const int slot = c.r.slotOfColumn[static_cast<std::size_t>(type)];
  if (isPlainFieldAt(line, start)) {
    if (slot < 0) return true;
    char* value = entry.slots + kSlotWidth * static_cast<std::size_t>(slot);
    std::memcpy(value, line.data() + start, kSlotValueWidth);
    if (slot == c.r.codeSlot) entry.hasCode = plainFieldIsNonZero(line.data() + start);
    return true;
  }
  const char* text = nullptr;
  std::size_t length = 0;
  bool nonZero = false;
  const FieldProblem problem = scanField(line, start, text, length, nonZero);
  const int firstColumn = static_cast<int>(start) + 1;
  if (problem == FieldProblem::kValue) {
    return fail(c, "valor ilegivel do tipo " + c.r.header.types[static_cast<std::size_t>(type)] +
                       " do satelite " + satelliteName(entry) + " (colunas " +
                       std::to_string(firstColumn) + "-" + std::to_string(firstColumn + 13) + ")");
  }
  if (problem == FieldProblem::kFlag) {
    return fail(c, "indicador LLI/SSI invalido do tipo " +
                       c.r.header.types[static_cast<std::size_t>(type)] + " do satelite " +
                       satelliteName(entry) + " (colunas " + std::to_string(firstColumn + 14) +
                       "-" + std::to_string(firstColumn + 15) + ")");
  }
  if (slot < 0 || length == 0) return true;
  char* value = entry.slots + kSlotWidth * static_cast<std::size_t>(slot);
  std::memset(value, ' ', kSlotValueWidth - length);
  std::memcpy(value + kSlotValueWidth - length, text, length);
  if (slot == c.r.codeSlot) entry.hasCode = nonZero;
  return true;
}

// Five missing fields and a line end: what a line shorter than its fields is padded with.
struct MissingLine {
  char text[kFieldWidth * kFieldsPerLine + 1];
  constexpr MissingLine() : text() {
    for (std::size_t k = 0; k < sizeof text - 1; ++k) text[k] = kMissingSlots.text[k % kSlotWidth];
    text[sizeof text - 1] = '\n';
  }
};
constexpr MissingLine kMissingLine;

// The satellite's next observation line taken where it lies in the read buffer, when it
// is there whole with its line end and every field is plain (so the line holds no line end
// of its own). A line that stops short (writers leave out the blanks at its end) is checked
// in a copy: the field it stops in padded with blanks, the fields past it missing, as a
// reading of the line would take them. False leaves the line to readNextLine.
bool takePlainLine(Reading& c, const LineLayout& layout, ObservedSatellite& entry) {
  const std::size_t width = kFieldWidth * static_cast<std::size_t>(layout.fields);
  const std::string_view rest = bufferedInput(*c.r.in);
  const char* source = rest.data();
  std::size_t lineEnd = 0;  // offset of the line feed
  char padded[sizeof kMissingLine.text];
  if (rest.size() >= width + 2 && rest[lineEnd = rest[width] == '\r' ? width + 1 : width] == '\n') {
    // The line is as long as its fields.
  } else {
    const void* newline = std::memchr(source, '\n', std::min(rest.size(), width + 1));
    if (newline == nullptr) return false;
    lineEnd = static_cast<std::size_t>(static_cast<const char*>(newline) - source);
    const std::size_t length = lineEnd > 0 && source[lineEnd - 1] == '\r' ? lineEnd - 1 : lineEnd;
    if (length >= width) return false;
    std::memcpy(padded, kMissingLine.text, sizeof padded);
    if (length % kFieldWidth != 0)
      std::memset(padded + length / kFieldWidth * kFieldWidth, ' ', kFieldWidth);
    std::memcpy(padded, source, length);
    padded[width] = '\n';
    source = padded;
  }
  if (!arePlainFields(source, static_cast<std::size_t>(layout.fields))) return false;
  if (layout.code >= 0) entry.hasCode = plainFieldIsNonZero(source + layout.from[layout.code]);
  // Whole fields are copied (one move each), their flags with them.
  char* const target = entry.slots;
  std::memcpy(target + layout.to[0], source + layout.from[0], kFieldWidth);
  std::memcpy(target + layout.to[1], source + layout.from[1], kFieldWidth);
  std::memcpy(target + layout.to[2], source + layout.from[2], kFieldWidth);
  std::memcpy(target + layout.to[3], source + layout.from[3], kFieldWidth);
  if (layout.fields == kFieldsPerLine) {
    std::memcpy(target + layout.to[4], source + layout.from[4], kFieldWidth);
  }
  skipBufferedLine(*c.r.in, lineEnd + 1);
  return true;
}

bool readRinex2Data(Reading& c, ObservedSatellite& entry) {
  int first = 0;
  for (const LineLayout& layout : c.r.lineLayouts) {
    const int last = first + layout.fields;
    if (!entry.gps || !takePlainLine(c, layout, entry)) {
      std::string_view line;
      if (!readLineInside(c, line, "observacoes de um satelite", true)) return false;
      for (int type = first; entry.gps && type < last; ++type) {
        const std::size_t start = kFieldWidth * static_cast<std::size_t>(type - first);
        if (!takeField(c, line, start, type, entry)) return false;
      }
    }
    first = last;
  }
  return true;
}

// Reads one epoch record from its first line; observations says it holds observations
// (flag 0 or 1) rather than an event or cycle slips.
bool readRinex2Epoch(Reading& c, std::string_view line, bool& observations) {
  ObservedEpoch& e = c.r.epoch;
  observations = false;
  e.line = c.lineNumber();
  if (!isBlank(column(line, 1, 1)) || !isBlank(column(line, 27, 2))) {
    return fail(c, "linha de epoca esperada (colunas 1 e 27-28 em branco)");
  }
  int count = 0;
  if (!readFlag(c, column(line, 29, 1), e.flag) || !readCount(c, line, 30, count)) return false;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, count);
  static constexpr int kColumns[6] = {2, 5, 8, 11, 14, 16};
  if (!readStamp(c, line, kColumns, 2) || !readClock(c, column(line, 69, 12))) return false;
  e.satellites.resize(static_cast<std::size_t>(count));
  int onLine = 0;  // entries already read on the current list line
  for (int k = 0; k < count; ++k, ++onLine) {
    if (onLine == kListPerLine) {
      if (!readLineInside(c, line, "lista de satelites", true)) return false;
      if (!isBlank(column(line, 1, 32))) {
        return fail(c, "continuacao da lista de satelites esperada (colunas 1-32 em branco)");
      }
      onLine = 0;
    }
    const int firstColumn = 33 + 3 * onLine;
    ObservedSatellite& entry = e.satellites[static_cast<std::size_t>(k)];
    if (readPlainListEntry(line, firstColumn, entry)) {
      startEntry(entry);
    } else if (!readUnusualListEntry(c, line, firstColumn, entry)) {
      return false;
    }
  }
  static_assert(kFieldsPerLine == 5, "takePlainLine makes five moves");
  if (e.flag == 6) {
    for (ObservedSatellite& entry : e.satellites) entry.gps = false;
  }
  for (ObservedSatellite& entry : e.satellites) {
    if (!readRinex2Data(c, entry)) return false;
  }
  if (e.flag == 6) {
    ++c.r.counts.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

// A RINEX 3 satellite line whose fields are all plain, checked where it lies (or, when it
// stops short, in a copy padded as takePlainLine pads one), its slots' fields copied whole.
// False leaves the line to the reading field by field.
bool takePlainRow(Reading& c, std::string_view line, ObservedSatellite& entry) {
  ObservationReader& r = c.r;
  const std::size_t types = r.header.types.size();
  const std::size_t width = kFieldWidth * types;
  const char* fields = line.data() + 3;
  if (line.size() <= 3 + width) {
    const std::size_t length = line.size() > 3 ? line.size() - 3 : 0;
    std::memcpy(r.row.data(), r.missingRow.data(), width + 1);
    if (length % kFieldWidth != 0) {
      std::memset(r.row.data() + length / kFieldWidth * kFieldWidth, ' ', kFieldWidth);
    }
    std::memcpy(r.row.data(), line.data() + 3, length);
    fields = r.row.data();
  }
  if (!arePlainFields(fields, types)) return false;
  for (std::size_t slot = 0; slot < r.columnOfSlot.size(); ++slot) {
    const int column = r.columnOfSlot[slot];
    if (column < 0) continue;
    std::memcpy(entry.slots + kSlotWidth * slot,
                fields + kFieldWidth * static_cast<std::size_t>(column), kFieldWidth);
  }
  const int codeColumn = r.columnOfSlot[static_cast<std::size_t>(r.codeSlot)];
  if (codeColumn >= 0) {
    entry.hasCode =
        plainFieldIsNonZero(fields + kFieldWidth * static_cast<std::size_t>(codeColumn));
  }
  return true;
}

bool readRinex3Epoch(Reading& c, std::string_view line, bool& observations) {
  ObservedEpoch& e = c.r.epoch;
  observations = false;
  e.line = c.lineNumber();
  if (line[0] != '>') return fail(c, "registro de epoca esperado ('>' na coluna 1)");
  int count = 0;
  if (!readFlag(c, column(line, 32, 1), e.flag) || !readCount(c, line, 33, count)) return false;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, count);
  static constexpr int kColumns[6] = {3, 8, 11, 14, 17, 19};
  if (!readStamp(c, line, kColumns, 4) || !readClock(c, column(line, 42, 15))) return false;
  e.satellites.resize(static_cast<std::size_t>(count));
  const int types = static_cast<int>(c.r.header.types.size());
  for (ObservedSatellite& entry : e.satellites) {
    if (!readLineInside(c, line, "observacoes da epoca", true)) return false;
    if (readPlainListEntry(line, 1, entry)) {
      startEntry(entry);
    } else if (!readUnusualListEntry(c, line, 1, entry)) {
      return false;
    }
    if (e.flag == 6 || !entry.gps || takePlainRow(c, line, entry)) continue;
    for (int type = 0; type < types; ++type) {
      if (!takeField(c, line, 3 + kFieldWidth * static_cast<std::size_t>(type), type, entry)) {
        return false;
      }
    }
  }
  if (e.flag == 6) {
    ++c.r.counts.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

// Window, decimation and satellite choice for one epoch of observations. taken says it
// passes; done is set past the window's end.
void chooseEpoch(ObservationReader& r, bool& taken, bool& done) {
  const ObservedEpoch& e = r.epoch;
  const ObservationOptions& o = r.options;
  taken = false;
  const bool timed = o.hasStart || o.hasEnd || o.interval > 0.0;
  EpochTime time;
  if (timed) {
    time = EpochTime{daysFromCivil(e.year, e.month, e.day),
                     e.hour * 3600.0 + e.minute * 60.0 + e.second};
  }
  if (o.hasStart && secondsBetween(time, o.start) < 0.0) {
    ++r.counts.epochsBeforeStart;
    return;
  }
  if (o.hasEnd && secondsBetween(time, o.end) > 0.0) {
    r.counts.stoppedAfterWindow = true;
    done = true;
    return;
  }
  if (o.interval > 0.0 && r.haveLastTaken) {
    const double tolerance = std::min(0.1, 0.1 * o.interval);
    if (secondsBetween(time, r.lastTaken) < o.interval - tolerance) {
      ++r.counts.epochsDecimated;
      return;
    }
  }
  std::vector<const ObservedSatellite*>& chosen = r.epoch.chosen;
  chosen.clear();
  const auto limit = static_cast<std::size_t>(std::clamp(o.maxSatellites, 1, 99));
  for (const ObservedSatellite& entry : e.satellites) {
    if (!entry.gps) {
      ++r.counts.nonGpsSatellites;
    } else if (!entry.hasCode) {
      ++r.counts.satellitesWithoutCode;
    } else if (chosen.size() < limit) {
      chosen.push_back(&entry);
    } else {
      ++r.counts.satellitesOverLimit;
    }
  }
  if (chosen.empty()) {
    ++r.counts.epochsWithoutCode;
    return;
  }
  if (r.counts.epochsTaken++ == 0 && r.header.system != 'G' && r.header.system != 'M') {
    ++r.warningCount;
    r.warnings.push_back({1, std::string("o cabecalho diz sistema '") + r.header.system + "' (" +
                                 systemName(r.header.system) +
                                 ", coluna 41), mas os dados tem satelites GPS: lidos como GPS"});
  }
  r.counts.satellitesTaken += static_cast<long>(chosen.size());
  r.lastTaken = time;
  r.haveLastTaken = true;
  taken = true;
}

}  // namespace

bool openObservations(LineReader& in, const ObservationOptions& options, ObservationReader& reader,
                      ConversionError& error) {
  reader.in = &in;
  reader.options = options;
  if (!readObservationHeader(in, reader.header, error)) return false;
  const bool rinex3 = reader.header.majorVersion == 3;
  reader.codeColumn = findCodeColumn(options.code, reader.header.types, rinex3);
  if (reader.codeColumn < 0) {
    return refuse(error, in.lineNumber,
                  "o arquivo nao tem o codigo " + options.code +
                      " (tipos GPS do arquivo: " + listTypes(reader.header.types) + ")");
  }
  reader.codeType = reader.header.types[static_cast<std::size_t>(reader.codeColumn)];
  reader.slotTypes.assign(1, reader.codeType);
  reader.codeSlot = 0;
  reader.p1Slot = addSlotFor(reader, "P1");
  reader.c1Slot = addSlotFor(reader, "C1");
  reader.p2Slot = addSlotFor(reader, "P2");
  updateColumns(reader);
  return true;
}

void chooseSlots(ObservationReader& reader, const std::vector<std::string>& types, int codeSlot) {
  reader.slotTypes.assign(
      types.begin(), types.begin() + std::min<std::ptrdiff_t>(
                                         static_cast<std::ptrdiff_t>(types.size()), kMaxSlots));
  reader.codeSlot = codeSlot;
  reader.p1Slot = reader.c1Slot = reader.p2Slot = -1;
  updateColumns(reader);
}

bool nextObservationEpoch(ObservationReader& reader, ConversionError& error) {
  if (reader.finished) return false;
  Reading c{reader, error};
  ObservationCounts& counts = reader.counts;
  const auto finish = [&] {
    reader.finished = true;
    if (!counts.stoppedAtNewSite) counts.lastLineRead = reader.in->lineNumber;
    return false;
  };
  if (reader.options.maxEpochs > 0 && counts.epochsTaken >= reader.options.maxEpochs) {
    counts.stoppedAtLimit = true;
    return finish();
  }
  for (;;) {
    std::string_view line;
    if (!readNextLine(*reader.in, line, error)) return finish();
    if (isBlank(line)) continue;
    bool observations = false;
    const bool read = reader.header.majorVersion == 3 ? readRinex3Epoch(c, line, observations)
                                                      : readRinex2Epoch(c, line, observations);
    if (!read || counts.stoppedAtNewSite) return finish();
    if (!observations) continue;
    bool taken = false;
    bool done = false;
    chooseEpoch(reader, taken, done);
    if (done) return finish();
    if (taken) return true;
  }
}

double slotValue(const ObservedSatellite& satellite, int slot) {
  if (slot < 0 || slot >= kMaxSlots) return 0.0;
  double value = 0.0;
  return parseFixedField(slotText(satellite, slot), value) ? value : 0.0;
}
