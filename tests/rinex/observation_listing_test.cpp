/*
 * Pins the exact text that listObservations writes: the position, then a block for each epoch
 * below epochCount and a line for each satellite below satelliteCount. Both tests fill a DataStore
 * in memory, list it into an empty file and compare the whole contents, so one changed blank fails
 * them.
 */
#include "rinex/observation_listing.h"

#include <gtest/gtest.h>

#include "tests/rinex/rinex_test_support.h"

namespace {

std::string listingOf(const DataStore& store) {
  auto out = rinex_test::emptyFile();
  listObservations(store, out.get());
  return rinex_test::contentsOf(out.get());
}

TEST(ObservationListing, EmptyStoreShowsTheZeroPositionAlone) {
  auto store = rinex_test::makeStore();
  // A satellite count in slot 0 does not make the epoch count as used; epochCount, still 0,
  // decides.
  store->epochs[0].satelliteCount = 3;  // beyond epochCount: not shown
  EXPECT_EQ(listingOf(*store),
            "\n\nCoordenadas Aproximadas: (x) 0.000000 (y) 0.000000  (Z) 0.000000\n");
}

TEST(ObservationListing, ShowsEveryEpochInUseAndItsSatellites) {
  auto store = rinex_test::makeStore();
  store->approx = {-3976219.5082, 3382372.5671, 3652512.9849};
  store->epochCount = 2;
  ObservationEpoch& first = store->epochs[0];
  first = {7, 4, 2, 0, 0, 30.004f, 2, {}, {}};
  first.prn[0] = 3;
  first.prn[1] = 17;
  first.prn[2] = 99;  // beyond satelliteCount: not shown
  first.pseudorange[0] = 24767686.375;
  // Values are listed with six decimals, so this one comes out rounded, as 21000000.123457.
  first.pseudorange[1] = 21000000.1234567;
  store->epochs[1] = {7, 4, 2, 0, 1, 0.0f, 0, {}, {}};
  store->epochs[2] = {9, 9, 9, 9, 9, 9.0f, 1, {}, {}};  // beyond epochCount
  EXPECT_EQ(listingOf(*store),
            "\n\nCoordenadas Aproximadas: (x) -3976219.508200 (y) 3382372.567100  (Z) "
            "3652512.984900\n"
            "\n\nEPOCA : 1"
            "\nTotal Satelites : 2 "
            "\nANO: 7 MES: 4 DIA: 2 HORA: 0 MIN: 0 SEG: 30.004000 \n"
            "\n  PseudoDist  SAT[3] = 24767686.375000 "
            "\n  PseudoDist  SAT[17] = 21000000.123457 "
            "\n\nEPOCA : 2"
            "\nTotal Satelites : 0 "
            "\nANO: 7 MES: 4 DIA: 2 HORA: 0 MIN: 1 SEG: 0.000000 \n");
}

}  // namespace
