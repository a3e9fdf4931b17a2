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

// It lies just past the last real slot. It is stored in an unsigned char, as are the other offsets
// of a LineLayout, so a larger kMaxSlots or kSlotWidth must keep it at 255 or below.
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
  // A type already held keeps its slot, so two names can share one: when the code itself is C1,
  // asking for C1 gives slot 0. A second slot for the same column would take over its single entry
  // in slotOfColumn.
  const auto found = std::find(r.slotTypes.begin(), r.slotTypes.end(), type);
  if (found != r.slotTypes.end()) return static_cast<int>(found - r.slotTypes.begin());
  r.slotTypes.push_back(type);
  return static_cast<int>(r.slotTypes.size()) - 1;
}

}  // namespace

namespace {

// Rebuilds what the reader needs to move fields from the file's columns to the slots: the maps in
// both directions, the row buffers and one layout per line of fields. It depends on slotTypes and
// codeSlot, so both must be set first.
void updateSystemColumns(const std::vector<std::string>& types, SystemChoice& r) {
  r.slotOfColumn.assign(types.size(), -1);
  r.columnOfSlot.assign(r.slotTypes.size(), -1);
  for (std::size_t slot = 0; slot < r.slotTypes.size(); ++slot) {
    if (r.slotTypes[slot].empty()) continue;
    // A slot whose type the file lacks keeps -1 in columnOfSlot. If a type is listed twice, its
    // first column is used.
    const auto found = std::find(types.begin(), types.end(), r.slotTypes[slot]);
    if (found != types.end()) {
      const auto column = static_cast<std::size_t>(found - types.begin());
      r.slotOfColumn[column] = static_cast<int>(slot);
      r.columnOfSlot[slot] = static_cast<int>(column);
    }
  }
  const std::size_t width = kFieldWidth * types.size();
  r.missingRow.resize(width + 1);
  // The missing-slot pattern repeats over the whole width, and the last character is the newline
  // that the extra place was added for.
  for (std::size_t k = 0; k < width; ++k) r.missingRow[k] = kMissingSlots.text[k % kSlotWidth];
  r.missingRow[width] = '\n';
  r.row.resize(width + 1);
  r.lineLayouts.clear();
  const int count = static_cast<int>(types.size());
  // Types are split as they fall on lines: with 5 fields a line, 12 types give layouts of 5, 5 and
  // 2 fields.
  for (int first = 0; first < count; first += kFieldsPerLine) {
    LineLayout layout;
    layout.fields = std::min(count - first, kFieldsPerLine);
    // Moves not filled below keep pointing at the spare place, so carrying them out cannot
    // overwrite a kept slot.
    for (unsigned char& to : layout.to) to = static_cast<unsigned char>(kSpare);
    int moves = 0;
    for (int k = 0; k < layout.fields; ++k) {
      const int slot = r.slotOfColumn[static_cast<std::size_t>(first + k)];
      if (slot < 0) continue;
      // layout.code is the index of the move that carries the code, not its column or slot. It is
      // taken before moves is advanced, and lines without the code keep the default.
      if (slot == r.codeSlot) layout.code = moves;
      layout.from[moves] = static_cast<unsigned char>(kFieldWidth * static_cast<std::size_t>(k));
      layout.to[moves++] = static_cast<unsigned char>(kSlotWidth * static_cast<std::size_t>(slot));
    }
    r.lineLayouts.push_back(layout);
  }
}

}  // namespace

void updateColumns(ObservationReader& r) {
  // GPS's slots are chosen on the reader itself, so they are copied to systems[0] before the
  // tables are built. Call this after each change of slots, or the layouts will still follow the
  // old ones.
  SystemChoice& gps = r.systems[0];
  gps.slotTypes = r.slotTypes;
  gps.codeSlot = r.codeSlot;
  for (int s = 0; s < kSystemCount; ++s) {
    if ((r.systemsRead >> s & 1u) == 0) continue;
    updateSystemColumns(typesOf(r.header, static_cast<GnssSystem>(s)), r.systems[s]);
  }
}

