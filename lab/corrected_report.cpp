#include "lab/corrected_report.h"

#include <cmath>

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
    case SatelliteUse::loneSystem:
      return "unico do sistema";
  }
  return "";
}

namespace {

void writeValue(std::FILE* out, const char* format, int width, double value) {
  if (std::isfinite(value)) {
    std::fprintf(out, format, value);
  } else {
    std::fprintf(out, "%*s", width, "-");
  }
}

}  // namespace

void writeSatelliteDetail(std::FILE* out, long epochNumber, const MeasurementEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome) {
  const EpochCalendar& c = epoch.calendar;
  std::fprintf(out, "Detalhe da epoca %ld: %04d-%02d-%02d %02d:%02d:%06.3f, modelo completo\n",
               epochNumber, c.year, c.month, c.day, c.hour, c.minute, c.second);
  std::fputs(
      "Termos em metros, com o sinal que tomam na pseudodistancia modelada (distancia +\n"
      "relogio do receptor + termos); residuo = observada - modelada.\n",
      out);
  int iteration = 0;
  for (const SatelliteDetail& d : detail) {
    if (d.iteration != iteration) {
      iteration = d.iteration;
      std::fprintf(out,
                   "Iteracao %d\n PRN  elev  azim      distancia    rel.sat  relativ     TGD  "
                   "ionosf  tropos rot.Terra    residuo  peso uso\n",
                   iteration);
    }
    std::fprintf(out, " %3d", d.satellite.number);
    writeValue(out, " %5.1f", 6, d.elevation);
    writeValue(out, " %5.1f", 6, d.azimuth);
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
                 outcome.excluded[k].number);
  }
  std::fputs("\n\n", out);
}

void writeExclusions(std::FILE* out, const CorrectedOutcome& outcome) {
  if (outcome.excludedCount == 0) return;
  std::fputs("       excluidos pelo teste de residuos:", out);
  for (int k = 0; k < outcome.excludedCount; ++k) {
    const SatelliteId& s = outcome.excluded[k];
    std::fprintf(out, " %c%02d", systemLetter(s.system), s.number);
  }
  std::fputs("\n", out);
}
