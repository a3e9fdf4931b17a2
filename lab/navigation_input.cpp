/*
 * Reads navigation files into one LabNavigation, each file as a unit: the sizes of the stores are
 * noted, records are added as they are read, and a failure cuts the stores back to those sizes.
 * Ionosphere coefficients and the reader's warnings are copied only once the file is accepted.
 * dropImpossibleRecords filters the store as it stands, compacting both of its vectors in place.
 */
#include "lab/navigation_input.h"

#include "rinex_std/broadcast_records.h"
#include "rinex_std/navigation_reader.h"

namespace {

KeplerRecord keplerRecordOfNavigation(const NavigationRecord& record) {
  const GpsTime toc = computeGpsTime(record.year, record.month, record.day, record.hour,
                                     record.minute, record.second);
  return keplerRecordOf({GnssSystem::gps, record.prn}, toc, record.values);
}

}  // namespace

bool loadNavigationFile(LineReader& in, LabNavigation& navigation, DataStore* teaching,
                        ConversionError& error, NavigationFileWarnings* warnings,
                        bool everySystem) {
  NavigationReader reader;
  reader.everySystem = everySystem;
  if (!openNavigation(in, reader, error)) return false;
  NavigationStore& store = navigation.store;
  // Marks for undoing a failed file. Cutting back to them restores the earlier state only while
  // new records go in at the end, so nothing in the loop may insert or reorder.
  const std::size_t before = store.kepler.size();
  const std::size_t vectorsBefore = store.stateVectors.size();
  const int teachingBefore = teaching != nullptr ? teaching->ephemerisCount : 0;
  const long droppedBefore = navigation.teachingDropped;
  while (nextNavigationRecord(reader, error)) {
    if (reader.record.system != 'G') {
      // Only an every-system reader gives these: stored by their system's rules.
      const std::string why = storeNavigationRecord(reader.record, store);
      if (!why.empty()) {
        addWarning(reader.warnings, reader.warningCount, reader.record.line,
                   std::string("registro de ") + reader.record.system +
                       std::to_string(reader.record.prn) + " deixado de fora: " + why);
      }
      continue;
    }
    store.kepler.push_back(keplerRecordOfNavigation(reader.record));
    if (teaching == nullptr) continue;
    // The table fills across files, so a second file starts where the first stopped. Once it is
    // full the record is already in the store and only the teaching model goes without it.
    if (teaching->ephemerisCount < kMaxEphemerides) {
      teaching->ephemerides[teaching->ephemerisCount++] = toEphemerisRecord(reader.record);
    } else {
      ++navigation.teachingDropped;
    }
  }
  // A file must give records of some system the model solves (SBAS's alone are not).
  bool solvable = store.kepler.size() > before;
  // Looked at only when the file added no Kepler record, and from vectorsBefore on, so that an
  // earlier file's vectors cannot make this one pass.
  for (std::size_t k = vectorsBefore; k < store.stateVectors.size() && !solvable; ++k) {
    solvable = store.stateVectors[k].satellite.system != GnssSystem::sbas;
  }
  if (error.message.empty() && (reader.recordsRead == 0 || !solvable)) {
    // Chooses the message only: a file whose header declares GPS, or GPS navigation with a blank
    // system, is told that GPS records are missing even when every system was asked for.
    const bool gpsFile = reader.header.fileSystem == 'G' &&
                         (reader.header.system == 'G' || reader.header.system == ' ');
    error = ConversionError{0, !everySystem || gpsFile
                                   ? "nenhum registro GPS no arquivo"
                                   : "nenhum registro GPS, GLONASS, Galileo, BeiDou ou QZSS "
                                     "no arquivo"};
  }
  if (!error.message.empty()) {
    store.kepler.resize(before);
    store.stateVectors.resize(vectorsBefore);
    if (teaching != nullptr) teaching->ephemerisCount = teachingBefore;
    navigation.teachingDropped = droppedBefore;
    return false;
  }
  const NavigationHeader& header = reader.header;
  // Both sets must come from the same header; one with ION ALPHA alone leaves the place open for a
  // later file. Coming after the failure return, this never takes coefficients from a rejected
  // file.
  if (!navigation.ionosphere.present && header.hasIonAlpha && header.hasIonBeta) {
    navigation.ionosphere.present = true;
    for (int k = 0; k < 4; ++k) {
      navigation.ionosphere.alpha[k] = header.ionAlpha[k];
      navigation.ionosphere.beta[k] = header.ionBeta[k];
    }
  }
  if (!navigation.beidouIonosphere.present && header.hasBdsAlpha && header.hasBdsBeta) {
    navigation.beidouIonosphere.present = true;
    for (int k = 0; k < 4; ++k) {
      navigation.beidouIonosphere.alpha[k] = header.bdsAlpha[k];
      navigation.beidouIonosphere.beta[k] = header.bdsBeta[k];
    }
  }
  if (warnings != nullptr) {
    warnings->warnings = reader.warnings;
    warnings->count = reader.warningCount;
  }
  return true;
}

void dropImpossibleRecords(LabNavigation& navigation, std::FILE* err) {
  constexpr long kWarned = 5;
  std::vector<KeplerRecord>& records = navigation.store.kepler;
  std::size_t kept = 0;
  for (std::size_t k = 0; k < records.size(); ++k) {
    const char* why = findImpossibleRecord(records[k]);
    if (why == nullptr) {
      // kept never passes k, so a slot is overwritten only after its record has been examined, and
      // the survivors keep their order.
      records[kept++] = records[k];
      continue;
    }
    // The count goes on through the state vectors below: 3 impossible Kepler records and 4 vectors
    // print five warnings, then a line for the 2 others.
    if (++navigation.impossibleRecords <= kWarned) {
      const KeplerRecord& r = records[k];
      std::fprintf(err,
                   "tavorin-lab: aviso: o registro de navegacao de %c%02d (toc semana %ld, "
                   "%.0f s) fica de fora: %s\n",
                   systemLetter(r.satellite.system), r.satellite.number,
                   static_cast<long>(r.toc.week), r.toc.secondsOfWeek, why);
    }
  }
  records.resize(kept);
  std::vector<StateVectorRecord>& vectors = navigation.store.stateVectors;
  kept = 0;
  for (std::size_t k = 0; k < vectors.size(); ++k) {
    const char* why = findImpossibleStateVector(vectors[k]);
    if (why == nullptr) {
      vectors[kept++] = vectors[k];
      continue;
    }
    if (++navigation.impossibleRecords <= kWarned) {
      const StateVectorRecord& r = vectors[k];
      std::fprintf(err,
                   "tavorin-lab: aviso: o registro de navegacao de %c%02d (t_b semana %ld, "
                   "%.0f s) fica de fora: %s\n",
                   systemLetter(r.satellite.system), r.satellite.number,
                   static_cast<long>(r.time.week), r.time.secondsOfWeek, why);
    }
  }
  vectors.resize(kept);
  if (navigation.impossibleRecords > kWarned) {
    std::fprintf(err, "tavorin-lab: aviso: e mais %ld registros impossiveis ficam de fora\n",
                 navigation.impossibleRecords - kWarned);
  }
}
