/*
 * Runs the corrected solver over the lab's epochs one at a time and prints its details and an
 * error budget. setUpCorrectedRun comes first: it builds the record indexes and the options inside
 * a CorrectedRun, which then carries the last good position and clock from one epoch to the next.
 * The budget solves an epoch again under a fixed list of variants, compares them with each other
 * and the reference, and collects errors and shifts that become a table at the end. It reads the
 * run's starting point without changing it. Missing numbers travel as NaN and are printed as a
 * dash.
 */
#include "lab/corrected_lab.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "lab/positioning_model.h"

namespace {

// Marks a value that is absent. It fails every ordered comparison, and writeValue prints it as a
// dash.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// There is no default label, so a compiler that checks enum switches can point out a status added
// later; until it has a case, it comes out as invalid.
EpochStatus toEpochStatus(CorrectedStatus status) {
  switch (status) {
    case CorrectedStatus::ok:
      return EpochStatus::ok;
    case CorrectedStatus::underdetermined:
      return EpochStatus::underdetermined;
    case CorrectedStatus::noEphemeris:
      return EpochStatus::noEphemeris;
    case CorrectedStatus::notConverged:
      return EpochStatus::notConverged;
    case CorrectedStatus::invalid:
      break;
  }
  return EpochStatus::invalid;
}

const char* useName(SatelliteUse use) {
  switch (use) {
    case SatelliteUse::used:
      return "usado";
    case SatelliteUse::noCode:
      return "sem codigo";
    case SatelliteUse::noEphemeris:
      return "sem efemeride";
    case SatelliteUse::noP2:
      return "sem P2";
    case SatelliteUse::belowMask:
      return "abaixo da mascara";
    case SatelliteUse::excluded:
      return "excluido (residuo)";
  }
  return "";
}

// Accepts a distance from the Earth's centre of 6000 to 6500 km, a band around its surface. The
// all-zero position of a header without coordinates gives 0 and fails, as does NaN.
bool plausibleApprox(const EcefPosition& p) {
  const double r = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
  return std::isfinite(r) && r > 6.0e6 && r < 6.5e6;
}

// The best start known: the last solved position, else the header's if it is plausible, else the
// Earth's centre.
EcefPosition startOf(const CorrectedRun& run) {
  if (run.hasLast) return run.last;
  return plausibleApprox(run.approx) ? run.approx : EcefPosition{0.0, 0.0, 0.0};
}

// In metres, unlike the outcome's clock; solveCorrectedRunEpoch converts it when it stores it.
double startClockOf(const CorrectedRun& run) { return run.hasLast ? run.lastClock : 0.0; }

GpsTime timeOf(const LabEpoch& epoch) {
  return {static_cast<int>(epoch.gpsWeek), epoch.secondsOfWeek};
}

// The position error of a solution in the reference frame, or false without a position.
bool errorOf(const CorrectedOutcome& o, const Reference& reference, EastNorthUp& enu) {
  // enu is left untouched on this path, so callers have to look at the result before using it.
  if (o.status != CorrectedStatus::ok) return false;
  enu = ecefToEastNorthUp(o.x - reference.x, o.y - reference.y, o.z - reference.z,
                          reference.geodetic);
  return true;
}

// The width must equal what the format prints, its leading space included, or the dash breaks the
// column: " %5.1f" goes with 6.
void writeValue(std::FILE* out, const char* format, int width, double value) {
  if (std::isfinite(value)) {
    std::fprintf(out, format, value);
  } else {
    std::fprintf(out, "%*s", width, "-");
  }
}

}  // namespace

bool parseEffectList(const std::string& text, unsigned& effects, std::string& message) {
  std::size_t at = 0;
  // As in parseSystemList, the test includes the end of the text, so a trailing comma yields one
  // more, empty name.
  while (at <= text.size()) {
    std::size_t end = text.find(',', at);
    if (end == std::string::npos) end = text.size();
    const std::string name = text.substr(at, end - at);
    const unsigned effect = findEffect(name.c_str());
    if (effect == 0) {
      message = "efeito '" + name + "' desconhecido em --sem; efeitos:";
      for (const EffectName& e : kEffectNames) message += std::string(" ") + e.name;
      return false;
    }
    // Clearing a bit twice changes nothing, so a repeated name is accepted. If a later name is
    // refused, the effects named before it are already cleared.
    effects &= ~effect;
    at = end + 1;
  }
  return true;
}

