/*
 * Opens an observation file and turns its epochs into the lab's MeasurementEpoch. openEpochSource
 * has the reader parse the header, then decides for each system which observation types fill the
 * reader's value slots and records the slot numbers in the EpochSource. readEpoch relies on those
 * numbers to pick each satellite's values, so the source must be opened first. GPS keeps its slots
 * in the source's own fields; the other systems use systemSlots.
 */
#include "lab/epoch_source.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A slot's value, NaN where the file left it blank (or wrote 0) or for slot -1.
double valueOrNaN(const ObservedSatellite& satellite, int slot) {
  if (slot < 0) return kNaN;
  const double value = slotValue(satellite, slot);
  return value != 0.0 ? value : kNaN;
}

// The file's type of the kind (L, D or S) on the code's frequency, or empty when it has none.
std::string relatedType(const ObservationReader& reader, char kind) {
  std::string type = reader.codeType;
  // The letter swap below needs a first character to replace.
  if (type.empty()) return {};
  // Only the letter changes, so C1 and P1 both lead to L1, and C1C leads to L1C; the result counts
  // only if the header lists it.
  type[0] = kind;
  const std::vector<std::string>& types = reader.header.types;
  return std::find(types.begin(), types.end(), type) != types.end() ? type : std::string();
}

// The file's L2 civil code type (C2 in RINEX 2, C2L, C2X or C2S in RINEX 3), or empty.
std::string civilL2Type(const ObservationReader& reader) {
  const std::vector<std::string>& types = reader.header.types;
  // The order is the preference: a file with both C2L and C2X gives C2L. A type already serving as
  // the main code is skipped, so it is not taken twice.
  for (const char* type : {"C2", "C2L", "C2X", "C2S"}) {
    if (type != reader.codeType && std::find(types.begin(), types.end(), type) != types.end())
      return type;
  }
  return {};
}

// Puts the values asked for into the reader's slots: the code first, then the second code,
// phase, Doppler and strength asked for. False when they do not fit.
bool chooseValues(EpochSource& source, const MeasurementChoice& choice, ConversionError& error) {
  ObservationReader& reader = source.reader;
  const bool p2 = source.hasSecondCode && reader.p2Slot >= 0;
  // Read before chooseSlots is given the new list, while p2Slot still matches slotTypes.
  const std::string second = p2 ? reader.slotTypes[reader.p2Slot] : "";
  const std::string civil = source.hasSecondCode ? civilL2Type(reader) : "";
  // A type's position in this list becomes its slot number, with the code at 0.
  std::vector<std::string> types = {reader.codeType};
  // Returns the new type's position, or -1 when it was not asked for. An asked type that the file
  // lacks is pushed as an empty string and holds its place; slotOf turns it into -1 later.
  const auto add = [&types](bool asked, const std::string& type) {
    if (!asked) return -1;
    types.push_back(type);
    return static_cast<int>(types.size()) - 1;
  };
  const int secondSlot = add(p2, second);
  const int phase = add(choice.phase, relatedType(reader, 'L'));
  const int doppler = add(choice.doppler, relatedType(reader, 'D'));
  const int strength = add(choice.strength, relatedType(reader, 'S'));
  // C2 only where it fits beside what was asked for.
  const int civilSlot =
      add(!civil.empty() && types.size() < static_cast<std::size_t>(kMaxSlots), civil);
  // Only the values asked for can go over the limit, since the civil code was added only where a
  // place was left.
  if (types.size() > static_cast<std::size_t>(kMaxSlots)) {
    error = ConversionError{
        0, "valores demais por satelite: no maximo " + std::to_string(kMaxSlots) + " com o codigo"};
    return false;
  }
  chooseSlots(reader, types, 0);
  // With C1, P2, an absent L1 and D1 the list has an empty third entry: phase becomes -1 and
  // Doppler keeps slot 3.
  const auto slotOf = [&types](int slot) { return slot >= 0 && !types[slot].empty() ? slot : -1; };
  source.secondCodeSlot = slotOf(secondSlot);
  source.civilL2Slot = slotOf(civilSlot);
  source.phaseSlot = slotOf(phase);
  source.dopplerSlot = slotOf(doppler);
  source.strengthSlot = slotOf(strength);
  return true;
}

