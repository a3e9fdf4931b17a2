#include "lab/lab_summary.h"

#include <algorithm>
#include <cmath>

ComponentStatistics computeComponentStatistics(std::vector<double> values) {
  ComponentStatistics s;
  s.count = static_cast<long>(values.size());
  if (values.empty()) return s;
  double sum = 0.0;
  double squares = 0.0;
  for (double v : values) {
    sum += v;
    squares += v * v;
  }
  const std::size_t n = values.size();
  s.mean = sum / static_cast<double>(n);
  s.rms = std::sqrt(squares / static_cast<double>(n));
  std::sort(values.begin(), values.end());
  s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
  for (double& v : values) v = std::fabs(v);
  std::sort(values.begin(), values.end());
  const std::size_t rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
  s.p95 = values[(rank == 0 ? 1 : rank) - 1];
  s.max = values.back();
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

LabSummary summarise(const std::vector<EpochPoint>& points, const PositionSums& sums) {
  LabSummary summary;
  summary.epochs = static_cast<long>(points.size());
  std::vector<double> e, n, u, h, d;
  for (const EpochPoint& p : points) {
    ++summary.byStatus[static_cast<int>(p.status)];
    if (p.status != EpochStatus::ok) continue;
    e.push_back(p.east);
    n.push_back(p.north);
    u.push_back(p.up);
    const double horizontal = std::sqrt(p.east * p.east + p.north * p.north);
    h.push_back(horizontal);
    d.push_back(std::sqrt(horizontal * horizontal + p.up * p.up));
  }
  summary.east = computeComponentStatistics(std::move(e));
  summary.north = computeComponentStatistics(std::move(n));
  summary.up = computeComponentStatistics(std::move(u));
  summary.horizontal = computeComponentStatistics(std::move(h));
  summary.spatial = computeComponentStatistics(std::move(d));
  if (sums.count > 0) {
    const double count = static_cast<double>(sums.count);
    summary.meanX = sums.base[0] + sums.sum[0] / count;
    summary.meanY = sums.base[1] + sums.sum[1] / count;
    summary.meanZ = sums.base[2] + sums.sum[2] / count;
    summary.meanGeodetic = ecefToGeodetic(summary.meanX, summary.meanY, summary.meanZ);
  }
  return summary;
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
    case EpochStatus::invalid:
      break;
  }
  return "invalida";
}
