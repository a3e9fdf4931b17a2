/*
 * Gathers compact records of a run and writes them as one HTML page with inline SVG charts. For
 * each epoch, take solves the corrected model again, whichever model the page is about, and keeps
 * satellite counts, DOP, residuals and sky tracks. finish then writes the page from front to back,
 * joining those records with the points and statistics of the summary consumer and, if given, the
 * rows of the budget consumer. Both consumers must therefore be complete before finish, and the
 * epochs have to arrive in time order, because gaps are found by comparing neighbouring times.
 */
#include "lab/html_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "lab/corrected_report.h"
#include "lab/lab_report.h"
#include "plot/plot.h"

namespace {

constexpr double kPage = 1100.0;  // px, every panel's width
constexpr double kLeft = 90.0;
constexpr double kRight = 1070.0;
constexpr long kDrawAllLimit = 2000;  // epochs a series draws one by one
constexpr long kScatterLimit = 3000;
constexpr double kSkyCx = 300.0, kSkyCy = 290.0, kSkyRadius = 250.0;
constexpr double kTrackGap = 600.0;      // s without a satellite that breaks its track
constexpr double kResidualLimit = 30.0;  // m, the residual axis at most
// Top of the DOP axis at most; larger values are drawn along that edge.
constexpr double kDopLimit = 10.0;

const char* const kEnuColours[] = {"#1f77b4", "#2ca02c", "#d62728"};
const char* const kDopColours[] = {"#9467bd", "#17becf", "#8c564b"};
const char* const kSemColour = "#1f77b4";
const char* const kSoColour = "#ff7f0e";
const char* const kSystemColour = "#17becf";  // the budget's constellations

// A colour for each status but ok, for the marks of the epochs without a solution.
const char* statusColour(int status) {
  static const char* const kColours[] = {"#ffffff", "#7f7f7f", "#bcbd22", "#ff7f0e", "#000000"};
  // The callers start their loops at status 1, so entry 0 just holds its place. Statuses from 5 up
  // share the last colour.
  return status < 5 ? kColours[status] : "#e377c2";
}

// Gives a dash for NaN and infinity, so that tables and labels do not print "nan". The pattern has
// to take exactly one double.
std::string format(const char* pattern, double value) {
  if (!std::isfinite(value)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

// The viewBox has the same size as the image, so coordinates are in px until the style sheet
// shrinks the image to fit a narrow page. The label is written as it stands and has to be plain
// text without quotes.
void svgStart(std::FILE* out, double height, const char* label) {
  std::fprintf(out,
               "<svg viewBox=\"0 0 %.0f %.0f\" "
               "width=\"%.0f\" height=\"%.0f\" font-family=\"sans-serif\" font-size=\"13\" "
               "role=\"img\" aria-label=\"%s\">\n",
               kPage, height, kPage, height, label);
}

// Escapes the text itself, so callers pass it raw; escaping it beforehand would show the entities
// on the page. y is the baseline of the text.
void svgText(std::FILE* out, double x, double y, const std::string& text,
             const char* anchor = "start", const char* colour = "#000000") {
  std::fprintf(out, "<text x=\"%.1f\" y=\"%.1f\" text-anchor=\"%s\" fill=\"%s\">%s</text>\n", x, y,
               anchor, colour, escapeMarkup(text).c_str());
}

// y is the baseline of the text. The swatch starts 9 px above it and is 10 px high, so at y = 40
// it covers 31 to 41.
void legendSwatch(std::FILE* out, double x, double y, const char* colour, const std::string& text) {
  std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"18\" height=\"10\" fill=\"%s\"/>\n", x,
               y - 9, colour);
  svgText(out, x + 24, y, text);
}

// Leaves the section open; the caller writes the closing tag after its content.
void sectionStart(std::FILE* out, const char* id, const char* title) {
  std::fprintf(out, "<section id=\"%s\">\n<h2>%s</h2>\n", id, title);
}

// The text is escaped, so a note cannot carry markup of its own.
void note(std::FILE* out, const std::string& text) {
  std::fprintf(out, "<p class=\"nota\">%s</p>\n", escapeMarkup(text).c_str());
}

// A quantity against time from a log of records: every record as polylines broken at NaN
// and at gaps longer than three intervals; past kDrawAllLimit, each column's extremes.
template <typename Log, typename Value>
void writeTimeSeries(std::FILE* out, const PlotBox& box, const Log& log, double interval,
                     Value value, const char* colour, double low, double high) {
  std::fprintf(out, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.6\">\n", colour);
  // NaN passes unchanged, since it has to reach the drawing code as the mark of a break. Values
  // outside the axis are drawn along its edge, not left out.
  const auto clamp = [&](double v) { return std::isnan(v) ? v : std::clamp(v, low, high); };
  if (log.size() <= kDrawAllLimit) {
    PolylineWriter line(out);
    // A comparison with NaN is false, so the first record does not count as coming after a gap.
    double previous = NAN;
    log.forEach([&](const auto& record) {
      const double v = clamp(value(record));
      // With an interval of 30 s, records 90 s apart are still joined and records 91 s apart are
      // not.
      if (std::isnan(v) || record.time - previous > 3.0 * interval) line.gap();
      if (!std::isnan(v)) line.point(box.px(record.time), box.py(v));
      // Moves on at records without a value too, so a gap is measured between records and not
      // between drawn points.
      previous = record.time;
    });
  } else {
    ColumnExtremes extremes(static_cast<int>(box.width), box.minX, box.maxX);
    log.forEach([&](const auto& record) { extremes.add(record.time, clamp(value(record))); });
    writeColumnExtremes(out, box, extremes);
  }
  std::fputs("</g>\n", out);
}

struct Span {
  double t0 = 0.0, t1 = 1.0, interval = 1.0;
};

// Gives an axis that can be divided by even for an empty log or a single epoch: the defaults are 0
// to 1 s with an interval of 1 s.
Span spanOf(const EpochLog& log) {
  Span span;
  if (log.size() > 0) {
    span.t0 = log.first().time;
    span.t1 = log.last().time;
  }
  // The mean spacing, not the nominal one: 11 epochs over 300 s give 30 s, and holes in the data
  // make it longer.
  if (log.size() > 1) span.interval = (span.t1 - span.t0) / static_cast<double>(log.size() - 1);
  // Done after the interval is worked out, so that the widened end does not enter the mean.
  if (!(span.t1 > span.t0)) span.t1 = span.t0 + 1.0;
  if (!(span.interval > 0.0)) span.interval = 1.0;
  return span;
}

// The marks of the epochs without a solution along a box's top, a column each.
// Each mark spans its epoch's interval, over a pale band down the panel.
void writeStatusMarks(std::FILE* out, const PlotBox& box, const EpochLog& log, double interval) {
  // The width of one epoch on the axis, but at least 2 px so that it stays visible in a long run.
  // A box 980 px wide over 9800 s gives 3 px for a 30 s interval.
  const double wide = std::max(2.0, interval / (box.maxX - box.minX) * box.width);
  // One bit mask per pixel column, bit s standing for status s. Epochs that share a column and a
  // status are drawn once, which bounds the size of the page however long the run is.
  std::vector<unsigned> marks(static_cast<std::size_t>(box.width), 0u);
  // Serves here just to turn a time into a column; no values are added to it.
  ColumnExtremes columns(static_cast<int>(box.width), box.minX, box.maxX);
  log.forEach([&](const EpochPoint& p) {
    if (p.status == EpochStatus::ok) return;
    marks[static_cast<std::size_t>(columns.columnOf(p.time))] |= 1u << static_cast<int>(p.status);
  });
  for (std::size_t c = 0; c < marks.size(); ++c) {
    // Statuses that share a column are drawn at the same place in rising order, so the mark of the
    // highest one ends up on top.
    for (int s = 1; s < 32 && marks[c] != 0; ++s) {
      if ((marks[c] & (1u << s)) == 0) continue;
      // Centres the mark on its column and holds it inside the box at both ends.
      const double x = std::clamp(box.left + static_cast<double>(c) - wide / 2, box.left,
                                  box.left + box.width - wide);
      std::fprintf(out,
                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"%s\" "
                   "fill-opacity=\"0.15\"/>\n"
                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"8\" fill=\"%s\"/>\n",
                   x, box.top, wide, box.height, statusColour(s), x, box.top + 1, wide,
                   statusColour(s));
    }
  }
}

// Hook for results that carry their own DOP: a result type with hdop and vdop members gives
// them (NaN where its model has none), one without gives NaN and the page works them out
// from the geometry.
template <typename Result>
auto resultDilutions(const Result& r, int) -> decltype(r.hdop, r.vdop, Dilutions{}) {
  return {r.pdop, r.hdop, r.vdop};
}
// The call passes a literal 0, so the int overload is the exact match and wins where it exists.
// When Result lacks hdop or vdop, that overload's return type cannot be formed and this one
// remains, reached by the conversion to long.
template <typename Result>
Dilutions resultDilutions(const Result&, long) {
  return {NAN, NAN, NAN};
}

}  // namespace

// Adds up the unweighted normal matrix of the satellites' directions, inverts it and takes the
// square roots of its diagonal terms. Both vectors are in degrees and matched by index, so they
// need equal lengths. Too few satellites or a degenerate geometry give NaN for the three figures.
Dilutions computeDilutions(const std::vector<double>& elevations,
                           const std::vector<double>& azimuths) {
  const double kDegree = 3.14159265358979323846 / 180.0;
  double n[4][8] = {};
  for (std::size_t k = 0; k < elevations.size(); ++k) {
    const double e = elevations[k] * kDegree, a = azimuths[k] * kDegree;
    // The unit vector to the satellite in east, north and up, then 1 for the receiver clock. A
    // satellite at the zenith gives 0, 0, 1, 1. There is one clock column, however many systems
    // take part.
    const double row[4] = {std::cos(e) * std::sin(a), std::cos(e) * std::cos(a), std::sin(e), 1.0};
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) n[i][j] += row[i] * row[j];
    }
  }
  // The right half starts as the identity and holds the inverse once the left half has been
  // reduced to the identity.
  for (int i = 0; i < 4; ++i) n[i][4 + i] = 1.0;
  // Gauss-Jordan with partial pivoting on [N | I].
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::fabs(n[r][c]) > std::fabs(n[pivot][c])) pivot = r;
    }
    // A vanishing pivot means that the matrix has no inverse, as with three satellites, whose
    // matrix has rank 3 at most. Written as a negated test so that a NaN pivot ends here too.
    if (!(std::fabs(n[pivot][c]) > 1e-12)) return {NAN, NAN, NAN};
    for (int j = 0; j < 8; ++j) std::swap(n[c][j], n[pivot][j]);
    // Copied first, because the loop overwrites n[c][c] with 1 on its way and the later columns
    // still need the old value.
    const double d = n[c][c];
    for (int j = 0; j < 8; ++j) n[c][j] /= d;
    for (int r = 0; r < 4; ++r) {
      // Rows above the pivot are cleared as well as those below, so no back substitution is needed
      // afterwards.
      if (r == c) continue;
      const double f = n[r][c];
      for (int j = 0; j < 8; ++j) n[r][j] -= f * n[c][j];
    }
  }
  const double qe = n[0][4], qn = n[1][5], qu = n[2][6];
  // Rounding in a nearly singular matrix can leave a negative variance. The three figures are then
  // dropped together, so none is shown from a bad inverse.
  if (!(qe >= 0.0 && qn >= 0.0 && qu >= 0.0)) return {NAN, NAN, NAN};
  // In the order PDOP, HDOP, VDOP, the clock's own term left out. Variances of 1, 1 and 4 give
  // 2.45, 1.41 and 2.
  return {std::sqrt(qe + qn + qu), std::sqrt(qe + qn), std::sqrt(qu)};
}

