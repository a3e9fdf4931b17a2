#include "positioning/epoch_adjustment.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "console/console.h"
#include "format/number_format.h"
#include "positioning/matrix.h"
#include "positioning/results_writer.h"
#include "positioning/satellite_orbit.h"

namespace {

// The eleven matrices of one iteration. Each operation writes the block it yields before
// anything reads it; only the blocks filled row by row are cleared (see clearRows).
struct Adjustment {
  Matrix20 l;
  Matrix20 a;
  Matrix20 p;
  Matrix20 at;
  Matrix20 atp;
  Matrix20 n;
  Matrix20 nInv;
  Matrix20 u;
  Matrix20 x;
  Matrix20 x0;
  Matrix20 xa;
};

// The observation rows and the approximate values start from zero: formRows fills as many
// rows as there are usable satellites, and sets the approximate values only when there is
// one. Everything the solve reads beyond them it has written first.
void clearRows(Adjustment& m, int slots) {
  zeroMatrix(m.l, slots, 1);
  zeroMatrix(m.a, slots, kUnknowns);
  zeroMatrix(m.x0, kUnknowns, 1);
}

// Unordered (NaN) comparisons count as equal, so a NaN ends the epoch too.
bool sameValue(double a, double b) { return !(a < b || a > b); }

// Forms the rows of the usable satellites of epoch j; returns their number.
int formRows(DataStore& store, int j, const EpochRecords& records, double receiverClockEstimate,
             bool firstIteration, Adjustment& m, std::FILE* out) {
  const ObservationEpoch& epoch = store.epochs[j];
  const ApproxPosition& approx = store.approx;
  const int slots = slotsInUse(epoch);
  int rows = 0;
  for (int i = 0; i < slots; ++i) {
    if (!computeSatellite(store, j, i, records, receiverClockEstimate, out)) {
      if (firstIteration && out != nullptr) {
        console::reportProblem(
            "\nEpoca %d: satelite %d sem efemeride utilizavel a menos de 2 horas; fica fora "
            "do ajustamento.\n",
            j + 1, epoch.prn[i]);
      }
      continue;
    }
    const SatelliteWork& w = store.satelliteWork[j][i];
    const double dx = w.satX - approx.x;
    const double dy = w.satY - approx.y;
    const double dz = w.satZ - approx.z;
    const double rho = computeGeometricRange(dx, dy, dz);
    m.l.values[rows][0] = (epoch.pseudorange[i] - rho) + kSpeedOfLight * w.satClockOffset;
    m.a.values[rows][0] = -dx / rho;
    m.a.values[rows][1] = -dy / rho;
    m.a.values[rows][2] = -dz / rho;
    m.a.values[rows][3] = -kSpeedOfLight;
    m.x0.values[0][0] = approx.x;
    m.x0.values[1][0] = approx.y;
    m.x0.values[2][0] = approx.z;
    m.x0.values[3][0] = w.satClockOffset;
    ++rows;
  }
  return rows;
}

// X = (At P A)^-1 At P L with P the identity over the n rows.
void solve(Adjustment& m, int n) {
  identityMatrix(m.p, n, n);
  transposeMatrix(m.a, n, kUnknowns, m.at);
  multiplyMatrices(m.at, m.p, kUnknowns, n, n, m.atp);
  multiplyMatrices(m.atp, m.a, kUnknowns, n, kUnknowns, m.n);
  invertMatrix(m.n, kUnknowns, kUnknowns, m.nInv);
  multiplyMatrices(m.atp, m.l, kUnknowns, n, 1, m.u);
  multiplyMatrices(m.nInv, m.u, kUnknowns, kUnknowns, 1, m.x);
}

// The epoch numbers, runs of three or more written as first-last: "1-3, 5, 7-30". Kept
// in a fixed buffer, as the processing allocates nothing.
struct EpochList {
  char text[kMaxEpochs * 4 + 1];
};

EpochList listEpochs(const bool* undetermined, int count) {
  EpochList list{};
  int used = 0;
  const auto append = [&list, &used](const char* format, int value) {
    const int room = static_cast<int>(sizeof list.text) - used;
    const int written = std::snprintf(list.text + used, static_cast<size_t>(room), format, value);
    if (written > 0) used += written < room ? written : room - 1;
  };
  for (int j = 0; j < count; ++j) {
    if (!undetermined[j]) continue;
    int last = j;
    while (last + 1 < count && undetermined[last + 1]) ++last;
    append(used == 0 ? "%d" : ", %d", j + 1);
    if (last >= j + 2) {
      append("-%d", last + 1);
    } else if (last == j + 1) {
      append(", %d", last + 1);
    }
    j = last;
  }
  return list;
}

// One message for the whole run, so that undetermined epochs are not lost among the
// thousands of lines of the transcript.
void reportUndetermined(const bool* undetermined, int leftOut, int epochCount) {
  int count = 0;
  for (int j = 0; j < epochCount; ++j) count += undetermined[j] ? 1 : 0;
  if (count == 0) return;
  console::reportProblem(
      "\n%d de %d %s sem solucao, com menos de 4 satelites utilizaveis: %s %s."
      "\n%d satelite(s) dessas epocas ficaram fora por falta de efemeride utilizavel a menos "
      "de 2 horas.\nNo arquivo de resultados essas epocas ficam como nan.\n",
      count, epochCount, epochCount == 1 ? "epoca" : "epocas", count == 1 ? "epoca" : "epocas",
      listEpochs(undetermined, epochCount).text, leftOut);
}

void askToSave(const DataStore& store, std::FILE* out) {
  std::fputs("\n\nDeseja salvar?", out);
  std::fputs("\n\n(0) Nao\t(1) Sim:  ", out);
  if (console::readIntInRange(0, 1) == 1) saveResults(store, out);
}

}  // namespace

