/*
 * Turns data ranges and series into SVG axes, labels and lines. The tick writers take a step from
 * the range, walk its multiples, map each through PlotBox and print it with a label fitted to that
 * step. Long series go through ColumnExtremes, which keeps two values per pixel column, and then
 * PolylineWriter, which holds the one open element. PlotBox divides by its spans, so both of its
 * ranges must have a width before anything is drawn.
 */
#include "plot/plot.h"

#include <algorithm>
#include <cmath>

double chooseTickStep(double span, int maxTicks) {
  // The negated test also catches NaN, so an empty or unusable span still gives a positive step.
  if (!(span > 0.0) || !std::isfinite(span)) return 1.0;
  const double raw = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    // The slack keeps a raw step that rounding left just above a round value from jumping to the
    // next factor. A span of 20 with 6 ticks gives raw 3.33 and power 1, so the step is 5.
    if (factor * power >= raw * (1.0 - 1e-9)) return factor * power;
  }
  return 10.0 * power;
}

std::vector<double> tickValues(double low, double high, double step) {
  std::vector<double> values;
  if (!(step > 0.0) || !std::isfinite(low) || !std::isfinite(high)) return values;
  // Accumulated as the axes always drew them, so that the pictures keep their bytes.
  for (double v = std::ceil(low / step) * step; v <= high + step * 1e-9 && values.size() < 1000;
       v += step) {
    // Rounding builds up in v, so the loop's small slack keeps a tick lying on high; the cap of
    // 1000 bounds a step tiny against the range.
    values.push_back(v);
  }
  return values;
}

void padRange(double& low, double& high) {
  if (!(low <= high)) low = high = 0.0;
  // The floor of 0.5 gives a constant series a range with height: [3, 3] becomes [2.5, 3.5], while
  // [0, 100] becomes [-8, 108].
  const double pad = std::max((high - low) * 0.08, 0.5);
  low -= pad;
  high += pad;
}

std::string numberLabel(double value, double step) {
  char text[32];
  // A step of 0.05 gives ceil(1.301) = 2 decimals. The 1e-9 stops a step of 0.01, whose logarithm
  // may land just past 2, from getting a third.
  const int decimals = step >= 1.0 ? 0 : static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
  // Accumulated ticks can miss zero by a rounding error, which would print as a negative zero.
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value) < step * 1e-6 ? 0.0 : value);
  return text;
}

double chooseTimeStep(double span) {
  const double steps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                          600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  for (double step : steps) {
    if (span / step <= 8.0) return step;
  }
  // Ten days is 1.25 days per interval, rounded up to a step of 2 days.
  return std::ceil(span / 8.0 / 86400.0) * 86400.0;
}

// Years are counted from March, so that the leap day falls at the end. For t = 0, z is 723125, era
// 4, yoe 379, doy 311 and mp 10, giving 6 January 1980.
void gpsCalendarDate(double t, int& year, int& month, int& day) {
  // Days from 1970-01-01 (the GPS origin is day 3657), then the civil date of a day number.
  long z = static_cast<long>(std::floor(t / 86400.0)) + 3657 + 719468;
  // Integer division truncates toward zero; the shift makes it round down for negative day
  // numbers.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

std::string timeTickLabel(double t, double step, double axisStart) {
  double day = std::fmod(t, 86400.0);
  if (day < 0.0) day += 86400.0;
  // Rounded to the nearest second, then wrapped: 86399.7 counts as midnight, not as 24:00.
  const long whole = static_cast<long>(std::floor(day + 0.5)) % 86400;
  char text[24];
  if (step >= 86400.0 || (whole == 0 && t > axisStart + 0.5)) {
    int y = 0, m = 0, d = 0;
    // The same half second as in the rounding above, so a tick just short of midnight gets the
    // date of the day that begins.
    gpsCalendarDate(t + 0.5, y, m, d);
    std::snprintf(text, sizeof text, "%02d/%02d", d, m);
  } else if (step < 60.0) {
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 3600, whole / 60 % 60);
  }
  return text;
}

PlotPoint projectSky(double azimuth, double elevation, double cx, double cy, double radius) {
  const double kDegree = 3.14159265358979323846 / 180.0;
  // The radius is linear in the zenith angle: 45 degrees lies halfway out, and anything below the
  // horizon is held on the rim.
  const double r = radius * (90.0 - std::clamp(elevation, 0.0, 90.0)) / 90.0;
  return {cx + r * std::sin(azimuth * kDegree), cy - r * std::cos(azimuth * kDegree)};
}

const char* systemColour(GnssSystem system) {
  switch (system) {
    case GnssSystem::gps:
      return "#1f77b4";
    case GnssSystem::glonass:
      return "#d62728";
    case GnssSystem::galileo:
      return "#2ca02c";
    case GnssSystem::beidou:
      return "#ff7f0e";
    case GnssSystem::qzss:
      return "#9467bd";
    case GnssSystem::irnss:
      return "#8c564b";
    case GnssSystem::sbas:
      return "#7f7f7f";
  }
  return "#000000";
}

const char* systemName(GnssSystem system) {
  switch (system) {
    case GnssSystem::gps:
      return "GPS";
    case GnssSystem::glonass:
      return "GLONASS";
    case GnssSystem::galileo:
      return "Galileo";
    case GnssSystem::beidou:
      return "BeiDou";
    case GnssSystem::qzss:
      return "QZSS";
    case GnssSystem::irnss:
      return "NavIC";
    case GnssSystem::sbas:
      return "SBAS";
  }
  return "?";
}

