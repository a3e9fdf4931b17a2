/*
 * Streams the listing through one TextWriter: the position once, then for each epoch its date and
 * time and one pseudorange per slot, reading the store without changing it.
 */
#include "rinex/observation_listing.h"

#include <algorithm>

#include "format/number_format.h"

void listObservations(const DataStore& store, std::FILE* out) {
  TextWriter text(out);
  text.text("\n\nCoordenadas Aproximadas: (x) ").fixed(store.approx.x, 6);
  text.text(" (y) ").fixed(store.approx.y, 6).text("  (Z) ").fixed(store.approx.z, 6);
  text.character('\n');
  const int epochCount = epochsInUse(store);
  for (int e = 0; e < epochCount; ++e) {
    const ObservationEpoch& epoch = store.epochs[e];
    // Epochs are numbered from 1 here, so index 0 prints as 1.
    text.text("\n\nEPOCA : ").integer(e + 1);
    text.text("\nTotal Satelites : ").integer(epoch.satelliteCount).character(' ');
    text.text("\nANO: ").integer(epoch.year).text(" MES: ").integer(epoch.month);
    text.text(" DIA: ").integer(epoch.day).text(" HORA: ").integer(epoch.hour);
    text.text(" MIN: ").integer(epoch.minute).text(" SEG: ");
    text.fixed(static_cast<double>(epoch.second), 6).text(" \n");
    const int slots = slotsInUse(epoch);
    for (int k = 0; k < slots; ++k) {
      // prn and pseudorange are parallel arrays: slot k of both belongs to one satellite.
      text.text("\n  PseudoDist  SAT[").integer(epoch.prn[k]).text("] = ");
      text.fixed(epoch.pseudorange[k], 6).character(' ');
    }
  }
}
