/*
 * Solves one epoch after another under several variants of the model and measures how far each
 * effect moves the position. setUpErrorBudget lays out the variants, addBudgetEpoch solves them
 * from one prepared epoch and logs errors and shifts, and writeErrorBudget turns the logs into a
 * table through budgetRowOf. A variant names the one it is compared with by index, so the compared
 * variant has to stand earlier in the list. The set-up comes before the first epoch, since it
 * clears the variants together with their logs.
 */
#include "lab/error_budget.h"

#include <cmath>
#include <limits>
#include <utility>

#include "plot/plot.h"

namespace {

// Stands for a figure that does not exist; writeValue prints it as a dash.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The position error of a solution in the reference frame, or false without a position.
bool errorOf(const CorrectedOutcome& o, const Reference& reference, EastNorthUp& enu) {
  // enu is left untouched here, so the caller has to test the result before reading it.
  if (o.status != CorrectedStatus::ok) return false;
  enu = ecefToEastNorthUp(o.x - reference.x, o.y - reference.y, o.z - reference.z,
                          reference.geodetic);
  return true;
}

// width is the full width of format, its leading space included, so that a dash takes the same
// columns as a number: " %7.2f" fills 8 and " %4.0f%%" fills 6.
void writeValue(std::FILE* out, const char* format, int width, double value) {
  if (std::isfinite(value)) {
    std::fprintf(out, format, value);
  } else {
    std::fprintf(out, "%*s", width, "-");
  }
}

}  // namespace

// The order is fixed because comparedWith holds indices. With two effects set and one system the
// list is teaching 0, full 1, two 'sem' rows 2 and 3, bare 4, and two 'so' rows 5 and 6.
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
  // Lands at index 1, which the comparedWith = 1 below and the grouping in writeErrorBudget rely
  // on.
  budget.variants.push_back(std::move(full));
  for (const EffectName& e : kEffectNames) {
    // Without an effect that is already off, the variant would equal the full model and its shift
    // would say nothing.
    if (!(settings.effects & e.effect)) continue;
    BudgetVariant without;
    without.label = std::string("completo sem ") + e.name;
    without.effects = settings.effects & ~e.effect;
    without.comparedWith = 1;
    budget.variants.push_back(std::move(without));
  }
  BudgetVariant bare;
  bare.label = "nenhum efeito";
  bare.effects = 0;
  // Taken before the push, so it is the index the bare variant is about to get.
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
  int systems = 0;
  // Counts the set bits of the mask: 0b101 gives 2.
  for (int s = 0; s < kSystemCount; ++s) systems += (settings.systems >> s) & 1u;
  budget.systems = systems > 1 ? settings.systems : 0u;
  // With a single system, a row for that system alone would repeat the full model.
  if (systems < 2) return;
  // GPS first, then each system alone, in GnssSystem order; 'completo' is them all together.
  for (int s = 0; s < kSystemCount; ++s) {
    if ((settings.systems & (1u << s)) == 0) continue;
    BudgetVariant alone;
    alone.label = std::string("completo so ") + systemName(static_cast<GnssSystem>(s));
    alone.effects = settings.effects;
    alone.systems = 1u << s;
    alone.comparedWith = 1;
    budget.variants.push_back(std::move(alone));
  }
}

// Without an error nothing is recorded, not even a given shift, so the errors log can be longer
// than the shifts log but not shorter.
void addBudgetFigures(BudgetVariant& variant, double time, const EastNorthUp* error,
                      const double* shift) {
  if (error == nullptr) return;
  variant.errors->append(
      EpochPoint{time, error->east, error->north, error->up, 0, EpochStatus::ok});
  if (shift != nullptr) {
    // budgetRowOf reads the shift back with eastOf; the other components are filler.
    variant.shifts->append(EpochPoint{time, *shift, 0.0, 0.0, 0, EpochStatus::ok});
  }
}