// budget may be null, and the page then has no budget section; a detailEpoch of 0 likewise leaves
// out the detail. The file has to stay open until finish. lastSeen_ starts as NaN, which take
// reads as not seen yet.
ReportConsumer::ReportConsumer(std::FILE* file, ReportHeader header, const SummaryConsumer& summary,
                               const BudgetConsumer* budget, const CorrectedRun& run,
                               bool modelCorrected, long detailEpoch, bool commonScale)
    : out_(file),
      header_(std::move(header)),
      summary_(summary),
      budget_(budget),
      run_(run),
      modelCorrected_(modelCorrected),
      detailEpoch_(detailEpoch),
      commonScale_(commonScale),
      tracks_(kSatelliteIndexCount),
      lastSeen_(kSatelliteIndexCount, NAN) {}

// Adds one epoch to the records that writePage draws from. The corrected solution supplies
// directions, residuals and exclusions for both models, while the counts of satellites used come
// from the model of the page.
void ReportConsumer::take(const SolvedEpoch& epoch) {
  const double time = computeGpsSeconds(epoch.epoch->time);
  rows_.clear();
  solveCorrectedRunEpoch(run_, *epoch.epoch, &rows_);
  // The last iteration's rows: each satellite's final elevation, azimuth and residual.
  std::size_t first = rows_.size();
  while (first > 0 && rows_[first - 1].iteration == rows_.back().iteration) --first;
  // The record is appended even when the solve gave no rows, so the time axis keeps its place for
  // an epoch without satellites. A DOP left at NaN breaks the curve there.
  ReportEpoch record{time, NAN, NAN, NAN, {}, 0};
  std::vector<double> elevations, azimuths;
  for (std::size_t k = first; k < rows_.size(); ++k) {
    const SatelliteDetail& d = rows_[k];
    const int index = satelliteIndex(d.satellite);
    // A satellite without an index has no slot in tracks_ or lastSeen_.
    if (index < 0) continue;
    const std::size_t at = static_cast<std::size_t>(index);
    // Set whatever the satellite's use, so a system that was just seen and not used still gets its
    // legend entry.
    systemSeen_[static_cast<int>(d.satellite.system)] = true;
    if (d.use == SatelliteUse::used) {
      elevations.push_back(d.elevation);
      azimuths.push_back(d.azimuth);
      if (modelCorrected_) ++record.bySystem[static_cast<int>(d.satellite.system)];
    }
    if (d.use == SatelliteUse::excluded) ++record.excluded;
    // Satellites left out for other reasons, such as the mask, have no place in the residual
    // chart, which shows those used and those excluded.
    if (d.use == SatelliteUse::used || d.use == SatelliteUse::excluded) {
      satellites_.append(ReportSatellite{time, static_cast<std::int16_t>(index),
                                         static_cast<std::uint8_t>(d.use),
                                         static_cast<float>(d.residual)});
    }
    // Without a direction there is no point in the sky. The test comes after the residual is
    // stored, so such a satellite keeps its place in the residual chart.
    if (!std::isfinite(d.elevation) || !std::isfinite(d.azimuth)) continue;
    // The track keeps a point once it has moved 2 px, or when the satellite's use changes.
    const PlotPoint p = projectSky(d.azimuth, d.elevation, kSkyCx, kSkyCy, kSkyRadius);
    std::vector<SkyTrackPoint>& track = tracks_[at];
    // Negated so that the NaN of a satellite not seen before counts as a gap as well.
    const bool gap = !(time - lastSeen_[at] <= kTrackGap);
    const auto use = static_cast<std::uint8_t>(d.use);
    // The distance is taken from the last stored point, not from the last epoch, so slow motion
    // adds up: at 0.5 px an epoch along a straight line, each fourth epoch is stored.
    if (track.empty() || gap || track.back().use != use ||
        std::hypot(p.x - track.back().x, p.y - track.back().y) >= 2.0) {
      // The first point of a track does not ask for a break, as there is nothing before it to
      // break from.
      track.push_back(SkyTrackPoint{static_cast<float>(p.x), static_cast<float>(p.y), use,
                                    gap && !track.empty()});
    }
    // Updated even when the point was not stored. Otherwise a satellite that takes more than
    // kTrackGap to move 2 px would seem to have vanished and its track would be cut.
    lastSeen_[at] = time;
  }
  // The count is held to 255 because it is stored in 8 bits, where 300 would wrap to 44.
  if (!modelCorrected_) {
    // The program's model is GPS only.
    record.bySystem[0] = static_cast<std::uint8_t>(std::min(epoch.result.satellitesUsed, 255));
  }
  // One total counts epochs and the other satellites per epoch, so one satellite excluded in five
  // epochs adds 5 to both.
  if (record.excluded > 0) {
    ++raimEpochs_;
    raimSatellites_ += record.excluded;
  }
  // The model's own DOP where its result has them, else the geometry's of the satellites used.
  const Dilutions own = resultDilutions(epoch.result, 0);
  // The figures come from one source or the other and are not mixed: if the model lacks either
  // HDOP or VDOP, its PDOP is replaced along with them.
  const Dilutions dop = std::isfinite(own.hdop) && std::isfinite(own.vdop)
                            ? own
                            : computeDilutions(elevations, azimuths);
  record.pdop = static_cast<float>(dop.pdop);
  record.hdop = static_cast<float>(dop.hdop);
  record.vdop = static_cast<float>(dop.vdop);
  epochs_.append(record);
  // The last iteration is copied now, because writePage has no access to the epoch. Finding the
  // start works as above: rows of iterations 1, 1, 2, 2 leave from at 2.
  if (epoch.number == detailEpoch_ && epoch.detail != nullptr && !epoch.detail->empty()) {
    const std::vector<SatelliteDetail>& all = *epoch.detail;
    std::size_t from = all.size();
    while (from > 0 && all[from - 1].iteration == all.back().iteration) --from;
    detail_.assign(all.begin() + static_cast<long>(from), all.end());
    // Runs parallel to detail_: the band at k belongs to the satellite at k. It is looked up here,
    // while the epoch's measurements are at hand.
    detailBands_.clear();
    for (const SatelliteDetail& d : detail_) {
      detailBands_.push_back(codeBandOf(*epoch.epoch, d.satellite));
    }
    hasDetail_ = true;
  }
}

