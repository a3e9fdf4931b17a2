#include "rinex/observation_listing.h"

#include <algorithm>

void listObservations(const DataStore& store, std::FILE* out) {
  std::fprintf(out, "\n\nCoordenadas Aproximadas: (x) %lf (y) %lf  (Z) %lf\n", store.approx.x,
               store.approx.y, store.approx.z);
  const int epochCount = epochsInUse(store);
  for (int e = 0; e < epochCount; ++e) {
    const ObservationEpoch& epoch = store.epochs[e];
    std::fprintf(out, "\n\nEPOCA : %d", e + 1);
    std::fprintf(out, "\nTotal Satelites : %d ", epoch.satelliteCount);
    std::fprintf(out, "\nANO: %d MES: %d DIA: %d HORA: %d MIN: %d SEG: %f \n", epoch.year,
                 epoch.month, epoch.day, epoch.hour, epoch.minute,
                 static_cast<double>(epoch.second));
    const int slots = slotsInUse(epoch);
    for (int k = 0; k < slots; ++k) {
      std::fprintf(out, "\n  PseudoDist  SAT[%d] = %lf ", epoch.prn[k], epoch.pseudorange[k]);
    }
  }
}
