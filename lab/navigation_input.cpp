#include "lab/navigation_input.h"

#include "rinex_std/navigation_reader.h"

namespace {

KeplerRecord keplerRecordOfNavigation(const NavigationRecord& record) {
  const GpsTime toc = computeGpsTime(record.year, record.month, record.day, record.hour,
                                     record.minute, record.second);
  return keplerRecordOf({GnssSystem::gps, record.prn}, toc, record.values);
}

}  // namespace

bool loadNavigationFile(LineReader& in, LabNavigation& navigation, DataStore* teaching,
                        ConversionError& error, NavigationFileWarnings* warnings) {
  NavigationReader reader;
  if (!openNavigation(in, reader, error)) return false;
  NavigationStore& store = navigation.store;
  const std::size_t before = store.kepler.size();
  const int teachingBefore = teaching != nullptr ? teaching->ephemerisCount : 0;
  const long droppedBefore = navigation.teachingDropped;
  while (nextNavigationRecord(reader, error)) {
    store.kepler.push_back(keplerRecordOfNavigation(reader.record));
    if (teaching == nullptr) continue;
    if (teaching->ephemerisCount < kMaxEphemerides) {
      teaching->ephemerides[teaching->ephemerisCount++] = toEphemerisRecord(reader.record);
    } else {
      ++navigation.teachingDropped;
    }
  }
  if (error.message.empty() && reader.recordsRead == 0) {
    error = ConversionError{0, "nenhum registro GPS no arquivo"};
  }
  if (!error.message.empty()) {
    store.kepler.resize(before);
    if (teaching != nullptr) teaching->ephemerisCount = teachingBefore;
    navigation.teachingDropped = droppedBefore;
    return false;
  }
  const NavigationHeader& header = reader.header;
  if (!navigation.ionosphere.present && header.hasIonAlpha && header.hasIonBeta) {
    navigation.ionosphere.present = true;
    for (int k = 0; k < 4; ++k) {
      navigation.ionosphere.alpha[k] = header.ionAlpha[k];
      navigation.ionosphere.beta[k] = header.ionBeta[k];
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
      records[kept++] = records[k];
      continue;
    }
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
  if (navigation.impossibleRecords > kWarned) {
    std::fprintf(err, "tavorin-lab: aviso: e mais %ld registros impossiveis ficam de fora\n",
                 navigation.impossibleRecords - kWarned);
  }
}