void setUpCorrectedRun(const DataStore& store, const IonosphereCoefficients& coefficients,
                       const CorrectedSettings& settings, CorrectedRun& run) {
  // The count is capped so that the index is never built over more than kMaxEphemerides entries.
  const int count = store.ephemerisCount < kMaxEphemerides ? store.ephemerisCount : kMaxEphemerides;
  buildEphemerisIndex(store.ephemerides, count, run.index);
  // This second index serves the teaching model, which addBudgetEpoch solves beside the corrected
  // variants.
  buildRecordIndex(store, run.records);
  // Starting from the defaults keeps choices of an earlier setup of the same run from surviving.
  run.options = CorrectedOptions{};
  run.options.effects = settings.effects;
  run.options.ionosphere = settings.ionosphere;
  run.options.coefficients = coefficients;
  run.options.elevationMask = settings.elevationMask;
  run.options.raim = settings.raim;
  run.approx = {store.approx.x, store.approx.y, store.approx.z};
  // A position left from an earlier use must not start this run; the first epoch then begins at
  // the header position or the centre.
  run.hasLast = false;
}

// The array must have room for kMaxSatellites entries; the number filled is returned. Entry i
// stays satellite i of the epoch, because a missing code becomes NaN instead of shortening the
// list.
int collectObservations(const LabEpoch& epoch, CodeObservation* observations) {
  const ObservationEpoch& e = epoch.epoch;
  const int count = std::min<int>(e.satelliteCount, kMaxSatellites);
  for (int i = 0; i < count; ++i) {
    observations[i].prn = e.prn[i];
    // The converter writes a missing value as 0.000.
    observations[i].code = e.pseudorange[i] > 0.0 ? e.pseudorange[i] : kNaN;
    observations[i].p2 = epoch.secondCode[i] > 0.0 ? epoch.secondCode[i] : kNaN;
  }
  return count;
}

// The position is copied whatever the status, so readers must check the status before using it.
EpochResult toEpochResult(const CorrectedOutcome& o) {
  EpochResult r;
  r.status = toEpochStatus(o.status);
  r.x = o.x;
  r.y = o.y;
  r.z = o.z;
  r.receiverClockOffset = o.receiverClock;
  r.solutionClock = o.receiverClock;
  r.satellitesObserved = o.satellitesObserved;
  r.satellitesUsed = o.satellitesUsed;
  r.pdop = o.pdop;
  r.residualRms = o.residualRms;
  r.sigma = o.sigma;
  r.iterations = o.iterations;
  return r;
}

// Solves one epoch and moves the run forward. Epochs should come in time order, since each
// solution is the start of the next.
EpochResult solveCorrectedRunEpoch(CorrectedRun& run, const LabEpoch& epoch,
                                   std::vector<SatelliteDetail>* detail) {
  CodeObservation observations[kMaxSatellites];
  EpochObservations input;
  input.time = timeOf(epoch);
  // The input points at the local array, so it is usable only during this call.
  input.satellites = observations;
  input.satelliteCount = collectObservations(epoch, observations);
  const CorrectedOutcome outcome =
      solveCorrectedEpoch(input, run.index, run.options, startOf(run), detail, startClockOf(run));
  // Kept for failed epochs too: it holds the excluded satellites, which EpochResult has no copy of
  // here.
  run.lastOutcome = outcome;
  // A failed epoch leaves the previous start in place, so one bad solution does not spoil the
  // next.
  if (outcome.status == CorrectedStatus::ok) {
    run.last = {outcome.x, outcome.y, outcome.z};
    // Seconds become metres, the unit of startClockOf: 1 ms is about 299792 m.
    run.lastClock = outcome.receiverClock * kGpsSpeedOfLight;
    run.hasLast = true;
  }
  return toEpochResult(outcome);
}

