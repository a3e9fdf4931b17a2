// Reads an observation file of the standard RINEX layout by its columns, not as words. The
// interactive program's word readers are in rinex/; the two read different layouts and stay
// apart on purpose.
#include "rinex_std/observation_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "rinex_std/obs_header.h"
#include "rinex_std/observation_field.h"
#include "rinex_std/observation_reading.h"
#include "rinex_std/rinex_fields.h"

namespace obs_reading {
namespace {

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
  // Up to 9 digits stay below 2^31, so result cannot overflow at the widths readIntColumns allows.
  // value is assigned only on success, so a refused field leaves it as it was.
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
  // The two-column shortcut: ' 7' gives 7 and '17' gives 17, while '7 ' ends in a blank, fails
  // here and in readPlainInt, and goes to parseIntField.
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
  // The digits on both sides of the point run together into one integer: 30.0000000 gives
  // 300000000 with 7 decimals, and dividing by 1e7 yields 30.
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
  // Fifteen digits stay below 2^53, so the conversion to double is exact. A longer run may wrap
  // the 64-bit sum, but it is refused here before the sum is used.
  if (i != size || decimals == 0 || whole + decimals > 15) return false;
  value = static_cast<double>(digits) / kPowersOfTen[decimals];
  text = std::string_view(p + begin, size - begin);
  return true;
}

// isPlainField for the field at start, also when it ends the line.
bool isPlainFieldAt(std::string_view line, std::size_t start) {
  if (start + kFieldWidth < line.size()) return isPlainField(line.data() + start);
  if (start + kFieldWidth > line.size()) return false;
  // isPlainField looks at a 17th byte, so a field that ends the line is copied to give it one.
  // That byte does not affect the result, because blanksFirst is 0 for column 16.
  char field[kFieldWidth + 1];
  std::memcpy(field, line.data() + start, kFieldWidth);
  field[kFieldWidth] = '\n';
  return isPlainField(field);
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

std::string satelliteName(const ObservedSatellite& entry) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", entry.system, entry.prn % 100);
  return name;
}

}  // namespace

bool refuse(ConversionError& error, long lineNumber, std::string message) {
  error.line = lineNumber;
  error.message = std::move(message);
  return false;
}

bool fail(Reading& c, std::string message) {
  return refuse(c.error, c.lineNumber(), std::move(message));
}

// Fetches a line that earlier input has announced. An error set by readNextLine is kept. An end of
// file inside an epoch is told by the counts alone, with an empty message, so nextObservationEpoch
// ends there without an error; elsewhere the message names what was being read.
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

// Applies the count header lines of an event to r.header as they come, then compares the header
// with copies taken beforehand to see what else must change.
bool readEvent(Reading& c, int count) {
  ObservationReader& r = c.r;
  ++r.counts.events;
  r.counts.eventRecords += count;
  const double approx[3] = {r.header.approx[0], r.header.approx[1], r.header.approx[2]};
  const std::vector<std::string> types = r.header.types;
  bool otherTypesChanged = false;
  std::vector<std::string> otherTypes[kSystemCount];
  for (int s = 1; s < kSystemCount; ++s) otherTypes[s] = r.header.systemTypes[s];
  for (int k = 0; k < count; ++k) {
    std::string_view line;
    if (!readLineInside(c, line, "registros especiais de um evento", false)) return false;
    if (!applyObservationHeaderLine(line, c.lineNumber(), r.header, c.error)) return false;
  }
  if (!checkTypeList(r.header, c.lineNumber(), c.error)) return false;
  for (int s = 1; s < kSystemCount; ++s) {
    if (otherTypes[s] != r.header.systemTypes[s]) otherTypesChanged = true;
  }
  // takeField looks up slotOfColumn by a type's place in its list, so a changed list needs its
  // column tables renewed before the next satellite is read.
  if (types != r.header.types || otherTypesChanged) updateColumns(r);
  // A changed position ends the reading only once an epoch has been taken; earlier, the new one
  // simply replaces the old. The comparison is exact, so a record repeating the same numbers does
  // not stop it.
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

// columns holds the 1-based first columns of year, month, day, hour, minute and seconds. The parts
// are stored in the epoch before they are checked, so after a false return the epoch may hold a
// stamp that must not be used.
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
  // secondText still points into the line, so its characters are copied into the epoch. Field and
  // array are both 11 long, so nothing is cut, and no terminator is written: secondLength marks
  // the end.
  secondText.copy(e.secondText, sizeof e.secondText);
  e.secondLength = std::min(secondText.size(), sizeof e.secondText);
  e.second = second;
  // A two-column year is tested as written, not as widened by fullYear. Seconds may run up to but
  // not including 61, so a leap second such as 60.5 passes.
  if ((yearWidth == 2 && (parts[0] < 0 || parts[0] > 99)) || !isValidDate(e.year, e.month, e.day) ||
      e.hour < 0 || e.hour > 23 || e.minute < 0 || e.minute > 59 || second < 0.0 ||
      second >= 61.0) {
    return fail(c, "data ou hora impossivel na linha de epoca");
  }
  return true;
}