// Applies the window, then the decimation, then the satellite choice, and counts the reason for
// each epoch dropped. done is only ever set to true here, so the caller must start it as false.
void chooseEpoch(ObservationReader& r, bool& taken, bool& done) {
  const ObservedEpoch& e = r.epoch;
  const ObservationOptions& o = r.options;
  taken = false;
  // Without a window or interval the calendar conversion is skipped. lastTaken then gets a default
  // time, which does no harm because only the interval test reads it.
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
  // An epoch exactly at the end is still taken. The first one beyond it ends the reading, which
  // relies on epochs being in time order.
  if (o.hasEnd && secondsBetween(time, o.end) > 0.0) {
    r.counts.stoppedAfterWindow = true;
    done = true;
    return;
  }
  if (o.interval > 0.0 && r.haveLastTaken) {
    // The tolerance absorbs small clock offsets in the epoch times. For 30 s it is 0.1, so an
    // epoch 29.9 s after the last one taken passes; for 0.2 s it is 0.02.
    const double tolerance = std::min(0.1, 0.1 * o.interval);
    if (secondsBetween(time, r.lastTaken) < o.interval - tolerance) {
      ++r.counts.epochsDecimated;
      return;
    }
  }
  std::vector<const ObservedSatellite*>& chosen = r.epoch.chosen;
  // The pointers lead into e.satellites and hold only until that vector changes. An epoch dropped
  // above never gets here and leaves the earlier list in place.
  chosen.clear();
  // A limit of zero or less counts as one; a negative number would otherwise become a huge size.
  const auto limit = static_cast<std::size_t>(std::max(o.maxSatellites, 1));
  for (const ObservedSatellite& entry : e.satellites) {
    // The negative index must be ruled out first, since it can be neither a shift count nor an
    // index into the counts by system.
    if (entry.systemIndex < 0 ||
        (o.systems >> static_cast<unsigned>(entry.systemIndex) & 1u) == 0) {
      ++r.counts.nonGpsSatellites;
    } else if (!entry.hasCode) {
      ++r.counts.satellitesWithoutCode;
      ++r.counts.satellitesWithoutCodeBySystem[entry.systemIndex];
    } else if (chosen.size() < limit) {
      chosen.push_back(&entry);
    } else {
      ++r.counts.satellitesOverLimit;
    }
  }
  // Returning before lastTaken is set means an epoch without usable satellites does not start a
  // new decimation interval.
  if (chosen.empty()) {
    ++r.counts.epochsWithoutCode;
    return;
  }
  // The count is tested before it is raised, so the header's letter is compared with the data
  // once, at the first epoch taken. M is left out because a mixed file names no single system.
  if (r.counts.epochsTaken++ == 0 && r.header.system != 'G' && r.header.system != 'M') {
    // The first satellite of another system than the header's, GPS first.
    char other = ' ';
    for (const ObservedSatellite* entry : chosen) {
      if (entry->system == 'G' || (other == ' ' && entry->system != r.header.system))
        other = entry->system;
    }
    if (other == 'G') {
      ++r.warningCount;
      r.warnings.push_back({1, std::string("o cabecalho diz sistema '") + r.header.system + "' (" +
                                   systemName(r.header.system) +
                                   ", coluna 41), mas os dados tem satelites GPS: lidos como GPS"});
    } else if (other != ' ') {
      ++r.warningCount;
      r.warnings.push_back({1, std::string("o cabecalho diz sistema '") + r.header.system + "' (" +
                                   systemName(r.header.system) +
                                   ", coluna 41), mas os dados tem satelites " + systemName(other) +
                                   ": lidos pela letra de cada satelite"});
    }
  }
  r.counts.satellitesTaken += static_cast<long>(chosen.size());
  for (const ObservedSatellite* entry : chosen) {
    ++r.counts.satellitesTakenBySystem[entry->systemIndex];
  }
  r.lastTaken = time;
  r.haveLastTaken = true;
  taken = true;
}

