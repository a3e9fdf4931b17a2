/*
 * Does calendar arithmetic on day numbers counted from 1970-01-01 and reads time options into that
 * form. parseTimeOption checks the layout, then the digits, then the ranges, and writes its result
 * only when all have passed, so a refused text leaves the caller's time unchanged.
 */
#include "rinex_std/civil_time.h"

#include "rinex_std/rinex_fields.h"

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Whole-number piece of a time option: exactly the given number of digits.
bool readDigits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

long daysFromCivil(int year, int month, int day) {
  // Days of a year counted from 1 March, so the leap day falls at the end.
  const long y = static_cast<long>(year) - (month <= 2 ? 1 : 0);
  // Division truncates toward zero, so negative years are shifted to round down: year -1 falls in
  // era -1 as its year 399.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yearOfEra = y - era * 400;
  const long shiftedMonth = month > 2 ? month - 3 : month + 9;
  // The fraction gives the days before each month counted from March: 0, 31, 61, 92. For
  // 2000-03-01 the era is 5 and the day of the era 0, so the result is 730485 - 719468 = 11017.
  const long dayOfYear = (153 * shiftedMonth + 2) / 5 + day - 1;
  const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isValidDate(int year, int month, int day) {
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const int last = kDaysInMonth[month - 1] + (month == 2 && isLeapYear(year) ? 1 : 0);
  return day <= last;
}

int fullYear(int twoDigitYear) {
  return twoDigitYear >= 80 ? 1900 + twoDigitYear : 2000 + twoDigitYear;
}

double secondsBetween(const EpochTime& later, const EpochTime& earlier) {
  // Whole days are subtracted as integers first, so large day numbers cost the decimals of the
  // seconds nothing.
  return static_cast<double>(later.day - earlier.day) * 86400.0 + (later.second - earlier.second);
}

bool parseTimeOption(std::string_view text, EpochTime& time) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  // The length test comes first because it keeps the fixed positions after it inside the text.
  if (text.size() < 19 || text[4] != '-' || text[7] != '-' ||
      (text[10] != 'T' && text[10] != ' ') || text[13] != ':' || text[16] != ':') {
    return false;
  }
  if (!readDigits(text, 0, 4, year) || !readDigits(text, 5, 2, month) ||
      !readDigits(text, 8, 2, day) || !readDigits(text, 11, 2, hour) ||
      !readDigits(text, 14, 2, minute)) {
    return false;
  }
  const std::string_view secondsText = text.substr(17);
  double second = 0.0;
  // Demanding a digit first refuses a sign or a leading blank; the search refuses blanks further
  // on.
  if (secondsText.empty() || secondsText[0] < '0' || secondsText[0] > '9' ||
      !parseFixedField(secondsText, second) || secondsText.find(' ') != std::string_view::npos) {
    return false;
  }
  if (!isValidDate(year, month, day) || hour > 23 || minute > 59 || second >= 60.0) {
    return false;
  }
  time.day = daysFromCivil(year, month, day);
  time.second = hour * 3600.0 + minute * 60.0 + second;
  return true;
}
