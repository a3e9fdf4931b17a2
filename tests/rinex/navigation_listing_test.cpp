/*
 * Checks the printed list of ephemerides by filling a store by hand, listing it into an empty file
 * and comparing the whole text, so tabs and blank lines count too. The store's count decides how
 * many records appear, whatever lies in the slots behind it.
 */
#include "rinex/navigation_listing.h"

#include <gtest/gtest.h>

#include "tests/rinex/rinex_test_support.h"

namespace {

std::string listingOf(const DataStore& store) {
  auto out = rinex_test::emptyFile();
  listEphemerides(store, out.get());
  return rinex_test::contentsOf(out.get());
}

TEST(NavigationListing, NothingWithoutRecords) {
  auto store = rinex_test::makeStore();
  store->ephemerides[0].prn = 5;  // beyond the count
  EXPECT_EQ(listingOf(*store), "");
}

// A record takes an item line, an epoch line with three values and seven lines of four, 3 + 7 * 4
// = 31 values in slot order. The first record has varied values, which would show swapped slots;
// the second tests the widths with a two-digit PRN and fractional seconds.
TEST(NavigationListing, ShowsEachRecordInItsRinexLayout) {
  auto store = rinex_test::makeStore();
  store->ephemerisCount = 2;
  store->ephemerides[0] = support::workedRecord();

  EphemerisRecord& second = store->ephemerides[1];
  second.prn = 12;
  second.year = 7;
  second.month = 12;
  second.day = 31;
  second.hour = 23;
  second.minute = 59;
  second.second = 44.5f;
  for (int slot = 0; slot < kEphemerisValues; ++slot) second.values[slot] = 0.5;
  // An exponent of three digits must widen its field and not be cut: it prints as
  // -1.00000000000E+100, with the tab after it kept.
  second.values[0] = -1.0e100;
  store->ephemerides[2].prn = 3;  // beyond the count

  EXPECT_EQ(listingOf(*store),
            " 1 Item \n\n"
            "\n1  5  4  2  2  0 0.000\t\t"
            "3.96659597754E-04\t1.70530256582E-12\t0.00000000000E+00\n"
            "\t1.40000000000E+02\t-5.21875000000E+01\t4.02659638965E-09\t2.87153499034E+00\n"
            "\t-2.67662107944E-06\t5.95761800651E-03\t4.17418777943E-06\t5.15363647842E+03\n"
            "\t5.25600000000E+05\t1.06170773506E-07\t-2.49318481774E+00\t-9.31322574615E-08\n"
            "\t9.83391914449E-01\t3.09375000000E+02\t-1.65049681327E+00\t-7.88997134293E-09\n"
            "\t-8.57178564240E-12\t1.00000000000E+00\t1.31600000000E+03\t0.00000000000E+00\n"
            "\t1.00000000000E+00\t0.00000000000E+00\t-3.25962901115E-09\t3.96000000000E+02\n"
            "\t5.19576000000E+05\t0.00000000000E+00\t0.00000000000E+00\t0.00000000000E+00\n\n"
            " 2 Item \n\n"
            "\n12  7 12 31 23 59 44.500\t\t"
            "-1.00000000000E+100\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n"
            "\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\t5.00000000000E-01\n\n");
}

}  // namespace