void writeSatelliteDetail(std::FILE* out, long epochNumber, const LabEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome) {
  const ObservationEpoch& e = epoch.epoch;
  std::fprintf(out, "Detalhe da epoca %ld: %04d-%02d-%02d %02d:%02d:%06.3f, modelo completo\n",
               epochNumber, epoch.year, e.month, e.day, e.hour, e.minute, epoch.second);
  std::fputs(
      "Termos em metros, com o sinal que tomam na pseudodistancia modelada (distancia +\n"
      "relogio do receptor + termos); residuo = observada - modelada.\n",
      out);
  int iteration = 0;
  for (const SatelliteDetail& d : detail) {
    // A heading is printed when the number changes, so rows must come grouped by iteration.
    // Counting from 1 gives the first row its heading.
    if (d.iteration != iteration) {
      iteration = d.iteration;
      std::fprintf(out,
                   "Iteracao %d\n PRN  elev  azim      distancia    rel.sat  relativ     TGD  "
                   "ionosf  tropos rot.Terra    residuo  peso uso\n",
                   iteration);
    }
    std::fprintf(out, " %3d", d.prn);
    writeValue(out, " %5.1f", 6, d.elevation);
    writeValue(out, " %5.1f", 6, d.azimuth);
    // Without a range there are no terms to show, so blanks take their place and the last word
    // gives the reason.
    if (!std::isfinite(d.range)) {
      std::fprintf(out, "%*s %s\n", 79, "", useName(d.use));
      continue;
    }
    std::fprintf(out, " %14.3f %10.3f %8.3f %7.3f %7.3f %7.3f %9.3f", d.range, d.satelliteClock,
                 d.relativity, d.groupDelay, d.ionosphere, d.troposphere, d.earthRotation);
    writeValue(out, " %10.3f", 11, d.residual);
    std::fprintf(out, " %5.3f %s\n", d.weight, useName(d.use));
  }
  std::fprintf(out, "Resultado: %d iteracoes, %d satelites", outcome.iterations,
               outcome.satellitesUsed);
  for (int k = 0; k < outcome.excludedCount; ++k) {
    std::fprintf(out, "%s%d", k == 0 ? ", excluidos pelo teste de residuos: " : " ",
                 outcome.excluded[k]);
  }
  std::fputs("\n\n", out);
}

void writeExclusions(std::FILE* out, const CorrectedOutcome& outcome) {
  if (outcome.excludedCount == 0) return;
  std::fputs("       excluidos pelo teste de residuos:", out);
  for (int k = 0; k < outcome.excludedCount; ++k) std::fprintf(out, " G%02d", outcome.excluded[k]);
  std::fputs("\n", out);
}

IonosphereCoefficients ionosphereOf(const NavigationReport& report) {
  IonosphereCoefficients c;
  // The coefficients count as present only if both sets, alpha and beta, were found; the numbers
  // are copied either way.
  c.present = report.hasIonosphere[0] && report.hasIonosphere[1];
  for (int k = 0; k < 4; ++k) {
    c.alpha[k] = report.ionosphere[0][k];
    c.beta[k] = report.ionosphere[1][k];
  }
  return c;
}

// The order of the list matters: a variant must come after the one it is compared with, because
// addBudgetEpoch solves them in turn. With three effects on, index 0 is the teaching model, 1 the
// full one, 2 to 4 the full one less an effect, 5 none, and 6 to 8 one effect alone.
void setUpErrorBudget(const CorrectedSettings& settings, ErrorBudget& budget) {
  budget.variants.clear();
  budget.epochs = 0;
  BudgetVariant teaching;
  teaching.label = "didatico";
  teaching.teaching = true;
  budget.variants.push_back(std::move(teaching));
  BudgetVariant full;
  full.label = "completo";
  full.effects = settings.effects;
  budget.variants.push_back(std::move(full));
  for (const EffectName& e : kEffectNames) {
    // An effect already switched off gets no row, since removing it would repeat the full model.
    if (!(settings.effects & e.effect)) continue;
    BudgetVariant without;
    without.label = std::string("completo sem ") + e.name;
    without.effects = settings.effects & ~e.effect;
    // 1 is the place of the full variant, the second one added.
    without.comparedWith = 1;
    budget.variants.push_back(std::move(without));
  }
  BudgetVariant bare;
  bare.label = "nenhum efeito";
  bare.effects = 0;
  // The size before the push is the index the variant is about to get.
  const int bareIndex = static_cast<int>(budget.variants.size());
  budget.variants.push_back(std::move(bare));
  for (const EffectName& e : kEffectNames) {
    if (!(settings.effects & e.effect)) continue;
    BudgetVariant alone;
    alone.label = std::string("so ") + e.name;
    alone.effects = e.effect;
    alone.comparedWith = bareIndex;
    budget.variants.push_back(std::move(alone));
  }
}

