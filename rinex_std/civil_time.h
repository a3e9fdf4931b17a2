#pragma once

#include <string_view>

// An instant as a day number and the seconds into that day, so that seconds with seven
// decimals stay exact over any span of dates.
struct EpochTime {
  long day = 0;         // days since 1970-01-01 (proleptic Gregorian)
  double second = 0.0;  // s of the day
};

// Days from 1970-01-01 to the given date; any month and day of the Gregorian calendar.
long daysFromCivil(int year, int month, int day);

// True when day exists in that month of that year.
bool isValidDate(int year, int month, int day);

// Four-digit year of a RINEX 2 two-digit year: 80 to 99 are 1980 to 1999, 0 to 79 are
// 2000 to 2079, as the RINEX format defines them.
int fullYear(int twoDigitYear);

// Seconds from earlier to later (negative when later is the earlier one).
double secondsBetween(const EpochTime& later, const EpochTime& earlier);

// Time option text "AAAA-MM-DDTHH:MM:SS" (a blank may stand for the T; the seconds may
// carry decimals). False for any other text or an impossible date or time.
bool parseTimeOption(std::string_view text, EpochTime& time);
