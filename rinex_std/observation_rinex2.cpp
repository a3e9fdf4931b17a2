// The RINEX 2 epoch record: its epoch line, the satellite list that may go on over more
// lines, and each satellite's observations over lines of five fields.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "rinex_std/line_reader.h"
#include "rinex_std/observation_field.h"
#include "rinex_std/observation_reading.h"
#include "rinex_std/rinex_fields.h"

namespace obs_reading {
namespace {

constexpr int kListPerLine = 12;  // satellites on a RINEX 2 epoch line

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
  if (!entry.read) {
    // Every system shares the types, so their lines.
    const std::size_t lines = (c.r.header.types.size() + kFieldsPerLine - 1) / kFieldsPerLine;
    for (std::size_t k = 0; k < lines; ++k) {
      std::string_view line;
      if (!readLineInside(c, line, "observacoes de um satelite", true)) return false;
    }
    return true;
  }
  int first = 0;
  for (const LineLayout& layout : c.r.systems[entry.systemIndex].lineLayouts) {
    const int last = first + layout.fields;
    if (!takePlainLine(c, layout, entry)) {
      std::string_view line;
      if (!readLineInside(c, line, "observacoes de um satelite", true)) return false;
      for (int type = first; type < last; ++type) {
        const std::size_t start = kFieldWidth * static_cast<std::size_t>(type - first);
        if (!takeField(c, line, start, type, entry)) return false;
      }
    }
    first = last;
  }
  return true;
}

}  // namespace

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
      startEntry(entry, c.r.systemsRead);
    } else if (!readUnusualListEntry(c, line, firstColumn, entry)) {
      return false;
    }
  }
  static_assert(kFieldsPerLine == 5, "takePlainLine makes five moves");
  if (e.flag == 6) {
    for (ObservedSatellite& entry : e.satellites) entry.gps = entry.read = false;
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

}  // namespace obs_reading
