// The choice of epochs (window, decimation, satellites) and of the slots the reader keeps of
// each satellite's observations.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "rinex_std/civil_time.h"
#include "rinex_std/file_kind.h"
#include "rinex_std/obs_header.h"
#include "rinex_std/observation_reader.h"
#include "rinex_std/observation_reading.h"
#include "rinex_std/observation_types.h"

namespace obs_reading {
namespace {

constexpr std::size_t kSpare = kSlotWidth * kMaxSlots;  // where unwanted fields land

std::string listTypes(const std::vector<std::string>& types) {
  std::string text;
  for (const std::string& type : types) text += (text.empty() ? "" : " ") + type;
  return text;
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

}  // namespace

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
  const auto limit = static_cast<std::size_t>(std::max(o.maxSatellites, 1));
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

}  // namespace obs_reading

bool openObservations(LineReader& in, const ObservationOptions& options, ObservationReader& reader,
                      ConversionError& error) {
  reader.in = &in;
  reader.options = options;
  if (!readObservationHeader(in, reader.header, error)) return false;
  const bool rinex3 = reader.header.majorVersion == 3;
  reader.codeColumn = findCodeColumn(options.code, reader.header.types, rinex3);
  if (reader.codeColumn < 0) {
    return obs_reading::refuse(
        error, in.lineNumber,
        "o arquivo nao tem o codigo " + options.code +
            " (tipos GPS do arquivo: " + obs_reading::listTypes(reader.header.types) + ")");
  }
  reader.codeType = reader.header.types[static_cast<std::size_t>(reader.codeColumn)];
  reader.slotTypes.assign(1, reader.codeType);
  reader.codeSlot = 0;
  reader.p1Slot = obs_reading::addSlotFor(reader, "P1");
  reader.c1Slot = obs_reading::addSlotFor(reader, "C1");
  reader.p2Slot = obs_reading::addSlotFor(reader, "P2");
  obs_reading::updateColumns(reader);
  return true;
}

void chooseSlots(ObservationReader& reader, const std::vector<std::string>& types, int codeSlot) {
  reader.slotTypes.assign(
      types.begin(), types.begin() + std::min<std::ptrdiff_t>(
                                         static_cast<std::ptrdiff_t>(types.size()), kMaxSlots));
  reader.codeSlot = codeSlot;
  reader.p1Slot = reader.c1Slot = reader.p2Slot = -1;
  obs_reading::updateColumns(reader);
}