// The type of the kind (L, D or S) on a system's code's frequency, or empty.
std::string relatedSystemType(const ObservationReader& reader, GnssSystem system, char kind) {
  std::string type = reader.systems[static_cast<int>(system)].codeType;
  if (type.empty()) return {};
  type[0] = kind;
  const std::vector<std::string>& types = typesOf(reader.header, system);
  return std::find(types.begin(), types.end(), type) != types.end() ? type : std::string();
}

// The slots of a system other than GPS: the code, the second codes when asked, and the
// values choice asks for; the fallback second code only where it fits.
bool chooseSystemValues(EpochSource& source, GnssSystem system, bool second,
                        const MeasurementChoice& choice, ConversionError& error) {
  ObservationReader& reader = source.reader;
  const int s = static_cast<int>(system);
  const SystemChoice& read = reader.systems[s];
  std::vector<std::string> types = {read.codeType};
  // Unlike in chooseValues, a type the file lacks is not pushed, so it takes no place and the
  // later values move up.
  const auto add = [&types](bool asked, const std::string& type) {
    if (!asked || type.empty()) return -1;
    types.push_back(type);
    return static_cast<int>(types.size()) - 1;
  };
  EpochSource::Slots& slots = source.systemSlots[s];
  slots.second = add(second, read.secondType);
  slots.phase = add(choice.phase, relatedSystemType(reader, system, 'L'));
  slots.doppler = add(choice.doppler, relatedSystemType(reader, system, 'D'));
  slots.strength = add(choice.strength, relatedSystemType(reader, system, 'S'));
  // Added last, so the fallback is dropped when the list is full instead of causing the error
  // below.
  slots.fallback =
      add(second && types.size() < static_cast<std::size_t>(kMaxSlots), read.fallbackType);
  if (types.size() > static_cast<std::size_t>(kMaxSlots)) {
    error = ConversionError{
        0, "valores demais por satelite: no maximo " + std::to_string(kMaxSlots) + " com o codigo"};
    return false;
  }
  source.codeType[s] = read.codeType;
  // Names a second code only when it has a slot, so the summary lists what can really be read.
  source.secondType[s] = slots.second >= 0 ? read.secondType : "";
  source.fallbackType[s] = slots.fallback >= 0 ? read.fallbackType : "";
  chooseSystemSlots(reader, system, types, 0);
  return true;
}

}  // namespace

bool openEpochSource(LineReader& in, const ObservationOptions& options, int capacity,
                     EpochSource& source, ConversionError& error, const MeasurementChoice& choice) {
  ObservationOptions all = options;
  // A capacity of 0 or less means no limit.
  all.maxSatellites = capacity > 0 ? capacity : INT_MAX;
  if (!openObservations(in, all, source.reader, error)) return false;
  const ObservationHeader& header = source.reader.header;
  source.hasApprox = header.hasApprox;
  for (int k = 0; k < 3; ++k) source.approx[k] = header.approx[k];
  const bool civil = options.fourthType == "P2" && !civilL2Type(source.reader).empty();
  // Set before chooseValues, which reads it. Either P2 or a civil L2 code is enough to make it
  // true.
  source.hasSecondCode = options.fourthType == "P2" && (source.reader.p2Slot >= 0 || civil);
  source.secondCodeSlot = source.hasSecondCode ? source.reader.p2Slot : -1;
  const ObservationReader& reader = source.reader;
  const bool second = options.fourthType == "P2";
  // Starts at 1 because index 0 is GPS, handled after the loop; bit s of systemsRead tells whether
  // system s is read.
  for (int s = 1; s < kSystemCount; ++s) {
    if ((reader.systemsRead >> s & 1u) == 0) continue;
    if (!chooseSystemValues(source, static_cast<GnssSystem>(s), second, choice, error))
      return false;
  }
  // Without GPS its type names stay empty.
  if ((reader.systemsRead & systemBit(GnssSystem::gps)) == 0) return true;
  // When only the code, or the code and P2, are wanted, the slots chosen by openObservations
  // stand.
  if ((choice.phase || choice.doppler || choice.strength || civil) &&
      !chooseValues(source, choice, error)) {
    return false;
  }
  source.codeType[0] = reader.codeType;
  // Looked up after chooseValues, which may have renumbered the slots.
  const std::string p2 = source.secondCodeSlot >= 0 ? reader.slotTypes[source.secondCodeSlot] : "";
  const std::string l2 = source.civilL2Slot >= 0 ? reader.slotTypes[source.civilL2Slot] : "";
  // With P2 and C2 both present, P2 is the second code and C2 the fallback; with C2 alone, C2 is
  // the second code and there is no fallback.
  source.secondType[0] = p2.empty() ? l2 : p2;
  source.fallbackType[0] = p2.empty() ? "" : l2;
  return true;
}