// To be called once, after the last take, since it writes a whole document from doctype to closing
// tag.
void ReportConsumer::finish() { writePage(); }

namespace {

// Passed to fprintf as an argument and not as part of the format, so the percent sign of
// max-width:100% is written as it stands.
const char* kStyle =
    "body{font-family:sans-serif;font-size:16px;color:#111;max-width:1140px;margin:0 auto;"
    "padding:12px 20px;background:#fff}\n"
    "h1{font-size:26px;margin:8px 0 4px}\n"
    "h2{font-size:20px;margin:22px 0 6px;padding:4px 10px;border-left:12px solid #2b4c7e;"
    "background:#eef2f7}\n"
    "table{border-collapse:collapse;margin:6px 0}\n"
    "td,th{border:1px solid #bbb;padding:3px 8px;text-align:right}\n"
    "th{background:#eef2f7}\n"
    "td.t,th.t{text-align:left}\n"
    "table.info td{text-align:left;border:none;padding:2px 10px 2px 0}\n"
    "div.lado{display:flex;flex-wrap:wrap;gap:24px;align-items:flex-start}\n"
    "svg{display:block;max-width:100%;height:auto}\n"
    "p.nota{font-size:14px;color:#333;margin:4px 0}\n"
    "section{break-inside:avoid;page-break-inside:avoid}\n"
    "@page{size:A4;margin:12mm}\n"
    "@media print{body{max-width:none;padding:0;font-size:12px}h2{margin-top:10px}}\n";

// The value is escaped and the name is not, so names have to be fixed text.
void infoRow(std::FILE* out, const char* name, const std::string& value) {
  std::fprintf(out, "<tr><td><b>%s</b></td><td>%s</td></tr>\n", name, escapeMarkup(value).c_str());
}

// The strings made by format live until the fprintf call has ended, which keeps their c_str()
// pointers valid. The order of the figures has to match the heading that writePage prints.
void statisticsRow(std::FILE* out, const char* name, const ComponentStatistics& s) {
  std::fprintf(out,
               "<tr><td class=\"t\">%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td>"
               "<td>%s</td></tr>\n",
               name, format("%.3f", s.mean).c_str(), format("%.3f", s.median).c_str(),
               format("%.3f", s.p95).c_str(), format("%.3f", s.max).c_str(),
               format("%.3f", s.rms).c_str());
}

// The summary's lines of each system as a table, and its unknowns, redundancy and what was
// left out as notes after it: the numbers of the text summary.
void writeSystemTable(std::FILE* out, const SystemTotals& totals, const SystemLines& lines) {
  // Leaves the table open: writePage writes one closing tag for this table and for the simpler one
  // it draws in its place.
  std::fputs(
      "<table>\n<tr><th class=\"t\">sistema</th><th class=\"t\">codigo</th><th>registros</th>"
      "<th>satelites usados (media)</th><th>rms dos residuos (m)</th></tr>\n",
      out);
  for (int s = 0; s < kSystemCount; ++s) {
    if ((lines.systems & (1u << s)) == 0) continue;
    const GnssSystem system = static_cast<GnssSystem>(s);
    std::fprintf(out,
                 "<tr><td class=\"t\">%s</td><td class=\"t\">%s</td><td>%ld</td><td>%.2f</td>"
                 "<td>%s</td></tr>\n",
                 systemName(system),
                 escapeMarkup(lines.code[s].empty() ? "-" : lines.code[s]).c_str(),
                 lines.records[s], meanSatellitesUsed(totals, system),
                 format("%.3f", systemResidualRms(totals, system)).c_str());
  }
}

void writeSystemNotes(std::FILE* out, const SystemTotals& totals, const SystemLines& lines) {
  std::string text = "Tres coordenadas e um relogio do receptor por sistema usado";
  // The means are shown just when some epoch was solved, as they have no meaning over none.
  if (totals.solved > 0) {
    text += ": incognitas por epoca ok " + format("%.2f", meanUnknowns(totals)) +
            " em media, redundancia (satelites - incognitas) " +
            format("%.2f", meanRedundancy(totals));
  }
  text += ". Indeterminadas por poucos satelites para os relogios: " +
          std::to_string(totals.clockEpochs) + " epocas.";
  const std::string without = systemNames(lines.withoutRecords);
  if (!without.empty()) text += " Sem registros de navegacao: " + without + ".";
  note(out, text);
}

std::string calendarText(double t) {
  int year = 0, month = 0, day = 0;
  gpsCalendarDate(t, year, month, day);
  double second = std::fmod(t, 86400.0);
  // fmod takes the sign of t, so a negative time needs a day added: -10 s becomes 86390.
  if (second < 0.0) second += 86400.0;
  const long whole = static_cast<long>(std::floor(second + 0.5)) % 86400;
  char text[48];
  // Splits the seconds of the day into hours, minutes and seconds: 3725 gives 01:02:05.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02ld:%02ld:%02ld", year, month, day,
                whole / 3600, whole / 60 % 60, whole % 60);
  return text;
}

}  // namespace