bool readClock(Reading& c, std::string_view field) {
  ObservedEpoch& e = c.r.epoch;
  // Both fields are set on every call, since the epoch object is reused and would otherwise keep
  // the clock of the epoch before.
  e.hasClock = !isBlank(field);
  e.clock = 0.0;
  if (e.hasClock && !parseFixedField(field, e.clock)) {
    return fail(c, "deslocamento do relogio do receptor ilegivel");
  }
  return true;
}

bool readUnusualListEntry(Reading& c, std::string_view line, int firstColumn,
                          ObservedSatellite& entry) {
  const std::string_view system = column(line, firstColumn, 1);
  entry.system = system.empty() ? ' ' : system[0];
  // A blank or absent letter stands for GPS, so ' 12' is read as G12.
  if (entry.system == ' ') entry.system = 'G';
  if (!isKnownSystem(entry.system) || !parseIntField(column(line, firstColumn + 1, 2), entry.prn) ||
      entry.prn < 1) {
    return fail(c, "satelite ilegivel na lista: '" + std::string(column(line, firstColumn, 3)) +
                       "' (colunas " + std::to_string(firstColumn) + "-" +
                       std::to_string(firstColumn + 2) + ")");
  }
  startEntry(entry, c.r.systemsRead);
  return true;
}

bool takeField(Reading& c, std::string_view line, std::size_t start, int type,
               ObservedSatellite& entry) {
  const SystemChoice& choice = c.r.systems[entry.systemIndex];
  const int slot = choice.slotOfColumn[static_cast<std::size_t>(type)];
  if (isPlainFieldAt(line, start)) {
    if (slot < 0) return true;
    char* value = entry.slots + kSlotWidth * static_cast<std::size_t>(slot);
    std::memcpy(value, line.data() + start, kSlotValueWidth);
    if (slot == choice.codeSlot) entry.hasCode = plainFieldIsNonZero(line.data() + start);
    return true;
  }
  const char* text = nullptr;
  std::size_t length = 0;
  bool nonZero = false;
  const FieldProblem problem = scanField(line, start, text, length, nonZero);
  const int firstColumn = static_cast<int>(start) + 1;
  // Named only for a message: the types of the satellite's system.
  const auto typeName = [&] {
    return typesOf(c.r.header,
                   static_cast<GnssSystem>(entry.systemIndex))[static_cast<std::size_t>(type)];
  };
  if (problem == FieldProblem::kValue) {
    return fail(c, "valor ilegivel do tipo " + typeName() + " do satelite " + satelliteName(entry) +
                       " (colunas " + std::to_string(firstColumn) + "-" +
                       std::to_string(firstColumn + 13) + ")");
  }
  if (problem == FieldProblem::kFlag) {
    return fail(c, "indicador LLI/SSI invalido do tipo " + typeName() + " do satelite " +
                       satelliteName(entry) + " (colunas " + std::to_string(firstColumn + 14) +
                       "-" + std::to_string(firstColumn + 15) + ")");
  }
  // Tested only after the scan, so a malformed field fails the epoch even when no slot wants its
  // type. A blank field leaves the slot and hasCode as they were.
  if (slot < 0 || length == 0) return true;
  char* value = entry.slots + kSlotWidth * static_cast<std::size_t>(slot);
  // A value written without the zero before its point (.00041, -.5) gets it back, as RINEX
  // writers print it, so the same value reads as the same text from any writer.
  const bool minus = text[0] == '-';
  const bool bare = text[minus ? 1 : 0] == '.' && length < kSlotValueWidth;
  const std::size_t written = length + (bare ? 1 : 0);
  // For -.5, length is 3 and written is 4: ten blanks, then the minus, the zero and the two
  // characters .5 fill the 14 columns.
  std::memset(value, ' ', kSlotValueWidth - written);
  char* p = value + kSlotValueWidth - written;
  if (bare) {
    if (minus) *p++ = '-';
    *p++ = '0';
    std::memcpy(p, text + (minus ? 1 : 0), length - (minus ? 1 : 0));
  } else {
    std::memcpy(p, text, length);
  }
  if (slot == choice.codeSlot) entry.hasCode = nonZero;
  return true;
}

}  // namespace obs_reading