// The outcomes are kept in a vector parallel to budget.variants, so that a variant can be measured
// against one solved earlier in the same loop.
void addBudgetEpoch(ErrorBudget& budget, const CorrectedRun& run, TeachingRun& teachingRun,
                    const MeasurementEpoch& epoch, const Reference& reference,
                    const EpochResult* teaching) {
  // Counts the epoch even if no variant solves it; a row's own count covers the epochs with a
  // position.
  ++budget.epochs;
  // One preparation for every variant: the orbits with both sets of constants.
  PreparedEpoch prepared;
  // The corrected variants take the epoch as the run does, without what no receiver measures.
  MeasurementEpoch screened;
  ScreenCounts ignored;
  prepareEpoch(screenEpoch(epoch, screened, ignored), run.index, kGpsOrbit | kTeachingOrbit,
               prepared, run.options.systems);
  const EcefPosition start = startOf(run);
  const double startClock = startClockOf(run);
  const double time = computeGpsSeconds(epoch.time);
  // Handed to each corrected solve of this epoch and made anew for the next one, so that no terms
  // carry over between epochs.
  EpochTerms shared;
  std::vector<CorrectedOutcome> outcomes(budget.variants.size());
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    BudgetVariant& variant = budget.variants[k];
    CorrectedOutcome& o = outcomes[k];
    if (variant.teaching) {
      // The teaching model gets the epoch as it came, not the screened copy, and teachingRun is
      // used just when the caller brings no result.
      const EpochResult r =
          teaching != nullptr ? *teaching : solveTeachingEpoch(teachingRun, epoch);
      // The finer reasons for a failure are dropped, since the code below tests for ok alone.
      o.status = r.status == EpochStatus::ok ? CorrectedStatus::ok : CorrectedStatus::invalid;
      o.x = r.x;
      o.y = r.y;
      o.z = r.z;
    } else {
      CorrectedOptions options = run.options;
      options.effects = variant.effects;
      if (variant.systems != 0) options.systems = variant.systems;
      options.quality = false;
      // The budget measures what each effect moves, so no variant's epochs are tested away.
      options.solutionTest = false;
      o = solvePreparedEpoch(prepared, options, start, nullptr, startClock, &shared);
    }
    EastNorthUp enu{};
    // The failed outcome stays in outcomes, where later variants compared with it find that it is
    // not ok.
    if (!errorOf(o, reference, enu)) continue;
    double shift = 0.0;
    bool hasShift = false;
    if (variant.comparedWith >= 0) {
      const CorrectedOutcome& base = outcomes[static_cast<std::size_t>(variant.comparedWith)];
      // When the compared variant has no position, the error is still recorded but the shift is
      // not.
      if (base.status == CorrectedStatus::ok) {
        const double dx = o.x - base.x;
        const double dy = o.y - base.y;
        const double dz = o.z - base.z;
        // The straight-line distance in ECEF, which needs no local frame: differences of 1, 2 and
        // 2 m give 3 m.
        shift = std::sqrt(dx * dx + dy * dy + dz * dz);
        hasShift = true;
      }
    }
    addBudgetFigures(variant, time, &enu, hasShift ? &shift : nullptr);
  }
}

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
  // Everything starts as NaN, so a variant without epochs shows dashes and not zeros that would
  // read as a perfect result.
  row.median = row.p95 = row.max = row.meanEast = row.meanNorth = row.meanUp = row.shift = kNaN;
  if (spatial.count > 0) {
    row.median = spatial.median;
    row.p95 = spatial.p95;
    row.max = spatial.max;
    double sum[3] = {0.0, 0.0, 0.0};
    // The means keep their sign, so errors of +1 and -1 m east cancel to 0 while the 3-D figures
    // above still show them. No status test is needed, as addBudgetFigures appends with status ok.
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

// The rows are worked out before anything is printed from them, because a row's share needs the
// sum of its whole group.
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
  std::vector<BudgetRow> rows;
  rows.reserve(budget.variants.size());
  for (const BudgetVariant& v : budget.variants) rows.push_back(budgetRowOf(v));
  // Each group's shifts add up to the share's denominator.
  double groupSum[2] = {0.0, 0.0};
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    const BudgetVariant& v = budget.variants[k];
    // Constellation rows also compare with index 1, so the systems test keeps them out of the
    // effects' sum. Shifts of 2, 1 and 1 m in a group then print as 50%, 25% and 25%.
    if (v.systems == 0 && v.comparedWith >= 0 && std::isfinite(rows[k].shift)) {
      groupSum[v.comparedWith == 1 ? 0 : 1] += rows[k].shift;
    }
  }
  std::string unsolved;
  for (std::size_t k = 0; k < budget.variants.size(); ++k) {
    const BudgetVariant& v = budget.variants[k];
    const BudgetRow& row = rows[k];
    // substr(12) drops the prefix "completo so ", 12 characters long, and leaves the system's
    // name; a change to that label in setUpErrorBudget has to change the number too.
    if (v.systems != 0 && row.epochs == 0) {
      // A system without a solution of its own has no row.
      unsolved += (unsolved.empty() ? "" : ", ") + v.label.substr(12);
      continue;
    }
    std::fprintf(out, "%-25s %6ld", v.label.c_str(), row.epochs);
    writeValue(out, " %7.2f", 8, row.median);
    writeValue(out, " %7.2f", 8, row.p95);
    writeValue(out, " %7.2f", 8, row.max);
    writeValue(out, " %7.2f", 8, row.meanEast);
    writeValue(out, " %7.2f", 8, row.meanNorth);
    writeValue(out, " %7.2f", 8, row.meanUp);
    if (v.systems != 0) {
      writeValue(out, " %7.2f", 8, row.shift);
    } else if (v.comparedWith >= 0) {
      const double sum = groupSum[v.comparedWith == 1 ? 0 : 1];
      writeValue(out, " %7.2f", 8, row.shift);
      // A group whose shifts add up to zero gets a dash in place of a division by zero.
      writeValue(out, " %4.0f%%", 6, sum > 0.0 ? 100.0 * row.shift / sum : kNaN);
    }
    std::fputs("\n", out);
  }
  if (budget.systems == 0) return;
  std::string systems;
  for (int s = 0; s < kSystemCount; ++s) {
    if ((budget.systems & (1u << s)) == 0) continue;
    systems +=
        (systems.empty() ? "" : "+") + std::string(1, systemLetter(static_cast<GnssSystem>(s)));
  }
  std::fprintf(out,
               "'completo' e os sistemas %s juntos; 'completo so' um sistema sozinho, seu "
               "desloc. a partir do 'completo'.\n",
               systems.c_str());
  const std::string without = systemNames(budget.withoutRecords);
  if (!without.empty())
    std::fprintf(out, "Sem registros de navegacao, fora das linhas: %s\n", without.c_str());
  if (!unsolved.empty()) {
    std::fprintf(out, "Sem nenhuma epoca resolvida sozinho, fora das linhas: %s\n",
                 unsolved.c_str());
  }
}