namespace {

// Serves only the warning's text. The empty string for BeiDou in RINEX 2 makes the caller write
// "usual" instead of a code.
const char* usualCodes(GnssSystem system, bool rinex3) {
  switch (system) {
    case GnssSystem::glonass:
      return rinex3 ? "C1C/C1P" : "C1/P1";
    case GnssSystem::galileo:
      return rinex3 ? "C1C/C1X/C1B" : "C1";
    case GnssSystem::beidou:
      return rinex3 ? "C2I/C2X" : "";
    case GnssSystem::qzss:
      return rinex3 ? "C1C/C1X" : "C1";
    case GnssSystem::irnss:
      return rinex3 ? "C5A/C5X" : "C5";
    default:
      return rinex3 ? "C1C" : "C1";
  }
}

// The code and second codes of a system other than GPS; false when the file lacks the code,
// with a warning.
bool chooseOtherSystem(ObservationReader& reader, GnssSystem system, long lineNumber) {
  const ObservationHeader& header = reader.header;
  const int s = static_cast<int>(system);
  const bool rinex3 = header.majorVersion == 3;
  // RINEX 3.00 to 3.02 write BeiDou B1I in band 1.
  const bool beidouBand1 = rinex3 && header.versionText.compare(0, 4, "3.03") < 0 &&
                           header.versionText.compare(0, 1, "3") == 0;
  const std::vector<std::string>& types = typesOf(header, system);
  const std::string& named = reader.options.systemCode[s];
  // The results are column numbers in types, negative where nothing fits. Only a missing main code
  // drops the system; the second and fallback codes may be absent.
  const SystemCodes codes = findSystemCodes(system, named, types, rinex3, beidouBand1);
  SystemChoice& choice = reader.systems[s];
  const std::string name = systemName(systemLetter(system));
  if (codes.code < 0) {
    const std::string code = named.empty() ? usualCodes(system, rinex3) : named;
    addWarning(reader.warnings, reader.warningCount, lineNumber,
               "o arquivo nao tem o codigo " + (code.empty() ? std::string("usual") : code) +
                   " de " + name + " (tipos " + name +
                   " do arquivo: " + (types.empty() ? std::string("nenhum") : listTypes(types)) +
                   "): sem satelites " + name);
    return false;
  }
  const auto typeAt = [&types](int column) {
    return column < 0 ? std::string() : types[static_cast<std::size_t>(column)];
  };
  choice.codeType = typeAt(codes.code);
  choice.secondType = typeAt(codes.second);
  choice.fallbackType = typeAt(codes.fallback);
  choice.codeBand = bandOfType(system, choice.codeType, beidouBand1);
  choice.secondBand = bandOfType(system, choice.secondType, beidouBand1);
  choice.fallbackBand = bandOfType(system, choice.fallbackType, beidouBand1);
  // The code is in slot 0 and the others follow without gaps: the fallback gets slot 2 after a
  // second code, but slot 1 when there is none.
  choice.slotTypes.assign(1, choice.codeType);
  choice.codeSlot = 0;
  choice.secondSlot = choice.fallbackSlot = -1;
  if (!choice.secondType.empty()) {
    choice.slotTypes.push_back(choice.secondType);
    choice.secondSlot = 1;
  }
  if (!choice.fallbackType.empty()) {
    choice.slotTypes.push_back(choice.fallbackType);
    choice.fallbackSlot = static_cast<int>(choice.slotTypes.size()) - 1;
  }
  return true;
}

// GPS's second codes as the lab takes them: P2 where written, else the L2 civil code.
void describeGpsChoice(ObservationReader& reader) {
  SystemChoice& gps = reader.systems[0];
  gps.codeType = reader.codeType;
  gps.codeBand = bandOfType(GnssSystem::gps, reader.codeType, false);
  const std::string p2 = reader.p2Slot >= 0 ? reader.slotTypes[reader.p2Slot] : "";
  std::string civil;
  // The first of these that the file has wins, in this order. The main code is passed over so that
  // it is not paired with itself.
  for (const char* type : {"C2", "C2L", "C2X", "C2S"}) {
    if (type != reader.codeType && std::find(reader.header.types.begin(), reader.header.types.end(),
                                             type) != reader.header.types.end()) {
      civil = type;
      break;
    }
  }
  // With P2 and C2 both present, P2 is second and C2 the fallback; with C2 alone, C2 is second and
  // there is no fallback.
  gps.secondType = p2.empty() ? civil : p2;
  gps.fallbackType = p2.empty() ? "" : civil;
  gps.secondBand = gps.fallbackBand = '2';
  gps.secondSlot = reader.p2Slot;
  gps.fallbackSlot = -1;
}

}  // namespace

}  // namespace obs_reading