bool nextObservationEpoch(ObservationReader& reader, ConversionError& error) {
  if (reader.finished) return false;
  obs_reading::Reading c{reader, error};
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
  const bool rinex3 = reader.header.majorVersion == 3;
  // held owns the characters of a pending line while line points into them. pendingLine is emptied
  // before parsing, because a line found there afterwards is taken as the next one to read.
  std::string held;
  for (;;) {
    std::string_view line;
    if (!reader.pendingLine.empty()) {
      held.swap(reader.pendingLine);
      reader.pendingLine.clear();
      line = held;
    } else if (!readNextLine(*reader.in, line, error)) {
      return finish();
    }
    if (isBlank(line)) continue;
    bool observations = false;
    const bool read = rinex3 ? obs_reading::readRinex3Epoch(c, line, observations)
                             : obs_reading::readRinex2Epoch(c, line, observations);
    // The ways to stop are told apart here: a message means a bad epoch that can be skipped, an
    // empty message means the input ended inside an epoch, and stoppedAtNewSite ends the reading
    // whatever the result.
    if (!read && !error.message.empty() && !counts.stoppedAtNewSite) {
      // One bad line costs its epoch, not the file: said, counted, and the reading goes on
      // at the next line that opens an epoch.
      ++counts.malformedEpochs;
      addWarning(reader.warnings, reader.warningCount, error.line,
                 "epoca deixada de fora: " + error.message);
      // Cleared because callers take a non-empty message at the end for a refusal.
      error = ConversionError{};
      // When an epoch line already waits in pendingLine, searching on would skip that epoch.
      if (!reader.pendingLine.empty()) continue;
      for (;;) {
        if (!readNextLine(*reader.in, line, error)) return finish();
        if (rinex3 ? (!line.empty() && line[0] == '>') : obs_reading::looksLikeRinex2Epoch(line))
          break;
      }
      reader.pendingLine.assign(line);
      continue;
    }
    if (!read || counts.stoppedAtNewSite) return finish();
    if (!observations) continue;
    bool taken = false;
    bool done = false;
    obs_reading::chooseEpoch(reader, taken, done);
    if (done) return finish();
    if (taken) return true;
  }
}

// An unreadable text and a slot outside 0 to kMaxSlots - 1 both give 0.0, so a caller cannot tell
// them from a written zero.
double slotValue(const ObservedSatellite& satellite, int slot) {
  if (slot < 0 || slot >= kMaxSlots) return 0.0;
  double value = 0.0;
  const std::string_view text = slotText(satellite, slot);
  // The usual F14.3 value right-justified: its digits make an exact integer and a power of
  // ten divides it exactly rounded, which is what parseFixedField gives, at a fraction of
  // the cost; anything else goes to it.
  const std::size_t first = text.find_first_not_of(' ');
  // readPlainDecimal skips leading blanks, so a minus followed by a blank, as in - 5.000, is kept
  // from it and left to parseFixedField. The length test comes first, guarding the look at first +
  // 1.
  if (first != std::string_view::npos && first + 1 < text.size() &&
      !(text[first] == '-' && text[first + 1] == ' ')) {
    const bool negative = text[first] == '-';
    std::string_view digits;
    if (obs_reading::readPlainDecimal(text.substr(first + (negative ? 1 : 0)), 1,
                                      static_cast<int>(text.size() - first - (negative ? 1 : 0)),
                                      value, digits)) {
      return negative ? -value : value;
    }
  }
  return parseFixedField(text, value) ? value : 0.0;
}
