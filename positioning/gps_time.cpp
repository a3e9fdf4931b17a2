/*
 * Puts calendar dates on a day count and carries signal times from reception back to transmission.
 * The weekday is the day number modulo 7, and the seconds of the week take a weekday as input. A
 * transmit time comes straight from the pseudorange or through the clock-corrected travel time.
 */
#include "positioning/gps_time.h"

#include <cmath>

namespace {

constexpr double kGpsOriginJulianDate = 2444244.5;

}  // namespace

// 64-bit integers keep any 32-bit field clear of overflow.
std::int64_t computeDayNumber(std::int32_t day, std::int32_t month, std::int32_t year) {
  std::int64_t y = (year <= 80) ? year + std::int64_t{2000} : year + std::int64_t{1900};
  std::int64_t m = month;
  // January and February count as months 13 and 14 of the year before, so a leap day falls at the
  // end of the counted year.
  if (m < 3) {
    y = y - 1;
    m = m + 12;
  }
  double b = 0.0;
  if (y > 1582 || (y == 1582 && m > 10) || (y == 1582 && m == 10 && day >= 15)) {
    const double a = static_cast<double>(y / 100);
    b = 2.0 - a + static_cast<double>(static_cast<std::int64_t>(a) / 4);
  }
  const double yearDays = std::trunc(365.25 * static_cast<double>(y + 4716));
  const double monthDays = std::trunc(30.6001 * static_cast<double>(m + 1));
  // The added 0.5 sets the date at noon, half a day clear of the cast's rounding edge: 1 January
  // 81 gives 2444606.0 - 2444244.5 = 361.5, hence 361.
  const double julian = yearDays + monthDays + static_cast<double>(day) + 0.5 + b - 1524.5;
  return static_cast<std::int64_t>(julian - kGpsOriginJulianDate);
}

int computeDayOfWeek(std::int32_t day, std::int32_t month, std::int32_t year) {
  return static_cast<int>(computeDayNumber(day, month, year) % 7);
}

double computeSecondsOfWeek(double dayOfWeek, double hour, double minute, double second) {
  return (minute * 60.0 + second) + (dayOfWeek * 24.0 + hour) * 3600.0;
}

double computeRawTransmitTime(double receiveTime, double pseudorange) {
  return receiveTime - pseudorange * kInverseSpeedOfLight;
}

double computeTravelTime(double pseudorange, double receiverClockEstimate, double satClockOffset) {
  return pseudorange * kInverseSpeedOfLight - receiverClockEstimate + satClockOffset;
}

double computeTransmitTime(double receiveTime, double travelTime) {
  return receiveTime - travelTime;
}

// With toe 604000 and transmit time 100, -603900 becomes 900 s.
double computeTimeFromEphemeris(double transmitTime, double toe) {
  const double elapsed = transmitTime - toe;
  if (elapsed > kHalfWeek) return elapsed - kWeek;
  if (elapsed < -kHalfWeek) return elapsed + kWeek;
  return elapsed;
}