bool openObservations(LineReader& in, const ObservationOptions& options, ObservationReader& reader,
                      ConversionError& error) {
  reader.in = &in;
  // Must come before chooseOtherSystem, which reads the codes asked for from reader.options.
  reader.options = options;
  if (!readObservationHeader(in, reader.header, error, options.systems)) return false;
  const bool rinex3 = reader.header.majorVersion == 3;
  const bool gpsAsked = (options.systems & systemBit(GnssSystem::gps)) != 0;
  const bool gpsOnly = options.systems == systemBit(GnssSystem::gps);
  for (int s = 0; s < kSystemCount; ++s) reader.systems[s].asked = (options.systems >> s & 1u) != 0;
  reader.systemsRead = reader.systemsWithoutCode = 0;
  // Starts at 1 because GPS, index 0, has its code chosen separately below.
  for (int s = 1; s < kSystemCount; ++s) {
    if (!reader.systems[s].asked) continue;
    const bool found =
        obs_reading::chooseOtherSystem(reader, static_cast<GnssSystem>(s), in.lineNumber);
    (found ? reader.systemsRead : reader.systemsWithoutCode) |= 1u << s;
  }
  reader.codeColumn = gpsAsked ? findCodeColumn(options.code, reader.header.types, rinex3) : -1;
  if (gpsAsked && reader.codeColumn < 0) {
    const std::string message =
        "o arquivo nao tem o codigo " + options.code +
        " (tipos GPS do arquivo: " + obs_reading::listTypes(reader.header.types) + ")";
    // A missing GPS code refuses the file only when nothing else can be read. With GPS and Galileo
    // asked and a Galileo code found, it becomes a warning and reading goes on.
    if (gpsOnly || reader.systemsRead == 0) {
      return obs_reading::refuse(error, in.lineNumber, message);
    }
    reader.systemsWithoutCode |= systemBit(GnssSystem::gps);
    addWarning(reader.warnings, reader.warningCount, in.lineNumber,
               message + ": sem satelites GPS");
  } else if (!gpsAsked && reader.systemsRead == 0) {
    return obs_reading::refuse(error, in.lineNumber,
                               "o arquivo nao tem o codigo de nenhum dos sistemas pedidos");
  }
  if (reader.codeColumn >= 0) {
    reader.systemsRead |= systemBit(GnssSystem::gps);
    reader.codeType = reader.header.types[static_cast<std::size_t>(reader.codeColumn)];
    // The code takes slot 0 before addSlotFor runs, so P1 or C1 shares that slot when it is the
    // code. describeGpsChoice comes last because it looks up p2Slot.
    reader.slotTypes.assign(1, reader.codeType);
    reader.codeSlot = 0;
    reader.p1Slot = obs_reading::addSlotFor(reader, "P1");
    reader.c1Slot = obs_reading::addSlotFor(reader, "C1");
    reader.p2Slot = obs_reading::addSlotFor(reader, "P2");
    obs_reading::describeGpsChoice(reader);
  }
  obs_reading::updateColumns(reader);
  return true;
}

void chooseSlots(ObservationReader& reader, const std::vector<std::string>& types, int codeSlot) {
  // Types beyond kMaxSlots are dropped. codeSlot is not checked here, so it must index one of
  // those kept.
  reader.slotTypes.assign(
      types.begin(), types.begin() + std::min<std::ptrdiff_t>(
                                         static_cast<std::ptrdiff_t>(types.size()), kMaxSlots));
  reader.codeSlot = codeSlot;
  // These were positions in the list just replaced, so they are cleared and not left pointing at
  // other types.
  reader.p1Slot = reader.c1Slot = reader.p2Slot = -1;
  reader.systems[0].secondSlot = reader.systems[0].fallbackSlot = -1;
  obs_reading::updateColumns(reader);
}

void chooseSystemSlots(ObservationReader& reader, GnssSystem system,
                       const std::vector<std::string>& types, int codeSlot) {
  if (system == GnssSystem::gps) {
    chooseSlots(reader, types, codeSlot);
    return;
  }
  SystemChoice& choice = reader.systems[static_cast<int>(system)];
  choice.slotTypes.assign(
      types.begin(), types.begin() + std::min<std::ptrdiff_t>(
                                         static_cast<std::ptrdiff_t>(types.size()), kMaxSlots));
  choice.codeSlot = codeSlot;
  choice.secondSlot = choice.fallbackSlot = -1;
  // Rebuilds the tables of each system being read, not just this one; the others come out the same
  // because their slots have not changed.
  obs_reading::updateColumns(reader);
}
