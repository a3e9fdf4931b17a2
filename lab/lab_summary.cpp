#include "lab/lab_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

double eastOf(const EpochPoint& point) { return point.east; }
double northOf(const EpochPoint& point) { return point.north; }
double upOf(const EpochPoint& point) { return point.up; }
double horizontalOf(const EpochPoint& point) {
  return std::sqrt(point.east * point.east + point.north * point.north);
}
double spatialOf(const EpochPoint& point) {
  return std::sqrt(point.east * point.east + point.north * point.north + point.up * point.up);
}

namespace {

constexpr int kBins = 4096;
constexpr long kGatherLimit = 65536;  // values kept in memory at once to finish a selection

// The bounds of a histogram over [low, high): bin b holds [low + b w, low + (b + 1) w), the
// last bin up to high, and high itself when includeHigh. Bins are found by comparing with
// those same bounds, so that a narrowed range holds exactly the values of its bin.
struct Range {
  double low, high;
  bool includeHigh;
  double width() const { return (high - low) / kBins; }
  double bound(int b) const { return b == kBins ? high : low + b * width(); }
  bool holds(double v) const { return v >= low && (v < high || (includeHigh && v == high)); }
  int binOf(double v) const {
    int b = std::clamp(static_cast<int>((v - low) / width()), 0, kBins - 1);
    while (b > 0 && v < bound(b)) --b;
    while (b < kBins - 1 && v >= bound(b + 1)) ++b;
    return b;
  }
};

// The k-th smallest (0-based) of f(value) over the ok points, f the value or its absolute
// value, all of which lie in [low, high]. Each pass counts the values of the range in kBins
// bins and narrows to the bin holding rank k, until few enough are left to sort.
double selectRank(const EpochLog& log, PointValue value, bool absolute, long k, double low,
                  double high) {
  const auto of = [value, absolute](const EpochPoint& p) {
    const double v = value(p);
    return absolute ? std::fabs(v) : v;
  };
  Range range{low, high, true};
  long below = 0;  // ok values under the range
  std::vector<long> counts(kBins);
  for (int pass = 0; pass < 64 && range.high > range.low; ++pass) {
    std::fill(counts.begin(), counts.end(), 0);
    log.forEach([&](const EpochPoint& p) {
      if (p.status != EpochStatus::ok) return;
      const double v = of(p);
      if (range.holds(v)) ++counts[range.binOf(v)];
    });
    long seen = below;
    int bin = 0;
    while (bin < kBins - 1 && seen + counts[bin] <= k) seen += counts[bin++];
    const Range next{range.bound(bin), range.bound(bin + 1), range.includeHigh && bin == kBins - 1};
    if (counts[bin] <= kGatherLimit || !(next.high - next.low < range.high - range.low)) {
      std::vector<double> values;
      log.forEach([&](const EpochPoint& p) {
        if (p.status != EpochStatus::ok) return;
        const double v = of(p);
        if (next.holds(v)) values.push_back(v);
      });
      const long index = k - seen;
      if (index < 0 || index >= static_cast<long>(values.size())) return next.low;
      std::nth_element(values.begin(), values.begin() + index, values.end());
      return values[index];
    }
    below = seen;
    range = next;
  }
  return range.low;
}

}  // namespace

ComponentStatistics computeComponentStatistics(const EpochLog& log, PointValue value) {
  ComponentStatistics s;
  double sum = 0.0, squares = 0.0;
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  log.forEach([&](const EpochPoint& p) {
    if (p.status != EpochStatus::ok) return;
    const double v = value(p);
    ++s.count;
    sum += v;
    squares += v * v;
    low = std::min(low, v);
    high = std::max(high, v);
    s.max = std::max(s.max, std::fabs(v));
  });
  if (s.count == 0) return s;
  const double n = static_cast<double>(s.count);
  s.mean = sum / n;
  s.rms = std::sqrt(squares / n);
  const long middle = s.count / 2;
  const long rank = static_cast<long>(std::ceil(0.95 * n));
  if (s.count <= kGatherLimit && std::isfinite(sum)) {
    // Few enough to hold at once: the same ranks without a histogram's passes, which
    // cost more than the selection on an hour's epochs.
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(s.count));
    log.forEach([&](const EpochPoint& p) {
      if (p.status == EpochStatus::ok) values.push_back(value(p));
    });
    const auto select = [&values](long k) {
      std::nth_element(values.begin(), values.begin() + k, values.end());
      return values[static_cast<std::size_t>(k)];
    };
    s.median = select(middle);
    if (s.count % 2 == 0) s.median = (select(middle - 1) + s.median) / 2.0;
    for (double& v : values) v = std::fabs(v);
    s.p95 = select(std::max(rank, 1L) - 1);
    return s;
  }
  s.median = selectRank(log, value, false, middle, low, high);
  if (s.count % 2 == 0) {
    s.median = (selectRank(log, value, false, middle - 1, low, high) + s.median) / 2.0;
  }
  s.p95 = selectRank(log, value, true, std::max(rank, 1L) - 1, 0.0, s.max);
  return s;
}

