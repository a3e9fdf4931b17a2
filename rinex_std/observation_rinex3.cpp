// The RINEX 3 epoch record: its '>' line, then one line per satellite with all its fields.
#include <cstddef>
#include <cstring>
#include <string_view>

#include "rinex_std/observation_field.h"
#include "rinex_std/observation_reading.h"
#include "rinex_std/rinex_fields.h"

namespace obs_reading {
namespace {

// A RINEX 3 satellite line whose fields are all plain, checked where it lies (or, when it
// stops short, in a copy padded as takePlainLine pads one), its slots' fields copied whole.
// False leaves the line to the reading field by field.
bool takePlainRow(Reading& c, std::string_view line, ObservedSatellite& entry) {
  SystemChoice& r = c.r.systems[entry.systemIndex];
  const std::size_t types = r.slotOfColumn.size();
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
  // Fields left blank (types the satellite does not give) are as common as plain ones in
  // a multi-system file: such a field leaves its slot missing, as startEntry set it and as
  // the reading field by field leaves it.
  bool blanks = false;
  if (!arePlainFields(fields, types)) {
    for (std::size_t k = 0; k < types; ++k) {
      const char* field = fields + kFieldWidth * k;
      if (!isBlankField(field) && !arePlainFields(field, 1)) return false;
    }
    blanks = true;
  }
  for (std::size_t slot = 0; slot < r.columnOfSlot.size(); ++slot) {
    const int column = r.columnOfSlot[slot];
    if (column < 0) continue;
    const char* field = fields + kFieldWidth * static_cast<std::size_t>(column);
    if (blanks && isBlankField(field)) continue;
    std::memcpy(entry.slots + kSlotWidth * slot, field, kFieldWidth);
  }
  const int codeColumn = r.columnOfSlot[static_cast<std::size_t>(r.codeSlot)];
  if (codeColumn >= 0) {
    entry.hasCode =
        plainFieldIsNonZero(fields + kFieldWidth * static_cast<std::size_t>(codeColumn));
  }
  return true;
}

}  // namespace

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
  for (ObservedSatellite& entry : e.satellites) {
    if (!readLineInside(c, line, "observacoes da epoca", true)) return false;
    if (readPlainListEntry(line, 1, entry)) {
      startEntry(entry, c.r.systemsRead);
    } else if (!readUnusualListEntry(c, line, 1, entry)) {
      // An epoch shorter than its count: the line is the next epoch's, read next.
      if (!line.empty() && line[0] == '>') c.r.pendingLine.assign(line);
      return false;
    }
    if (e.flag == 6 || !entry.read || takePlainRow(c, line, entry)) continue;
    const int types = static_cast<int>(c.r.systems[entry.systemIndex].slotOfColumn.size());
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

}  // namespace obs_reading