// Writes the sections in page order straight to the file. A panel's frame is drawn before its
// data, so the range has to be known first; this is why several sections read a log once for the
// limits and again for the drawing.
void ReportConsumer::writePage() {
  std::FILE* out = out_;
  const EpochLog& log = summary_.points();
  const LabSummary& summary = summary_.summary();
  // Shared by the time charts, so that they cover the same period even where one of them has no
  // data.
  const Span span = spanOf(log);
  const std::string title = "tavorin-lab: " + header_.observation + ", modelo " + header_.model;
  std::fprintf(out,
               "<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n<meta charset=\"utf-8\">\n"
               "<title>%s</title>\n<style>\n%s</style>\n</head>\n<body>\n",
               escapeMarkup(title).c_str(), kStyle);

  // The header.
  std::fputs("<header id=\"cabecalho\">\n", out);
  std::fprintf(out, "<h1>%s</h1>\n<table class=\"info\">\n", escapeMarkup(title).c_str());
  infoRow(out, "Observacao", header_.observation);
  std::string navigation;
  for (const std::string& name : header_.navigation) {
    navigation += (navigation.empty() ? "" : ", ") + name;
  }
  infoRow(out, "Navegacao", navigation);
  infoRow(out, "Estacao", header_.station.empty() ? "-" : header_.station);
  // first and last are read just for a log that has epochs.
  infoRow(out, "Periodo (hora GPS)",
          log.size() > 0 ? calendarText(log.first().time) + " a " + calendarText(log.last().time)
                         : "-");
  infoRow(out, "Modelo", header_.model);
  infoRow(out, "Opcoes", header_.options.empty() ? "nenhuma" : header_.options);
  infoRow(out, "Referencia", header_.reference);
  infoRow(out, "Programa", header_.version);
  std::fputs("</table>\n</header>\n", out);

  // The summary.
  sectionStart(out, "resumo", "Resumo");
  // Opens the row that holds the status, distance and system tables side by side; it is closed
  // after the system table.
  std::fputs("<div class=\"lado\">\n", out);
  std::fprintf(out, "<table>\n<tr><th class=\"t\">estado</th><th>epocas</th></tr>\n");
  for (int s = 0; s < kEpochStatusCount; ++s) {
    std::fprintf(out, "<tr><td class=\"t\">%s</td><td>%ld</td></tr>\n",
                 statusName(static_cast<EpochStatus>(s)), summary.byStatus[s]);
  }
  std::fprintf(out, "<tr><th class=\"t\">total</th><th>%ld</th></tr>\n</table>\n", summary.epochs);
  std::fprintf(out,
               "<table>\n<tr><th class=\"t\">distancia a referencia (m)</th><th>media</th>"
               "<th>mediana</th><th>p95</th><th>max</th><th>RMS</th></tr>\n");
  statisticsRow(out, "Leste", summary.east);
  statisticsRow(out, "Norte", summary.north);
  statisticsRow(out, "Cima", summary.up);
  statisticsRow(out, "Horizontal", summary.horizontal);
  statisticsRow(out, "3D", summary.spatial);
  std::fputs("</table>\n", out);
  int systems = 0;
  for (bool seen : systemSeen_) systems += seen ? 1 : 0;
  {
    double used[kSystemCount] = {};
    long counted = 0;
    // Epochs without satellites count in the divisor: 8 epochs with 9 satellites and 2 with none
    // give a mean of 7.2.
    epochs_.forEach([&](const ReportEpoch& e) {
      ++counted;
      for (int s = 0; s < kSystemCount; ++s) used[s] += e.bySystem[s];
    });
    const SystemLines* lines = summary_.systemLines();
    if (lines != nullptr) {
      writeSystemTable(out, summary_.systemTotals(), *lines);
    } else {
      std::fputs(
          "<table>\n<tr><th class=\"t\">sistema</th><th>satelites usados (media)</th></tr>\n", out);
      for (int s = 0; s < kSystemCount; ++s) {
        // A system is listed when the corrected model saw it or when the page's model counted
        // satellites of it; the two can differ for the teaching model.
        if (!systemSeen_[s] && used[s] == 0.0) continue;
        std::fprintf(out, "<tr><td class=\"t\">%s</td><td>%.1f</td></tr>\n",
                     systemName(static_cast<GnssSystem>(s)),
                     counted > 0 ? used[s] / static_cast<double>(counted) : 0.0);
      }
    }
    std::fputs("</table>\n</div>\n", out);
  }
  if (summary_.systemLines() != nullptr) {
    writeSystemNotes(out, summary_.systemTotals(), *summary_.systemLines());
  }
  if (raimEpochs_ > 0) {
    note(out, "RAIM: " + std::to_string(raimEpochs_) + " epocas perderam " +
                  std::to_string(raimSatellites_) + " satelites no teste dos residuos.");
  }
  // The geodetic angles are in radians and are turned into degrees here. Nine decimals of a degree
  // resolve about 0.1 mm on the ground.
  std::fprintf(out,
               "<p class=\"nota\">Posicao media (WGS-84): latitude %.9f, longitude %.9f graus, "
               "altura %.3f m.</p>\n",
               summary.meanGeodetic.latitude * 180.0 / 3.14159265358979323846,
               summary.meanGeodetic.longitude * 180.0 / 3.14159265358979323846,
               summary.meanGeodetic.height);
  std::fputs("</section>\n", out);

  // East, north and up on one time axis.
  sectionStart(out, "enu", "Leste, Norte e Cima no tempo");
  {
    // The panels are 130 px high and start 150 px apart, which leaves 20 px between them; the last
    // one ends at 446, above the time labels and the legend.
    const double top[3] = {16.0, 166.0, 316.0};
    PointValue values[3] = {eastOf, northOf, upOf};
    const char* names[3] = {"Leste (m)", "Norte (m)", "Cima (m)"};
    double low[3], high[3];
    for (int k = 0; k < 3; ++k) {
      // Infinite starting values let the first ok epoch set both limits. Epochs without a solution
      // are skipped, or their coordinates would stretch the axis.
      low[k] = INFINITY;
      high[k] = -INFINITY;
      log.forEach([&](const EpochPoint& p) {
        if (p.status != EpochStatus::ok) return;
        low[k] = std::min(low[k], values[k](p));
        high[k] = std::max(high[k], values[k](p));
      });
    }
    // Gives the three panels the widest range among them: lows of -2, -1 and -5 with highs of 2, 3
    // and 7 make -5 to 7 for each.
    if (commonScale_) {
      const double l = std::min({low[0], low[1], low[2]}),
                   h = std::max({high[0], high[1], high[2]});
      for (int k = 0; k < 3; ++k) low[k] = l, high[k] = h;
    }
    svgStart(out, 500, "Leste, Norte e Cima no tempo");
    for (int k = 0; k < 3; ++k) {
      PlotBox box{kLeft, top[k], kRight - kLeft, 130.0, span.t0, span.t1, low[k], high[k]};
      // Has to come before the frame and the ticks, because they and the curve read the limits
      // from the box.
      padRange(box.minY, box.maxY);
      writeFrame(out, box);
      writeValueTicks(out, box, names[k]);
      writeTimeTicks(out, box, k == 2);
      // Drawn before the curve, since SVG paints in document order and the pale bands would
      // otherwise lie over the line.
      writeStatusMarks(out, box, log, span.interval);
      const PointValue value = values[k];
      // An epoch that is not ok becomes NaN, which interrupts the line there. The curve is limited
      // to the padded range of the box, so ok values are not cut.
      writeTimeSeries(
          out, box, log, span.interval,
          [value](const EpochPoint& p) { return p.status == EpochStatus::ok ? value(p) : NAN; },
          kEnuColours[k], box.minY, box.maxY);
    }
    svgText(out, (kLeft + kRight) / 2, 488, "hora GPS", "middle");
    // The marks' colours, for the statuses the run has.
    double lx = kLeft;
    for (int s = 1; s < kEpochStatusCount; ++s) {
      if (summary.byStatus[s] == 0) continue;
      const std::string name = statusName(static_cast<EpochStatus>(s));
      legendSwatch(out, lx, 488, statusColour(s), name);
      // The width of the text is not known here, so it is estimated at 8 px a character plus 40
      // for the swatch and the space: a name of 10 characters moves the next entry by 120.
      lx += 40.0 + 8.0 * static_cast<double>(name.size());
    }
    std::fputs("</svg>\n", out);
  }
  {
    std::string marks;
    for (int s = 1; s < kEpochStatusCount; ++s) {
      if (summary.byStatus[s] == 0) continue;
      marks += std::string(marks.empty() ? "" : ", ") + statusName(static_cast<EpochStatus>(s)) +
               " " + std::to_string(summary.byStatus[s]);
    }
    note(out,
         std::string(commonScale_ ? "Escala comum aos tres paineis (--escala-comum). "
                                  : "Cada painel na sua escala (--escala-comum para uma so). ") +
             "Linhas interrompidas onde nao ha solucao; " +
             (marks.empty()
                  ? "todas as epocas ok."
                  : "marcas no alto de cada painel: epocas sem solucao ok (" + marks + ")."));
  }
  std::fputs("</section>\n", out);

  // The horizontal scatter.
  sectionStart(out, "dispersao", "Dispersao horizontal");
  {
    // Half the side of the plot in metres: at least 1, and enough for the 95% circle and for the
    // farthest ok epoch along either axis.
    double reach = std::max(1.0, summary.horizontal.p95);
    log.forEach([&](const EpochPoint& p) {
      if (p.status == EpochStatus::ok)
        reach = std::max({reach, std::fabs(p.east), std::fabs(p.north)});
    });
    const double step = chooseTickStep(2.0 * reach, 8);
    // Adds 5% and rounds up to a whole step, so that the border falls on a tick: with a reach of
    // 3.7 and a step of 1 this gives 4.
    reach = std::ceil(reach * 1.05 / step) * step;
    const double side = 540.0;
    svgStart(out, side + 70, "Dispersao horizontal");
    // Equal sides and equal ranges give a metre the same length on both axes. The circles below
    // rely on this, as does the legend's remark about the scale.
    PlotBox plane{kLeft + 10, 12, side, side, -reach, reach, -reach, reach};
    writeFrame(out, plane);
    writeValueTicks(out, plane, "Norte (m)");
    for (double v : tickValues(-reach, reach, step)) {
      const double x = plane.px(v);
      std::fprintf(out,
                   "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n",
                   x, plane.top, x, plane.top + side);
      svgText(out, x, plane.top + side + 18, numberLabel(v, step), "middle");
    }
    svgText(out, plane.left + side / 2, plane.top + side + 40, "Leste (m)", "middle");
    // Thins out a long run: 3001 epochs draw one in 2, and 6000 draw one in 3.
    const long every = log.size() > kScatterLimit ? log.size() / kScatterLimit + 1 : 1;
    std::fputs("<g fill=\"#1f77b4\" fill-opacity=\"0.6\">\n", out);
    long index = 0;
    log.forEach([&](const EpochPoint& p) {
      // The index has to advance for skipped and unsolved epochs too, so it is raised in the first
      // test, ahead of the status.
      if (index++ % every != 0 || p.status != EpochStatus::ok) return;
      std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"3\"/>\n", plane.px(p.east),
                   plane.py(p.north));
    });
    std::fputs("</g>\n", out);
    const double cx = plane.px(0.0), cy = plane.py(0.0);
    // Pixels per metre, to turn the radii into drawing units: a side of 540 px over 8 m gives
    // 67.5, so a median of 1.2 m is a circle of 81 px.
    const double scale = plane.width / (2.0 * reach);
    std::fprintf(out,
                 "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#ff7f0e\" "
                 "stroke-width=\"2.5\"/>\n"
                 "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#d62728\" "
                 "stroke-width=\"2.5\" stroke-dasharray=\"8 5\"/>\n",
                 cx, cy, summary.horizontal.median * scale, cx, cy, summary.horizontal.p95 * scale);
    std::fprintf(out,
                 "<g stroke=\"#000000\" stroke-width=\"2\"><line x1=\"%.1f\" y1=\"%.1f\" "
                 "x2=\"%.1f\" y2=\"%.1f\"/><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
                 "y2=\"%.1f\"/></g>\n",
                 cx - 10, cy, cx + 10, cy, cx, cy - 10, cx, cy + 10);
    // The mean position has no place to be drawn when there was no ok epoch.
    if (summary.horizontal.count > 0) {
      const double mx = plane.px(summary.east.mean), my = plane.py(summary.north.mean);
      // A 12 px square turned by 45 degrees about its own centre, which makes the diamond that the
      // legend describes.
      std::fprintf(out,
                   "<rect x=\"%.1f\" y=\"%.1f\" width=\"12\" height=\"12\" fill=\"#000000\" "
                   "transform=\"rotate(45 %.1f %.1f)\"/>\n",
                   mx - 6, my - 6, mx, my);
    }
    const double lx = plane.left + side + 40;
    legendSwatch(out, lx, 40, "#1f77b4", "posicao de cada epoca ok");
    svgText(out, lx, 70, "+  referencia (E = 0, N = 0)");
    svgText(out, lx, 100,
            "losango preto: posicao media, E " + format("%.2f", summary.east.mean) + " m, N " +
                format("%.2f", summary.north.mean) + " m");
    legendSwatch(out, lx, 130, "#ff7f0e",
                 "50% das epocas: raio " + format("%.2f", summary.horizontal.median) + " m");
    legendSwatch(out, lx, 160, "#d62728",
                 "95% das epocas: raio " + format("%.2f", summary.horizontal.p95) + " m");
    svgText(out, lx, 200, "eixos na mesma escala");
    std::fputs("</svg>\n", out);
    if (every > 1) note(out, "Uma epoca em cada " + std::to_string(every) + " desenhada.");
  }
  std::fputs("</section>\n", out);

  // Satellites used, stacked by system.
  sectionStart(out, "satelites", "Satelites usados");
  {
    // Starts at 1 so that the axis has some height even if no satellite was used.
    int most = 1;
    epochs_.forEach([&](const ReportEpoch& e) {
      int total = 0;
      for (int s = 0; s < kSystemCount; ++s) total += e.bySystem[s];
      most = std::max(most, total);
    });
    svgStart(out, 250, "Satelites usados");
    // The 130 px taken from the width hold the legend, and the extra unit on the axis leaves space
    // above the tallest column.
    PlotBox box{kLeft, 12, kRight - kLeft - 130, 190.0, span.t0, span.t1, 0.0, most + 1.0};
    writeFrame(out, box);
    writeValueTicks(out, box, "satelites");
    writeTimeTicks(out, box, true);
    // Each column shows the epoch of most satellites falling in it, held to the next epoch
    // unless the data has a gap.
    const int columns = static_cast<int>(box.width);
    std::vector<std::array<std::uint8_t, kSystemCount>> counts(static_cast<std::size_t>(columns));
    // -1 marks a column without an epoch, which differs from a column whose epoch used 0
    // satellites: any epoch, even an empty one, replaces it.
    std::vector<int> totals(static_cast<std::size_t>(columns), -1);
    ColumnExtremes grid(columns, box.minX, box.maxX);
    bool havePrevious = false;
    ReportEpoch previous{};
    // Paints an epoch over the columns from its own time up to the one before until. An epoch in
    // column 10 with the next in column 15 fills 10 to 14, and it fills at least its own column
    // even when both share it.
    const auto fill = [&](const ReportEpoch& e, double until) {
      int total = 0;
      for (int s = 0; s < kSystemCount; ++s) total += e.bySystem[s];
      const int from = grid.columnOf(e.time);
      const int to = std::max(from, grid.columnOf(until) - 1);
      for (int c = from; c <= to && c < columns; ++c) {
        const std::size_t at = static_cast<std::size_t>(c);
        // When several epochs fall in one column, the one with the highest total wins whole, so
        // the stack shows counts that occurred together and not a mix of epochs.
        if (total > totals[at]) {
          totals[at] = total;
          std::copy(std::begin(e.bySystem), std::end(e.bySystem), counts[at].begin());
        }
      }
    };
    epochs_.forEach([&](const ReportEpoch& e) {
      // An epoch is painted one step late, because how far it reaches is known when the next one
      // arrives.
      if (havePrevious) {
        const bool gap = e.time - previous.time > 3.0 * span.interval;
        // Before a gap the epoch keeps to its own column and the hole stays blank.
        fill(previous, gap ? previous.time : e.time);
      }
      previous = e;
      havePrevious = true;
    });
    // The last epoch has no successor to end it, so it is held for one interval.
    if (havePrevious) fill(previous, previous.time + span.interval);
    for (int s = 0; s < kSystemCount; ++s) {
      std::fprintf(out, "<g fill=\"%s\">\n", systemColour(static_cast<GnssSystem>(s)));
      int c = 0;
      while (c < columns) {
        const std::size_t at = static_cast<std::size_t>(c);
        if (totals[at] < 0 || counts[at][static_cast<std::size_t>(s)] == 0) {
          ++c;
          continue;
        }
        // The height at which this system starts: the sum of the systems before it in the order.
        // With 8 satellites of the first and 5 of the second, the second covers 8 to 13.
        int below = 0;
        for (int b = 0; b < s; ++b) below += counts[at][static_cast<std::size_t>(b)];
        const int n = counts[at][static_cast<std::size_t>(s)];
        // Joins neighbouring columns of equal count and equal base into one rectangle. This keeps
        // the page small and avoids thin seams between columns.
        int end = c + 1;
        while (end < columns) {
          const std::size_t e = static_cast<std::size_t>(end);
          int belowEnd = 0;
          for (int b = 0; b < s; ++b) belowEnd += counts[e][static_cast<std::size_t>(b)];
          if (totals[e] < 0 || counts[e][static_cast<std::size_t>(s)] != n || belowEnd != below)
            break;
          ++end;
        }
        // The vertical axis grows downwards in SVG, so the rectangle starts at the top of its
        // stack and its height is the base minus the top.
        std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%d\" height=\"%.1f\"/>\n",
                     box.left + c, box.py(below + n), end - c, box.py(below) - box.py(below + n));
        c = end;
      }
      std::fputs("</g>\n", out);
    }
    double ly = 40;
    for (int s = 0; s < kSystemCount; ++s) {
      if (!systemSeen_[s]) continue;
      legendSwatch(out, box.left + box.width + 20, ly, systemColour(static_cast<GnssSystem>(s)),
                   systemName(static_cast<GnssSystem>(s)));
      ly += 24;
    }
    svgText(out, box.left + box.width / 2, 244, "hora GPS", "middle");
    std::fputs("</svg>\n", out);
  }
  if (!modelCorrected_) note(out, "O modelo didatico usa so satelites GPS (no maximo 20).");
  std::fputs("</section>\n", out);

  // PDOP, HDOP and VDOP.
  sectionStart(out, "dop", "Diluicao da precisao (PDOP, HDOP, VDOP)");
  {
    // PDOP alone sets the axis, because it combines the horizontal and vertical parts and so is
    // not smaller than either of them.
    double most = 1.0;
    epochs_.forEach([&](const ReportEpoch& e) {
      if (std::isfinite(e.pdop)) most = std::max(most, static_cast<double>(e.pdop));
    });
    // A margin of 10% up to the fixed limit: a largest PDOP of 4 gives 4.4, and one of 25 gives
    // 10, with higher values held at the edge by writeTimeSeries.
    const double top = std::min(kDopLimit, most * 1.1);
    svgStart(out, 250, "Diluicao da precisao");
    PlotBox box{kLeft, 12, kRight - kLeft - 130, 190.0, span.t0, span.t1, 0.0, top};
    writeFrame(out, box);
    writeValueTicks(out, box, "DOP");
    writeTimeTicks(out, box, true);
    const auto pdop = [](const ReportEpoch& e) { return static_cast<double>(e.pdop); };
    const auto hdop = [](const ReportEpoch& e) { return static_cast<double>(e.hdop); };
    const auto vdop = [](const ReportEpoch& e) { return static_cast<double>(e.vdop); };
    writeTimeSeries(out, box, epochs_, span.interval, pdop, kDopColours[0], 0.0, top);
    writeTimeSeries(out, box, epochs_, span.interval, hdop, kDopColours[1], 0.0, top);
    writeTimeSeries(out, box, epochs_, span.interval, vdop, kDopColours[2], 0.0, top);
    const char* names[3] = {"PDOP", "HDOP", "VDOP"};
    for (int k = 0; k < 3; ++k) {
      legendSwatch(out, box.left + box.width + 20, 40 + 24 * k, kDopColours[k], names[k]);
    }
    svgText(out, box.left + box.width / 2, 244, "hora GPS", "middle");
    std::fputs("</svg>\n", out);
    note(out, std::string("Da geometria dos satelites usados") +
                  (modelCorrected_ ? "" : " pelo modelo completo nas mesmas epocas") +
                  ", sem pesos; valores acima de 10 no alto do painel.");
  }
  std::fputs("</section>\n", out);

  // The sky.
  sectionStart(out, "ceu", "Ceu: trajetoria de cada satelite (azimute e elevacao)");
  {
    svgStart(out, 580, "Ceu");
    std::fputs("<g fill=\"none\" stroke=\"#bbbbbb\">\n", out);
    // The radius falls in proportion to the elevation: the horizon at 250 px, 30 degrees at 166.7,
    // 60 degrees at 83.3 and the zenith at the centre.
    for (double e : {0.0, 30.0, 60.0}) {
      std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"/>\n", kSkyCx, kSkyCy,
                   kSkyRadius * (90.0 - e) / 90.0);
    }
    for (double a = 0.0; a < 360.0; a += 30.0) {
      const PlotPoint p = projectSky(a, 0.0, kSkyCx, kSkyCy, kSkyRadius);
      std::fprintf(out, "<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\"/>\n", kSkyCx, kSkyCy,
                   p.x, p.y);
    }
    std::fputs("</g>\n", out);
    for (double e : {30.0, 60.0}) {
      const PlotPoint p = projectSky(0.0, e, kSkyCx, kSkyCy, kSkyRadius);
      svgText(out, p.x + 4, p.y - 4, format("%.0f", e), "start", "#777777");
    }
    // North, east, south and west by their Portuguese initials, 90 degrees of azimuth apart.
    const char* compass[4] = {"N", "L", "S", "O"};
    for (int k = 0; k < 4; ++k) {
      // An elevation below the horizon and a wider radius place the letters outside the outer
      // circle.
      const PlotPoint p = projectSky(90.0 * k, -8.0, kSkyCx, kSkyCy, kSkyRadius + 18);
      svgText(out, p.x, p.y + 5, compass[k], "middle");
    }
    // The mask is drawn on the same scale as the circles: 10 degrees gives a radius of 222.2 px.
    // Without a mask the circle would coincide with the horizon, so it is left out.
    const double mask = run_.options.elevationMask;
    if (mask > 0.0) {
      std::fprintf(out,
                   "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\" fill=\"none\" stroke=\"#d62728\" "
                   "stroke-width=\"2\" stroke-dasharray=\"6 4\"/>\n",
                   kSkyCx, kSkyCy, kSkyRadius * (90.0 - mask) / 90.0);
    }
    long leftOut = 0;
    for (int index = 0; index < kSatelliteIndexCount; ++index) {
      const std::vector<SkyTrackPoint>& track = tracks_[static_cast<std::size_t>(index)];
      if (track.empty()) continue;
      const SatelliteId sat = satelliteOfIndex(index);
      // The track where the satellite is in the solution, solid; where the mask or RAIM
      // leaves it out, dashed and pale; a cross where RAIM took it out.
      const auto used = static_cast<std::uint8_t>(SatelliteUse::used);
      // One pass for the solid parts and one for the dashed, since a group has a single stroke
      // style. Both walk the whole track, so that a part knows the point it is joined to.
      for (int pass = 0; pass < 2; ++pass) {
        std::fprintf(out,
                     pass == 0 ? "<g fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\">\n"
                               : "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.5\" "
                                 "stroke-opacity=\"0.5\" stroke-dasharray=\"4 3\">\n",
                     systemColour(sat.system));
        PolylineWriter line(out);
        const SkyTrackPoint* previous = nullptr;
        for (const SkyTrackPoint& p : track) {
          // True when the point belongs to the style of this pass. For points A and B used and C
          // masked, the solid pass draws A to B and the dashed pass draws B to C.
          const bool mine = (p.use == used) == (pass == 0);
          // A point of the other style ends the line; without this, two solid parts would be
          // joined straight across the dashed one between them.
          if (p.breakBefore || !mine) line.gap();
          if (mine) {
            // Joined to the point before, so that the two kinds of segment meet.
            if (previous != nullptr && !p.breakBefore && (previous->use == used) != (pass == 0)) {
              line.point(previous->x, previous->y);
            }
            line.point(p.x, p.y);
          }
          // Follows the points of both styles, since the joining above needs the neighbour
          // whatever its use.
          previous = &p;
        }
        // A track of one point has no segment to show, so a second point half a pixel away makes a
        // visible dot.
        if (track.size() == 1 && (track[0].use == used) == (pass == 0)) {
          line.point(track[0].x + 0.5, track[0].y);
        }
        // The writer lives on past the closing tag of the group, so its line is ended here, inside
        // it.
        line.gap();
        std::fputs("</g>\n", out);
      }
      for (const SkyTrackPoint& p : track) {
        if (p.use == used) continue;
        // Counts stored track points, not satellites; the count just decides whether the note at
        // the end is shown.
        ++leftOut;
        // Points below the mask stop here, after being counted; the cross is kept for exclusions.
        if (p.use != static_cast<std::uint8_t>(SatelliteUse::excluded)) continue;
        std::fprintf(out,
                     "<g stroke=\"#000000\" stroke-width=\"2\"><line x1=\"%.1f\" y1=\"%.1f\" "
                     "x2=\"%.1f\" y2=\"%.1f\"/><line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" "
                     "y2=\"%.1f\"/></g>\n",
                     p.x - 5, p.y - 5, p.x + 5, p.y + 5, p.x - 5, p.y + 5, p.x + 5, p.y - 5);
      }
      char name[8];
      std::snprintf(name, sizeof name, "%c%02d", systemLetter(sat.system), sat.number);
      // The filled dot and the name mark the end of the track, which shows the direction of
      // travel.
      const SkyTrackPoint& end = track.back();
      std::fprintf(out, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"4\" fill=\"%s\"/>\n", end.x, end.y,
                   systemColour(sat.system));
      // The white outline is painted under the letters, which keeps the name readable where it
      // crosses a track.
      std::fprintf(out,
                   "<text x=\"%.1f\" y=\"%.1f\" font-weight=\"bold\" fill=\"%s\" "
                   "stroke=\"#ffffff\" stroke-width=\"3\" paint-order=\"stroke\">%s</text>\n",
                   end.x + 6, end.y - 6, systemColour(sat.system), name);
    }
    double ly = 50;
    const double lx = 620;
    for (int s = 0; s < kSystemCount; ++s) {
      if (!systemSeen_[s]) continue;
      legendSwatch(out, lx, ly, systemColour(static_cast<GnssSystem>(s)),
                   systemName(static_cast<GnssSystem>(s)));
      ly += 26;
    }
    svgText(out, lx, ly + 10, "ponto cheio e numero: o fim da trajetoria");
    svgText(out, lx, ly + 36, "tracejado claro: abaixo da mascara; x: tirado pelo RAIM");
    svgText(out, lx, ly + 62,
            mask > 0.0 ? "tracejado vermelho: mascara de " + format("%.1f", mask) + " graus"
                       : "sem mascara de elevacao");
    svgText(out, lx, ly + 88, "centro: zenite; borda: horizonte; circulos a 30 e 60 graus");
    std::fputs("</svg>\n", out);
    if (leftOut == 0) note(out, "Nenhum satelite deixado de fora pela mascara ou pelo RAIM.");
  }
  std::fputs("</section>\n", out);

  // Residuals per satellite.
  sectionStart(out, "residuos", "Residuos por satelite (modelo completo)");
  {
    std::vector<int> order;  // satellites in index order, with their colour rank
    // Holds -1 for a satellite without residuals, then 0 once it is seen, and finally its position
    // in order. Numbering in a second pass makes the colours follow the satellite index and not
    // the order of appearance.
    std::vector<int> rank(kSatelliteIndexCount, -1);
    double reach = 1.0;
    satellites_.forEach([&](const ReportSatellite& r) {
      if (rank[static_cast<std::size_t>(r.index)] < 0) rank[static_cast<std::size_t>(r.index)] = 0;
      // A satellite whose residuals are not finite still gets its place in the legend; it just
      // does not affect the axis.
      if (std::isfinite(r.residual))
        reach = std::max(reach, std::fabs(static_cast<double>(r.residual)));
    });
    for (int i = 0; i < kSatelliteIndexCount; ++i) {
      if (rank[static_cast<std::size_t>(i)] < 0) continue;
      rank[static_cast<std::size_t>(i)] = static_cast<int>(order.size());
      order.push_back(i);
    }
    // Adds 5% and stops at the limit, so that one wild residual does not flatten the others: 12 m
    // gives 12.6 and 80 m gives 30.
    reach = std::min(kResidualLimit, reach * 1.05);
    // Of several systems, a colour per system: a hundred satellites' colours tell nothing.
    const bool bySystem = summary_.systemLines() != nullptr;
    // k is the position in order, not the satellite index. order is held by reference and has to
    // be filled before the first call.
    const auto colourOf = [&order, bySystem](std::size_t k) {
      return bySystem ? systemColour(satelliteOfIndex(order[k]).system)
                      : seriesColour(static_cast<int>(k));
    };
    // The legend by satellite has three columns, so 45 satellites need 15 rows and make the chart
    // 340 px high; up to 39 fit in the minimum of 300.
    const double legendRows = bySystem ? 5.0 : std::ceil(static_cast<double>(order.size()) / 3.0);
    const double height = std::max(300.0, 40.0 + 20.0 * legendRows);
    svgStart(out, height, "Residuos por satelite");
    PlotBox box{kLeft, 12, kRight - kLeft - 200, height - 62, span.t0, span.t1, -reach, reach};
    writeFrame(out, box);
    writeValueTicks(out, box, "residuo (m)");
    writeTimeTicks(out, box, true);
    // Up to 40000 records. The direct way reads the log once for each satellite, which would grow
    // slow for a long run, so beyond that the other branch reads it once.
    const bool direct = satellites_.size() <= 20 * kDrawAllLimit;
    if (direct) {
      // Every residual, a polyline per satellite: the log read once per satellite.
      for (int k = 0; k < static_cast<int>(order.size()); ++k) {
        std::fprintf(out, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.4\">\n",
                     colourOf(static_cast<std::size_t>(k)));
        PolylineWriter line(out);
        double previous = NAN;
        satellites_.forEach([&](const ReportSatellite& r) {
          if (r.index != order[static_cast<std::size_t>(k)]) return;
          const double v = std::clamp(static_cast<double>(r.residual), -reach, reach);
          if (!std::isfinite(v) || r.time - previous > 3.0 * span.interval) line.gap();
          if (std::isfinite(v)) line.point(box.px(r.time), box.py(v));
          // Records of other satellites have returned above, so this is the last time of this
          // satellite and a gap is its own.
          previous = r.time;
        });
        line.gap();
        std::fputs("</g>\n", out);
      }
    } else {
      // One set of columns per satellite, in the positions of order, filled together in a single
      // reading of the log.
      std::vector<ColumnExtremes> extremes(
          order.size(), ColumnExtremes(static_cast<int>(box.width), box.minX, box.maxX));
      satellites_.forEach([&](const ReportSatellite& r) {
        // Cannot be -1, because the first pass over this same log marked each satellite it
        // contains.
        const int k = rank[static_cast<std::size_t>(r.index)];
        if (std::isfinite(r.residual)) {
          extremes[static_cast<std::size_t>(k)].add(
              r.time, std::clamp(static_cast<double>(r.residual), -reach, reach));
        }
      });
      for (std::size_t k = 0; k < extremes.size(); ++k) {
        std::fprintf(out, "<g fill=\"none\" stroke=\"%s\" stroke-width=\"1.4\">\n", colourOf(k));
        writeColumnExtremes(out, box, extremes[k]);
        std::fputs("</g>\n", out);
      }
    }
    double legendY = 30.0;
    // bySystem is part of both loop conditions, so one of the two legends is written and the other
    // loop ends at once.
    for (int s = 0; s < kSystemCount && bySystem; ++s) {
      if (!systemSeen_[s]) continue;
      legendSwatch(out, box.left + box.width + 14, legendY,
                   systemColour(static_cast<GnssSystem>(s)),
                   systemName(static_cast<GnssSystem>(s)));
      legendY += 22.0;
    }
    for (std::size_t k = 0; k < order.size() && !bySystem; ++k) {
      const SatelliteId sat = satelliteOfIndex(order[k]);
      char name[8];
      std::snprintf(name, sizeof name, "%c%02d", systemLetter(sat.system), sat.number);
      // Fills the three columns row by row: k = 7 goes to column 1 and row 2, which is 64 px to
      // the right and at y = 70.
      legendSwatch(out, box.left + box.width + 14 + 64.0 * static_cast<double>(k % 3),
                   30 + 20.0 * static_cast<double>(k / 3), seriesColour(static_cast<int>(k)), name);
    }
    svgText(out, box.left + box.width / 2, height - 10, "hora GPS", "middle");
    std::fputs("</svg>\n", out);
    note(out,
         std::string("Residuo de cada satelite na ultima iteracao") +
             (modelCorrected_ ? "" : " do modelo completo, resolvido nas mesmas epocas") +
             "; eixo limitado a " + format("%.0f", kResidualLimit) +
             (bySystem ? " m; uma cor por sistema." : " m; cores repetidas a cada 12 satelites."));
  }
  std::fputs("</section>\n", out);

  // The error budget.
  if (budget_ != nullptr) {
    const ErrorBudget& budget = budget_->budget();
    sectionStart(out, "orcamento", "Orcamento de erros: deslocamento mediano de cada efeito");
    // bars holds the variants with a shift to draw, while rows holds those of the table, which
    // also lists the variants that are not compared with another.
    std::vector<std::pair<std::string, BudgetRow>> bars;
    std::vector<std::pair<std::string, BudgetRow>> rows;
    // A lower limit in metres, so that the lengths below are not divided by zero when no effect
    // moves the position.
    double most = 0.1;
    for (const BudgetVariant& v : budget.variants) {
      // Reads the variant's logs in full, so the row is worked out once here and kept for both the
      // bars and the table.
      const BudgetRow row = budgetRowOf(v);
      // A constellation without a solution of its own has no row.
      if (v.systems != 0 && row.epochs == 0) continue;
      rows.emplace_back(v.label, row);
      if (v.comparedWith >= 0 && std::isfinite(row.shift)) {
        bars.emplace_back(v.label, row);
        most = std::max(most, row.shift);
      }
    }
    // 26 px for each bar and 40 for the scale beneath: five bars make 170.
    const double height = 40.0 + 26.0 * static_cast<double>(bars.size());
    svgStart(out, height, "Orcamento de erros");
    const double x0 = 250.0, width = 700.0;
    const double step = chooseTickStep(most, 6);
    for (double v : tickValues(0.0, most, step)) {
      // The scale runs from 0 at x = 250 to the largest shift at 950, so with a largest shift of 2
      // m, 1 m falls at 600.
      const double x = x0 + v / most * width;
      std::fprintf(out,
                   "<line x1=\"%.1f\" y1=\"10\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#dddddd\"/>\n", x,
                   x, height - 24);
      svgText(out, x, height - 8, numberLabel(v, step), "middle");
    }
    double y = 14.0;
    for (const auto& [label, row] : bars) {
      // The colour is chosen by how the label begins, as rfind from position 0 matches a prefix
      // alone. The prefixes have to agree with the labels made in setUpErrorBudget. "completo so "
      // does not start with "so ", so the tests do not overlap, and the 'completo sem' rows fall
      // to the last colour.
      const bool alone = label.rfind("so ", 0) == 0;
      const bool system = label.rfind("completo so ", 0) == 0;
      std::fprintf(out, "<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"18\" fill=\"%s\"/>\n",
                   x0, y, row.shift / most * width,
                   system  ? kSystemColour
                   : alone ? kSoColour
                           : kSemColour);
      svgText(out, x0 - 8, y + 14, label, "end");
      // Written past the end of the bar, so that short bars keep a readable figure.
      svgText(out, x0 + row.shift / most * width + 6, y + 14, format("%.2f m", row.shift));
      y += 26.0;
    }
    svgText(out, x0 + width + 60, height - 8, "m", "start");
    std::fputs("</svg>\n", out);
    note(out,
         "Azul: o modelo completo sem um efeito; laranja: um efeito sozinho num modelo sem "
         "nenhum. A barra e quanto aquela mudanca move a posicao (mediana das epocas).");
    if (budget.systems != 0) {
      note(out,
           "Turquesa: o modelo completo com um sistema sozinho, a barra quanto ele fica da posicao "
           "do 'completo', que e todos os sistemas juntos.");
    }
    std::fputs(
        "<table>\n<tr><th class=\"t\">variante</th><th>epocas</th><th>mediana 3D</th>"
        "<th>p95</th><th>max</th><th>E media</th><th>N media</th><th>U media</th>"
        "<th>desloc.</th></tr>\n",
        out);
    // Variants without a comparison have NaN as their shift, which format shows as a dash.
    for (const auto& [label, row] : rows) {
      std::fprintf(out,
                   "<tr><td class=\"t\">%s</td><td>%ld</td><td>%s</td><td>%s</td><td>%s</td>"
                   "<td>%s</td><td>%s</td><td>%s</td><td>%s</td></tr>\n",
                   escapeMarkup(label).c_str(), row.epochs, format("%.2f", row.median).c_str(),
                   format("%.2f", row.p95).c_str(), format("%.2f", row.max).c_str(),
                   format("%.2f", row.meanEast).c_str(), format("%.2f", row.meanNorth).c_str(),
                   format("%.2f", row.meanUp).c_str(), format("%.2f", row.shift).c_str());
    }
    std::fputs("</table>\n</section>\n", out);
  }

  // --detalhe's epoch.
  if (detailEpoch_ > 0) {
    sectionStart(out, "detalhe", "Detalhe de uma epoca");
    if (!hasDetail_) {
      note(out, "A epoca " + std::to_string(detailEpoch_) + " nao foi processada.");
    } else {
      note(out, "Epoca " + std::to_string(detailEpoch_) + ", ultima iteracao; termos em metros.");
      // Of several systems, each group delay by its name and the ionosphere's scale to the
      // code's frequency.
      const bool bySystem = summary_.systemLines() != nullptr;
      // The extra ionosphere column depends on bySystem here and again in the rows below; both
      // have to follow the same test, or the cells would slip out from under their headings.
      std::fprintf(out,
                   "<table>\n<tr><th class=\"t\">sat.</th><th class=\"t\">uso</th><th>elev.</th>"
                   "<th>azim.</th><th>distancia</th><th>relogio</th><th>relativ.</th><th>%s</th>"
                   "<th>ionosfera</th>%s<th>troposfera</th><th>rotacao</th><th>residuo</th>"
                   "<th>peso</th></tr>\n",
                   bySystem ? "atraso de grupo" : "TGD", bySystem ? "<th>esc. ion.</th>" : "");
      for (std::size_t k = 0; k < detail_.size(); ++k) {
        const SatelliteDetail& d = detail_[k];
        std::string delay = format("%.3f", d.groupDelay);
        // Holds a complete cell or nothing. It goes into the row unescaped for that reason, unlike
        // delay, which is plain text and is escaped.
        std::string scale;
        if (bySystem) {
          delay = std::string(groupDelayName(d.satellite.system, detailBands_[k])) + " " + delay;
          scale = "<td>" + format("%.4f", d.ionosphereScale) + "</td>";
        }
        // The arguments follow the order of the headings above, with scale between the ionosphere
        // and the troposphere; its format is a bare %s because the cell's tags are already in it.
        std::fprintf(out,
                     "<tr><td class=\"t\">%c%02d</td><td class=\"t\">%s</td><td>%s</td><td>%s</td>"
                     "<td>%s</td><td>%s</td><td>%s</td><td>%s</td><td>%s</td>%s<td>%s</td>"
                     "<td>%s</td><td>%s</td><td>%s</td></tr>\n",
                     systemLetter(d.satellite.system), d.satellite.number, useName(d.use),
                     format("%.2f", d.elevation).c_str(), format("%.2f", d.azimuth).c_str(),
                     format("%.3f", d.range).c_str(), format("%.3f", d.satelliteClock).c_str(),
                     format("%.3f", d.relativity).c_str(), escapeMarkup(delay).c_str(),
                     format("%.3f", d.ionosphere).c_str(), scale.c_str(),
                     format("%.3f", d.troposphere).c_str(), format("%.3f", d.earthRotation).c_str(),
                     format("%.3f", d.residual).c_str(), format("%.3f", d.weight).c_str());
      }
      std::fputs("</table>\n", out);
    }
    std::fputs("</section>\n", out);
  }

  std::fputs("<footer>\n", out);
  // Uses the limit at which writeTimeSeries turns from single epochs to column extremes, so that
  // the text agrees with how the time curves were drawn.
  if (log.size() > kDrawAllLimit) {
    note(out, "Com " + std::to_string(log.size()) +
                  " epocas, as curvas no tempo mostram o menor e o maior valor de cada coluna "
                  "de pixels (nenhum extremo se perde), a dispersao uma epoca em cada " +
                  std::to_string(log.size() / kScatterLimit + 1) +
                  " e o ceu um ponto a cada 2 pixels de trajetoria.");
  } else {
    note(out, "Todas as " + std::to_string(log.size()) + " epocas desenhadas.");
  }
  note(out, "Gerado por " + header_.version + "; pagina sem referencias externas.");
  std::fputs("</footer>\n</body>\n</html>\n", out);
}
