/*
 * Writes one SVG document straight to a stdio stream, from the top down: heading texts, three
 * position curves, the satellite steps and the scatter. writeSvgPlot takes the time range from the
 * log's first and last epochs and hands it to the time panels. Each panel sets up a PlotBox, which
 * turns data units into pixels, draws the frame and ticks through it, then walks the log again
 * with forEach. Epochs whose status is not ok are left out of the curves and the scatter but still
 * count in the satellite panel. No state is kept between calls.
 */
#include "lab/svg_plot.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "plot/plot.h"

namespace {

constexpr double kWidth = 960.0;
constexpr double kLeft = 90.0;  // room for the value labels
constexpr double kRight = 930.0;
// The panels are 930 - 90 = 840 pixels wide, so past this limit there are more than two epochs to
// each pixel column.
constexpr int kDrawAllLimit = 2000;
constexpr int kScatterLimit = 3000;

using Box = PlotBox;

// The ok epochs of one quantity as polylines broken where an epoch has no position; past
// kDrawAllLimit epochs, the extremes of each pixel column.
void writeSeries(std::FILE* out, const Box& box, const EpochLog& log, PointValue value,
                 const char* colour) {
  std::fprintf(out, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.2\">\n", colour);
  if (log.size() <= kDrawAllLimit) {
    PolylineWriter line(out);
    log.forEach([&](const EpochPoint& p) {
      if (p.status != EpochStatus::ok) {
        line.gap();
        return;
      }
      line.point(box.px(p.time), box.py(value(p)));
    });
  } else {
    // One column per pixel of width, 840 for the time panels. Epochs without a position are just
    // not added here, whereas the branch above must call gap() so that no line bridges them.
    ColumnExtremes extremes(static_cast<int>(box.width), box.minX, box.maxX);
    log.forEach([&](const EpochPoint& p) {
      if (p.status == EpochStatus::ok) extremes.add(p.time, value(p));
    });
    writeColumnExtremes(out, box, extremes);
  }
  std::fputs("</g>\n", out);
}

void rangeOf(const EpochLog& log, PointValue value, double& low, double& high) {
  // The inverted start lets the first ok epoch set both ends. With no ok epoch, padRange receives
  // low = +infinity and high = -infinity.
  low = INFINITY;
  high = -INFINITY;
  log.forEach([&](const EpochPoint& p) {
    if (p.status != EpochStatus::ok) return;
    low = std::min(low, value(p));
    high = std::max(high, value(p));
  });
  padRange(low, high);
}

void writeTimePanel(std::FILE* out, const EpochLog& log, double top, double t0, double t1,
                    PointValue value, const char* name, const char* colour, bool timeLabels) {
  // The 0 and 1 only hold the place of the vertical range. rangeOf must fill it before the frame,
  // ticks and curve are drawn, since they all read this box.
  Box box{kLeft, top, kRight - kLeft, 130.0, t0, t1, 0.0, 1.0};
  rangeOf(log, value, box.minY, box.maxY);
  writeFrame(out, box);
  writeValueTicks(out, box, (std::string(name) + " (m)").c_str());
  writeTimeTicks(out, box, timeLabels);
  writeSeries(out, box, log, value, colour);
}

// The satellites used, every epoch (every k-th past kDrawAllLimit), as steps.
void writeSatellitePanel(std::FILE* out, const EpochLog& log, double t0, double t1) {
  int most = 0;
  log.forEach(
      [&](const EpochPoint& p) { most = std::max(most, static_cast<int>(p.satellitesUsed)); });
  // The scale ends one above the greatest count, so the highest step stays clear of the frame, and
  // a log with no satellites still spans 0 to 1.
  Box sats{kLeft, 540, kRight - kLeft, 110.0, t0, t1, 0.0, static_cast<double>(most + 1)};
  writeFrame(out, sats);
  writeValueTicks(out, sats, "satelites");
  writeTimeTicks(out, sats, true);
  std::fputs("<polyline fill=\"none\" stroke=\"#555555\" stroke-width=\"1.2\" points=\"", out);
  // 86400 epochs give 86400 / 2000 + 1 = 44, so every 44th is kept, 1964 in all. The + 1 keeps the
  // number of points within the limit.
  const long stride = log.size() > kDrawAllLimit ? log.size() / kDrawAllLimit + 1 : 1;
  long index = 0;
  bool started = false;
  EpochPoint previous{};
  log.forEach([&](const EpochPoint& p) {
    if (index++ % stride != 0) return;
    // Both points lie at the previous count, from its time to this one. The vertical edge comes
    // from the next pair, which starts at the same x with the new count.
    if (started) {
      const double y = sats.py(previous.satellitesUsed);
      std::fprintf(out, " %.1f,%.1f %.1f,%.1f", sats.px(previous.time), y, sats.px(p.time), y);
    }
    previous = p;
    started = true;
  });
  // The last count has no successor to close its step, so it is held to the right edge.
  if (started) {
    const double y = sats.py(previous.satellitesUsed);
    std::fprintf(out, " %.1f,%.1f %.1f,%.1f", sats.px(previous.time), y, sats.px(t1), y);
  }
  std::fputs("\"/>\n", out);
  std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">hora GPS</text>\n",
               (kLeft + kRight) / 2, 690.0);
}