void addPosition(PositionSums& sums, double x, double y, double z) {
  if (!sums.hasBase) {
    sums.base[0] = x;
    sums.base[1] = y;
    sums.base[2] = z;
    sums.hasBase = true;
  }
  sums.sum[0] += x - sums.base[0];
  sums.sum[1] += y - sums.base[1];
  sums.sum[2] += z - sums.base[2];
  ++sums.count;
}

LabSummary summarise(const EpochLog& log, const PositionSums& sums) {
  LabSummary summary;
  summary.epochs = log.size();
  log.forEach([&](const EpochPoint& p) { ++summary.byStatus[static_cast<int>(p.status)]; });
  summary.east = computeComponentStatistics(log, eastOf);
  summary.north = computeComponentStatistics(log, northOf);
  summary.up = computeComponentStatistics(log, upOf);
  summary.horizontal = computeComponentStatistics(log, horizontalOf);
  summary.spatial = computeComponentStatistics(log, spatialOf);
  if (sums.count > 0) {
    const double count = static_cast<double>(sums.count);
    summary.meanX = sums.base[0] + sums.sum[0] / count;
    summary.meanY = sums.base[1] + sums.sum[1] / count;
    summary.meanZ = sums.base[2] + sums.sum[2] / count;
    summary.meanGeodetic = ecefToGeodetic(summary.meanX, summary.meanY, summary.meanZ);
  }
  return summary;
}

void addSystemTotals(SystemTotals& totals, const EpochResult& result) {
  ++totals.epochs;
  const bool ok = result.status == EpochStatus::ok;
  for (int s = 0; s < kSystemCount; ++s) {
    const int used = result.usedBySystem[s];
    if (used <= 0) continue;
    totals.used[s] += used;
    totals.systemsUsed |= 1u << s;
    if (!ok) continue;
    totals.okUsed[s] += used;
    // The epoch's RMS over its used satellites back into their sum of squares.
    const double rms = result.rmsBySystem[s];
    if (std::isfinite(rms)) totals.okSquares[s] += rms * rms * used;
  }
  if (ok) {
    ++totals.solved;
    totals.unknowns += result.unknowns;
    totals.redundancy += result.satellitesUsed - result.unknowns;
  }
  if (result.status == EpochStatus::underdetermined && result.rejection == Rejection::clocks) {
    ++totals.clockEpochs;
  }
}

double meanSatellitesUsed(const SystemTotals& totals, GnssSystem system) {
  if (totals.epochs == 0) return 0.0;
  return static_cast<double>(totals.used[static_cast<int>(system)]) /
         static_cast<double>(totals.epochs);
}

double systemResidualRms(const SystemTotals& totals, GnssSystem system) {
  const int s = static_cast<int>(system);
  if (totals.okUsed[s] == 0) return NAN;
  return std::sqrt(totals.okSquares[s] / static_cast<double>(totals.okUsed[s]));
}

double meanUnknowns(const SystemTotals& totals) {
  if (totals.solved == 0) return NAN;
  return static_cast<double>(totals.unknowns) / static_cast<double>(totals.solved);
}

double meanRedundancy(const SystemTotals& totals) {
  if (totals.solved == 0) return NAN;
  return static_cast<double>(totals.redundancy) / static_cast<double>(totals.solved);
}

const char* statusName(EpochStatus status) {
  switch (status) {
    case EpochStatus::ok:
      return "ok";
    case EpochStatus::underdetermined:
      return "indeterminada";
    case EpochStatus::noEphemeris:
      return "sem efemeride";
    case EpochStatus::notConverged:
      return "sem convergencia";
    case EpochStatus::rejected:
      return "rejeitada";
    case EpochStatus::invalid:
      break;
  }
  return "invalida";
}