bool readEpoch(EpochSource& source, MeasurementEpoch& epoch, ConversionError& error) {
  // False covers both the end and an error; epoch is left untouched, and the caller tells them
  // apart by error.message.
  if (!nextObservationEpoch(source.reader, error)) return false;
  const ObservedEpoch& read = source.reader.epoch;
  EpochCalendar& c = epoch.calendar;
  c.year = read.year;
  c.month = read.month;
  c.day = read.day;
  c.hour = read.hour;
  c.minute = read.minute;
  c.second = read.second;
  c.secondLength = read.secondLength;
  for (std::size_t k = 0; k < sizeof c.secondText; ++k) c.secondText[k] = read.secondText[k];
  epoch.time = computeGpsTime(c.year, c.month, c.day, c.hour, c.minute, c.second);
  epoch.flag = read.flag;
  // Resizing keeps elements of the previous epoch, so a field set in one branch below must be set
  // in the other too, or an old satellite's value would remain.
  epoch.satellites.resize(read.chosen.size());
  for (std::size_t i = 0; i < read.chosen.size(); ++i) {
    const ObservedSatellite& satellite = *read.chosen[i];
    SatelliteMeasurement& m = epoch.satellites[i];
    if (satellite.systemIndex != 0) {
      const auto system = static_cast<GnssSystem>(satellite.systemIndex);
      const SystemChoice& choice = source.reader.systems[satellite.systemIndex];
      const EpochSource::Slots& slots = source.systemSlots[satellite.systemIndex];
      m.satellite = {system, satellite.prn};
      m.code = slotValue(satellite, choice.codeSlot);
      m.codeBand = choice.codeBand;
      m.secondCode = valueOrNaN(satellite, slots.second);
      m.secondBand = choice.secondBand;
      // The band changes only when the fallback has a value, so with both blank the second code is
      // NaN and the band stays that of the first choice.
      if (std::isnan(m.secondCode) && slots.fallback >= 0) {
        m.secondCode = valueOrNaN(satellite, slots.fallback);
        if (!std::isnan(m.secondCode)) m.secondBand = choice.fallbackBand;
      }
      m.phase = valueOrNaN(satellite, slots.phase);
      m.doppler = valueOrNaN(satellite, slots.doppler);
      m.strength = valueOrNaN(satellite, slots.strength);
      continue;
    }
    m.satellite = {GnssSystem::gps, satellite.prn};
    m.codeBand = source.reader.systems[0].codeBand;
    // Fixed, because P2 and the civil code that may replace it are both on L2.
    m.secondBand = '2';
    // The code as written: the reader gives out only satellites that have it.
    m.code = slotValue(satellite, source.reader.codeSlot);
    m.secondCode = valueOrNaN(satellite, source.secondCodeSlot);
    // Decided satellite by satellite: one with a blank P2 takes C2 while its neighbour keeps P2. A
    // slot of -1 also gives NaN, so a file without P2 comes here too.
    if (std::isnan(m.secondCode)) m.secondCode = valueOrNaN(satellite, source.civilL2Slot);
    m.phase = valueOrNaN(satellite, source.phaseSlot);
    m.doppler = valueOrNaN(satellite, source.dopplerSlot);
    m.strength = valueOrNaN(satellite, source.strengthSlot);
  }
  return true;
}
