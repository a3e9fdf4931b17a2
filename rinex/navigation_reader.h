#pragma once

#include <cstdio>

#include "store/data_store.h"

// Replaces every upper-case D among the token's first 19 characters by E, in place, then
// converts it like strtod (leading blanks skipped, stopping at the first character that
// cannot continue the number; a lower-case d exponent leaves the mantissa alone). False,
// with result 0.0, when the token does not begin with a number.
bool parseDExponentValue(char* token, double& result);

// Option 3: asks for a navigation file and loads all its records. On a failed open the
// table and its count are left as they were.
void readNavigationFile(DataStore& store);

// Reads every record of an open RINEX 2 navigation file into the ephemeris table from its
// first entry. Stops with a message at a field it cannot take or past the table's
// capacity; ephemerisCount ends as the records read in full. A file without END OF HEADER,
// or of RINEX 3 or later, leaves the table and its count untouched.
void readEphemerides(std::FILE* file, DataStore& store);
