#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "gnss/satellite.h"

// Plotting for the lab's pictures: a panel's box and its axes, ticks and labels, the sky's
// polar projection, a colour per system and per satellite, the decimation of long series and
// the escaping of text, all written as SVG to a stream.

// A panel: its place on the page (px) and the data range it shows.
struct PlotBox {
  double left, top, width, height;
  double minX, maxX, minY, maxY;
  double px(double x) const { return left + (x - minX) / (maxX - minX) * width; }
  double py(double y) const { return top + height - (y - minY) / (maxY - minY) * height; }
};

// A step of 1, 2 or 5 times a power of ten giving at most about maxTicks intervals.
double chooseTickStep(double span, int maxTicks);

// The multiples of step in [low, high], as the axes draw them.
std::vector<double> tickValues(double low, double high, double step);

// A value range widened by 8% of its span each side, by at least 0.5; [-0.5, 0.5] when
// there is no value (low > high or NaN).
void padRange(double& low, double& high);

// A value as an axis writes it: as many decimals as the step needs, -0 written 0.
std::string numberLabel(double value, double step);

// Time ticks: a step of 1 s to 1 day giving at most 8 intervals over span (s), whole days
// beyond.
double chooseTimeStep(double span);

// The label of a time tick at t (GPS seconds from the GPS origin): HH:MM, with seconds when
// step is under a minute; the date (DD/MM) at a midnight past the axis' start or when the
// step is a day or more, so that a run across midnight or a week says which day is which.
std::string timeTickLabel(double t, double step, double axisStart);

// Year, month and day of the GPS time t (s from the GPS origin).
void gpsCalendarDate(double t, int& year, int& month, int& day);

// The sky's projection: north up, east right, the zenith at the centre and the horizon at
// radius; elevation and azimuth in degrees.
struct PlotPoint {
  double x, y;
};
PlotPoint projectSky(double azimuth, double elevation, double cx, double cy, double radius);

// A colour (#rrggbb) for each system, and a system's name as the pages write it.
const char* systemColour(GnssSystem system);
const char* systemName(GnssSystem system);
// The names of a set of systems (systemBit each), in GnssSystem order, ", " between them.
std::string systemNames(unsigned systems);
// One of twelve colours told apart on a projector, for the k-th satellite of a panel.
const char* seriesColour(int k);

// Text for SVG or HTML: & < > " as entities, anything but printable ASCII as '?'.
std::string escapeMarkup(const std::string& text);

// The least and greatest value falling in each pixel column of an x range, so that a long
// series is drawn from two points a column and keeps every extreme.
class ColumnExtremes {
 public:
  ColumnExtremes(int columns, double minX, double maxX);
  void add(double x, double value);  // NaN values are ignored
  int columns() const { return static_cast<int>(low_.size()); }
  bool empty(int column) const;
  double low(int column) const { return low_[static_cast<std::size_t>(column)]; }
  double high(int column) const { return high_[static_cast<std::size_t>(column)]; }
  int columnOf(double x) const;

 private:
  double minX_, maxX_;
  std::vector<double> low_, high_;
};

// Polylines written one point at a time, broken by gaps; points="x,y x,y ...".
class PolylineWriter {
 public:
  explicit PolylineWriter(std::FILE* out) : out_(out) {}
  ~PolylineWriter() { gap(); }
  void point(double x, double y);
  void gap();

 private:
  std::FILE* out_;
  bool open_ = false;
};

// The box's white frame, black outline.
void writeFrame(std::FILE* out, const PlotBox& box);

// Grid lines, ticks and labels of the value axis, and the axis' title turned on the left.
void writeValueTicks(std::FILE* out, const PlotBox& box, const char* unitLabel);

// Grid lines and ticks of the time axis, with their labels when asked.
void writeTimeTicks(std::FILE* out, const PlotBox& box, bool labels);

// A series' extremes as polylines: two points a column, a gap at each empty column.
void writeColumnExtremes(std::FILE* out, const PlotBox& box, const ColumnExtremes& extremes);