void addBudgetFigures(BudgetVariant& variant, double time, const EastNorthUp* error,
                      const double* shift) {
  if (error == nullptr) return;
  variant.errors->append(
      EpochPoint{time, error->east, error->north, error->up, 0, EpochStatus::ok});
  if (shift != nullptr) {
    // The shift is a single length stored in the east field, which is why budgetRowOf reads it
    // with eastOf.
    variant.shifts->append(EpochPoint{time, *shift, 0.0, 0.0, 0, EpochStatus::ok});
  }
}

void addBudgetEpoch(ErrorBudget& budget, CorrectedRun& run, DataStore& store, const LabEpoch& epoch,
                    const Reference& reference, const EpochResult* teaching) {
  // Counts epochs offered, solved or not; each row shows its own number of solved ones.
  ++budget.epochs;
  CodeObservation observations[kMaxSatellites];
  EpochObservations input;
  input.time = timeOf(epoch);
  input.satellites = observations;
  input.satelliteCount = collectObservations(epoch, observations);
  // One preparation for every variant: the orbits with both sets of constants.
  PreparedEpoch prepared;
  prepareEpoch(input, run.index, kGpsOrbit | kTeachingOrbit, prepared);
  // All corrected variants start from the same point, so differences between them come from the
  // effects. If the run has already solved this epoch, that point is its solution.
  const EcefPosition start = startOf(run);
  const double startClock = startClockOf(run);
  // Seconds counted over whole weeks keep growing where the seconds of the week return to 0: week
  // 1, second 10 is 604810.
  const double time = static_cast<double>(epoch.gpsWeek) * 604800.0 + epoch.secondsOfWeek;
  EpochTerms shared;
  std::vector<CorrectedOutcome> outcomes(budget.variants.size());
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    BudgetVariant& variant = budget.variants[k];
    CorrectedOutcome& o = outcomes[k];
    if (variant.teaching) {
      const EpochResult r =
          teaching != nullptr ? *teaching : solveDidacticEpoch(store, 0, &run.records);
      // The exact reason of a failure is dropped, because the comparisons below only ask whether
      // the status is ok.
      o.status = r.status == EpochStatus::ok ? CorrectedStatus::ok : CorrectedStatus::invalid;
      o.x = r.x;
      o.y = r.y;
      o.z = r.z;
    } else {
      // A copy, so the run's own options keep their effects for the epochs to come.
      CorrectedOptions options = run.options;
      options.effects = variant.effects;
      options.quality = false;
      o = solvePreparedEpoch(prepared, options, start, nullptr, startClock, &shared);
    }
    EastNorthUp enu{};
    // A variant without a solution adds nothing, so the rows of the table may cover different
    // numbers of epochs.
    if (!errorOf(o, reference, enu)) continue;
    double shift = 0.0;
    bool hasShift = false;
    if (variant.comparedWith >= 0) {
      const CorrectedOutcome& base = outcomes[static_cast<std::size_t>(variant.comparedWith)];
      // A shift needs both positions; otherwise the error is still recorded without one.
      if (base.status == CorrectedStatus::ok) {
        const double dx = o.x - base.x;
        const double dy = o.y - base.y;
        const double dz = o.z - base.z;
        shift = std::sqrt(dx * dx + dy * dy + dz * dz);
        hasShift = true;
      }
    }
    addBudgetFigures(variant, time, &enu, hasShift ? &shift : nullptr);
  }
}