std::string systemNames(unsigned systems) {
  std::string names;
  // Relies on the enumerators running from 0 to kSystemCount - 1.
  for (int s = 0; s < kSystemCount; ++s) {
    if ((systems & systemBit(static_cast<GnssSystem>(s))) == 0) continue;
    if (!names.empty()) names += ", ";
    names += systemName(static_cast<GnssSystem>(s));
  }
  return names;
}

const char* seriesColour(int k) {
  static const char* const kColours[] = {"#1f77b4", "#d62728", "#2ca02c", "#ff7f0e",
                                         "#9467bd", "#8c564b", "#e377c2", "#17becf",
                                         "#bcbd22", "#000080", "#7f7f7f", "#008080"};
  const int n = static_cast<int>(sizeof kColours / sizeof kColours[0]);
  // The remainder takes the sign of k, so it is shifted to stay a valid index: -1 gives 11 and 12
  // gives 0.
  return kColours[((k % n) + n) % n];
}

std::string escapeMarkup(const std::string& text) {
  std::string escaped;
  // Works byte by byte, so a two-byte UTF-8 character becomes two question marks, as a newline
  // becomes one.
  for (char c : text) {
    if (c == '&')
      escaped += "&amp;";
    else if (c == '<')
      escaped += "&lt;";
    else if (c == '>')
      escaped += "&gt;";
    else if (c == '"')
      escaped += "&quot;";
    else
      escaped += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return escaped;
}

// NaN marks a column that has received nothing, and at least one column exists even when none is
// asked for.
ColumnExtremes::ColumnExtremes(int columns, double minX, double maxX)
    : minX_(minX),
      maxX_(maxX),
      low_(static_cast<std::size_t>(std::max(columns, 1)), NAN),
      high_(static_cast<std::size_t>(std::max(columns, 1)), NAN) {}

// Scaled by the last index, so maxX itself falls in the last column; values outside the range go
// to the nearest end column.
int ColumnExtremes::columnOf(double x) const {
  const int last = columns() - 1;
  const double at = (x - minX_) / (maxX_ - minX_) * last;
  if (!(at > 0.0)) return 0;  // NaN too
  return at >= last ? last : static_cast<int>(at);
}

void ColumnExtremes::add(double x, double value) {
  if (std::isnan(value)) return;
  const std::size_t c = static_cast<std::size_t>(columnOf(x));
  // Written negated so that the comparison with the initial NaN succeeds and a column's first
  // value becomes both extremes.
  if (!(low_[c] <= value)) low_[c] = value;
  if (!(high_[c] >= value)) high_[c] = value;
}

bool ColumnExtremes::empty(int column) const {
  // Testing low_ is enough, since add fills both arrays together.
  return std::isnan(low_[static_cast<std::size_t>(column)]);
}

// The first point after a gap opens the element, and later ones only extend its list.
void PolylineWriter::point(double x, double y) {
  std::fprintf(out_, "%s%.1f,%.1f", open_ ? " " : "<polyline points=\"", x, y);
  open_ = true;
}

// Does nothing when no element is open, so repeated gaps are harmless. The destructor calls it
// too, so the stream must outlive the writer.
void PolylineWriter::gap() {
  if (open_) std::fputs("\"/>\n", out_);
  open_ = false;
}

void writeFrame(std::FILE* out, const PlotBox& box) {
  std::fprintf(out,
               "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"#ffffff\" "
               "stroke=\"#000000\"/>\n",
               box.left, box.top, box.width, box.height);
}

void writeValueTicks(std::FILE* out, const PlotBox& box, const char* unitLabel) {
  const double step = chooseTickStep(box.maxY - box.minY, 6);
  for (double v : tickValues(box.minY, box.maxY, step)) {
    const double y = box.py(v);
    // Each tick is a grid line across the box, a 5 px mark outside it and a label, lowered 4 px
    // because SVG places text by its baseline.
    std::fprintf(out,
                 "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                 "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\"/>\n"
                 "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n",
                 box.left, y, box.left + box.width, y, box.left - 5, y, box.left, y, box.left - 8,
                 y + 4, numberLabel(v, step).c_str());
  }
  std::fprintf(out,
               "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\" "
               "transform=\"rotate(-90 %.1f %.1f)\">%s</text>\n",
               box.left - 62, box.top + box.height / 2, box.left - 62, box.top + box.height / 2,
               escapeMarkup(unitLabel).c_str());
}

void writeTimeTicks(std::FILE* out, const PlotBox& box, bool labels) {
  const double step = chooseTimeStep(box.maxX - box.minX);
  // Starts at the first multiple of step inside the range, so ticks fall on round times whatever
  // the start; the slack keeps one at maxX.
  for (double t = std::ceil(box.minX / step) * step; t <= box.maxX + 1e-6; t += step) {
    const double x = box.px(t);
    std::fprintf(out,
                 "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                 "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#000000\"/>\n",
                 x, box.top, x, box.top + box.height, x, box.top + box.height, x,
                 box.top + box.height + 5);
    if (labels) {
      std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n", x,
                   box.top + box.height + 18, timeTickLabel(t, step, box.minX).c_str());
    }
  }
}

void writeColumnExtremes(std::FILE* out, const PlotBox& box, const ColumnExtremes& extremes) {
  PolylineWriter line(out);
  for (int c = 0; c < extremes.columns(); ++c) {
    if (extremes.empty(c)) {
      // Breaks the line, so that missing data is not bridged by a straight segment.
      line.gap();
      continue;
    }
    // One column is one pixel whatever the box's width, so the extremes need about as many columns
    // as the box has pixels across.
    const double x = box.left + c;
    line.point(x, box.py(extremes.low(c)));
    line.point(x, box.py(extremes.high(c)));
  }
}