// The horizontal scatter about the reference, square, with a scale bar.
void writeScatterPanel(std::FILE* out, const EpochLog& log) {
  // Starting at 1 m keeps the plane from shrinking to nothing when the log has no ok epoch or the
  // points lie on the reference.
  double reach = 1.0;
  log.forEach([&](const EpochPoint& p) {
    if (p.status == EpochStatus::ok)
      reach = std::max({reach, std::fabs(p.east), std::fabs(p.north)});
  });
  // The step is chosen first, then reach grows by 5% and is rounded up to a whole number of steps,
  // so the edges and zero fall on grid lines. With reach 1.0 and a step of 0.5, 1.05 / 0.5 = 2.1
  // rounds up to 3 and reach becomes 1.5.
  const double step = chooseTickStep(2.0 * reach, 8);
  reach = std::ceil(reach * 1.05 / step) * step;
  const double side = 520.0;
  Box plane{(kWidth - side) / 2 + 20, 730, side, side, -reach, reach, -reach, reach};
  writeFrame(out, plane);
  writeValueTicks(out, plane, "Norte (m)");
  // Repeated addition can land a hair past reach; the small tolerance keeps the line at the right
  // edge.
  for (double v = -reach; v <= reach + step * 1e-9; v += step) {
    const double x = plane.px(v);
    std::fprintf(out,
                 "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n"
                 "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">%s</text>\n",
                 x, plane.top, x, plane.top + side, x, plane.top + side + 18,
                 numberLabel(v, step).c_str());
  }
  std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">Leste (m)</text>\n",
               plane.left + side / 2, plane.top + side + 36);
  const long every = log.size() > kScatterLimit ? log.size() / kScatterLimit + 1 : 1;
  std::fputs("<g fill=\"#1f77b4\" fill-opacity=\"0.6\">\n", out);
  long index = 0;
  log.forEach([&](const EpochPoint& p) {
    // The index advances before the status is looked at, so the sampling is even over all epochs,
    // and a sampled epoch without a position is not replaced by its neighbour.
    if (index++ % every != 0 || p.status != EpochStatus::ok) return;
    std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"2.2\"/>\n", plane.px(p.east),
                 plane.py(p.north));
  });
  std::fputs("</g>\n", out);
  // Drawn after the circles so that the cross stays visible on top of them.
  const double cx = plane.px(0.0), cy = plane.py(0.0);
  std::fprintf(out,
               "<g stroke=\"#000000\" stroke-width=\"2\"><line x1=\"%.1f\" y1=\"%.1f\" "
               "x2=\"%.1f\" y2=\"%.1f\"/><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
               "y2=\"%.1f\"/></g>\n"
               "<text x=\"%.1f\" y=\"%.1f\">referencia</text>\n",
               cx - 9, cy, cx + 9, cy, cx, cy - 9, cx, cy + 9, cx + 6, cy + 20);
  // The bar is one grid step long in pixels: a step of 0.5 with reach 1.5 gives 0.5 * 520 / 3 =
  // 86.7.
  const double bar = step * plane.width / (2.0 * reach);
  std::fprintf(out,
               "<g stroke=\"#000000\" stroke-width=\"3\"><line x1=\"%.1f\" y1=\"%.1f\" "
               "x2=\"%.1f\" y2=\"%.1f\"/></g>\n"
               "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"middle\">escala: %s m</text>\n",
               plane.left + 12, plane.top + side - 14, plane.left + 12 + bar, plane.top + side - 14,
               plane.left + 12 + bar / 2, plane.top + side - 22, numberLabel(step, step).c_str());
}

}  // namespace

void writeSvgPlot(std::FILE* out, const EpochLog& log, const std::string& title,
                  const std::string& referenceText, const std::string& datesText,
                  const std::string& optionsText) {
  // Must cover the lowest text: the scatter ends at 730 + 520 = 1250 and its axis name sits 36
  // below, at 1286.
  const double height = 1290.0;
  // The caller's texts pass through escapeMarkup because a bare & or < would make the XML
  // malformed.
  std::fprintf(out,
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%.0f\" height=\"%.0f\" "
               "viewBox=\"0 0 %.0f %.0f\" font-family=\"sans-serif\" font-size=\"12\">\n"
               "<rect width=\"100%%\" height=\"100%%\" fill=\"#ffffff\"/>\n"
               "<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\">%s</text>\n"
               "<text x=\"%.1f\" y=\"42\">%s</text>\n",
               kWidth, height, kWidth, height, kLeft, escapeMarkup(title).c_str(), kLeft,
               escapeMarkup(referenceText).c_str());
  if (!datesText.empty()) {
    std::fprintf(out, "<text x=\"%.1f\" y=\"24\" text-anchor=\"end\">%s</text>\n", kRight,
                 escapeMarkup(datesText).c_str());
  }
  if (!optionsText.empty()) {
    std::fprintf(out, "<text x=\"10\" y=\"55\" font-size=\"9\">%s</text>\n",
                 escapeMarkup(optionsText).c_str());
  }
  double t0 = 0.0, t1 = 1.0;
  if (log.size() > 0) {
    t0 = log.first().time;
    t1 = log.last().time;
  }
  // A single epoch, or equal times, would leave a range of zero width to map onto the panel. The
  // range relies on the log being in time order.
  if (!(t1 > t0)) t1 = t0 + 1.0;
  // Panels 130 high start 150 apart. Only the third asks for time labels, having 50 pixels free
  // below it instead of 20.
  writeTimePanel(out, log, 60, t0, t1, eastOf, "Leste", "#1f77b4", false);
  writeTimePanel(out, log, 210, t0, t1, northOf, "Norte", "#2ca02c", false);
  writeTimePanel(out, log, 360, t0, t1, upOf, "Cima", "#d62728", true);

  writeSatellitePanel(out, log, t0, t1);
  writeScatterPanel(out, log);
  std::fputs("</svg>\n", out);
}