// One failed series among the errors or shifts makes the whole budget unusable.
bool budgetGood(const ErrorBudget& budget) {
  for (const BudgetVariant& v : budget.variants) {
    if (!v.errors->good() || !v.shifts->good()) return false;
  }
  return true;
}

BudgetRow budgetRowOf(const BudgetVariant& variant) {
  BudgetRow row;
  const ComponentStatistics spatial = computeComponentStatistics(*variant.errors, spatialOf);
  row.epochs = spatial.count;
  // A variant with no solved epoch keeps these NaNs and shows dashes, not zeros that would look
  // like perfect results.
  row.median = row.p95 = row.max = row.meanEast = row.meanNorth = row.meanUp = row.shift = kNaN;
  if (spatial.count > 0) {
    row.median = spatial.median;
    row.p95 = spatial.p95;
    row.max = spatial.max;
    double sum[3] = {0.0, 0.0, 0.0};
    // The signed means need a pass of their own, as the 3-D error has no sign: east errors of +2
    // and -2 average 0 while the distance stays 2.
    variant.errors->forEach([&sum](const EpochPoint& p) {
      sum[0] += p.east;
      sum[1] += p.north;
      sum[2] += p.up;
    });
    const double n = static_cast<double>(spatial.count);
    row.meanEast = sum[0] / n;
    row.meanNorth = sum[1] / n;
    row.meanUp = sum[2] / n;
  }
  if (variant.shifts->size() > 0) {
    row.shift = computeComponentStatistics(*variant.shifts, eastOf).median;
  }
  return row;
}

void writeErrorBudget(std::FILE* out, const ErrorBudget& budget) {
  std::fprintf(out, "\nOrcamento de erros: %ld epocas, erro 3-D e media de E, N, U em metros\n",
               budget.epochs);
  std::fputs(
      "contra a referencia; desloc. = mediana da distancia a posicao do 'completo' (linhas\n"
      "'sem') ou do 'nenhum efeito' (linhas 'so'); parte = desloc. sobre a soma do grupo.\n",
      out);
  std::fputs(
      "variante                  epocas mediana    p95     max  E media N media U media "
      "desloc. parte\n",
      out);
  // All rows are worked out before any is printed, because a share needs the total of its whole
  // group.
  std::vector<BudgetRow> rows;
  rows.reserve(budget.variants.size());
  for (const BudgetVariant& v : budget.variants) rows.push_back(budgetRowOf(v));
  // Each group's shifts add up to the share's denominator.
  double groupSum[2] = {0.0, 0.0};
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    const BudgetVariant& v = budget.variants[k];
    // A NaN here would turn the group's total, and with it each share, into NaN.
    if (v.comparedWith >= 0 && std::isfinite(rows[k].shift)) {
      groupSum[v.comparedWith == 1 ? 0 : 1] += rows[k].shift;
    }
  }
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    const BudgetVariant& v = budget.variants[k];
    const BudgetRow& row = rows[k];
    std::fprintf(out, "%-25s %6ld", v.label.c_str(), row.epochs);
    writeValue(out, " %7.2f", 8, row.median);
    writeValue(out, " %7.2f", 8, row.p95);
    writeValue(out, " %7.2f", 8, row.max);
    writeValue(out, " %7.2f", 8, row.meanEast);
    writeValue(out, " %7.2f", 8, row.meanNorth);
    writeValue(out, " %7.2f", 8, row.meanUp);
    // The teaching, full and no-effect rows have nothing to be compared with and end after the
    // means.
    if (v.comparedWith >= 0) {
      const double sum = groupSum[v.comparedWith == 1 ? 0 : 1];
      writeValue(out, " %7.2f", 8, row.shift);
      // Shifts of 3, 1 and 0 m add up to 4 and give 75%, 25% and 0%. A total of 0 gives a dash
      // instead of a division by zero. The width of 6 counts the space, four digits and the
      // percent sign.
      writeValue(out, " %4.0f%%", 6, sum > 0.0 ? 100.0 * row.shift / sum : kNaN);
    }
    std::fputs("\n", out);
  }
}