int adjustEpoch(DataStore& store, int j, std::FILE* out, EpochOutcome* outcome) {
  // The records do not depend on the clock estimate: chosen once for all iterations.
  return adjustEpoch(store, j, chooseEpochRecords(store, j), out, outcome);
}

int adjustEpoch(DataStore& store, int j, const EpochRecords& records, std::FILE* out,
                EpochOutcome* outcome) {
  if (out != nullptr) TextWriter(out).text("\n\n*** Epoca ").integer(j + 1).text("   ");
  Adjustment m;
  double receiverClockEstimate = 0.0;
  int iterations = 0;
  int rows = 0;
  bool converged = false;
  while (!converged && iterations < kMaxIterations) {
    if (out != nullptr) {
      TextWriter(out)
          .text("\n\n*** Iteracao [")
          .integer(iterations)
          .text("]- Erro do Receptor = ")
          .exponent(receiverClockEstimate, 2, 1)
          .text(" \n\n");
    }
    clearRows(m, slotsInUse(store.epochs[j]));
    const bool firstIteration = iterations == 0;
    const int n = formRows(store, j, records, receiverClockEstimate, firstIteration, m, out);
    rows = n;
    if (firstIteration && n < kUnknowns && out != nullptr) {
      console::reportProblem(
          "\nEpoca %d: apenas %d satelite(s) no ajustamento; a solucao fica "
          "indeterminada.\n",
          j + 1, n);
    }
    solve(m, n);
    converged = sameValue(receiverClockEstimate, m.x.values[3][0]);
    receiverClockEstimate = m.x.values[3][0];
    addMatrices(m.x0, m.x, kUnknowns, 1, m.xa);
    EpochSolution& solution = store.solutions[j];
    solution.x = m.xa.values[0][0];
    solution.y = m.xa.values[1][0];
    solution.z = m.xa.values[2][0];
    solution.receiverClock = m.xa.values[3][0];
    if (out != nullptr) {
      std::fputs("\nMatriz XA:\n", out);
      printMatrix(m.xa, kUnknowns, 1, out);
    }
    ++iterations;
  }
  if (rows < kUnknowns) {
    // fabs: the sign bit of a NaN is unspecified, and printf would show it as "-nan".
    const double none = std::fabs(std::numeric_limits<double>::quiet_NaN());
    store.solutions[j] = EpochSolution{none, none, none, none};
  }
  if (outcome != nullptr) {
    *outcome = EpochOutcome{rows, slotsInUse(store.epochs[j]) - rows, converged};
  }
  return iterations;
}

void processEpochs(DataStore& store) { processEpochs(store, stdout); }

void processEpochs(DataStore& store, std::FILE* out) {
  const int epochCount = epochsInUse(store);
  const ApproxPosition& approx = store.approx;
  if (epochCount > 0 && approx.x == 0.0 && approx.y == 0.0 && approx.z == 0.0) {
    console::reportProblem(
        "\nPosicao aproximada (0, 0, 0): o ajustamento linearizado no centro da Terra nao "
        "tem significado.\n");
  }
  bool undetermined[kMaxEpochs] = {};
  int leftOut = 0;
  for (int j = 0; j < epochCount; ++j) {
    EpochOutcome outcome{};
    adjustEpoch(store, j, out, &outcome);
    if (outcome.usedSatellites < kUnknowns) {
      undetermined[j] = true;
      leftOut += outcome.leftOut;
    }
  }
  reportUndetermined(undetermined, leftOut, epochCount);
  askToSave(store, out);
}
