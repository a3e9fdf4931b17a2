/*
 * Maps systems to letters and back through one table in GnssSystem order.
 */
#include "gnss/satellite.h"

namespace {

constexpr char kLetters[kSystemCount] = {'G', 'R', 'E', 'C', 'J', 'I', 'S'};

}  // namespace

char systemLetter(GnssSystem system) { return kLetters[static_cast<int>(system)]; }

bool systemOfLetter(char letter, GnssSystem& system) {
  for (int k = 0; k < kSystemCount; ++k) {
    if (kLetters[k] == letter) {
      system = static_cast<GnssSystem>(k);
      return true;
    }
  }
  // An unknown letter leaves the caller's system unchanged.
  return false;
}
