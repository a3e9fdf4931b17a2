/*
 * Prints, in Portuguese, what the corrected model did with one epoch: a row per satellite and
 * iteration, a result line, and the satellites the residual test left out. writeSatelliteDetail
 * writes the heading and then takes one of two layouts: given a channel table it hands over to
 * writeSystemsDetail, given null it prints the GPS rows itself. The caller builds that table
 * beforehand with glonassChannelsOf, and it is only read here. Headings, number formats and
 * placeholder widths are separate literals, so a column that changes has to change in each of
 * them.
 */
#include "lab/corrected_report.h"

#include <cmath>

#include "positioning/corrections.h"

// The switch has no default, so a compiler that checks enum switches can point out a new
// SatelliteUse without a name; a value outside the enumerators gives an empty string.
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

// Prints a number, or a right-aligned dash when it is NaN or infinite. width must equal what
// format prints, leading space included: " %5.1f" goes with 6, " %10.3f" with 11, otherwise the
// columns after a dash shift.
void writeValue(std::FILE* out, const char* format, int width, double value) {
  if (std::isfinite(value)) {
    std::fprintf(out, format, value);
  } else {
    std::fprintf(out, "%*s", width, "-");
  }
}

}  // namespace

// Records are taken in store order, so when a slot has several, the last one decides its channel.
GlonassChannels glonassChannelsOf(const NavigationStore& store) {
  GlonassChannels channels;
  for (int& c : channels.channel) c = kNoChannel;
  for (const StateVectorRecord& r : store.stateVectors) {
    const int number = r.satellite.number;
    // The range test also guards the array write below. Slot 0 exists only so that numbers index
    // directly, and it stays at kNoChannel.
    if (r.satellite.system != GnssSystem::glonass || number < 1 || number > kMaxSatelliteNumber) {
      continue;
    }
    channels.channel[number] = r.frequencyChannel;
  }
  return channels;
}

const char* groupDelayName(GnssSystem system, char band) {
  switch (system) {
    case GnssSystem::gps:
    case GnssSystem::qzss:
    case GnssSystem::irnss:
      return "TGD";
    case GnssSystem::galileo:
      return "BGD";
    case GnssSystem::beidou:
      // The delay depends on the band only for BeiDou: '2' gives TGD1, '7' gives TGD2, and another
      // digit a dash.
      return band == '2' ? "TGD1" : band == '7' ? "TGD2" : "-";
    case GnssSystem::glonass:
    case GnssSystem::sbas:
      break;
  }
  return "-";
}

// Linear search; the first entry with the same system and number decides.
char codeBandOf(const MeasurementEpoch& epoch, const SatelliteId& satellite) {
  for (const SatelliteMeasurement& m : epoch.satellites) {
    if (m.satellite.system == satellite.system && m.satellite.number == satellite.number) {
      return m.codeBand;
    }
  }
  return '1';
}

namespace {

// Every system's row: the satellite named with its system, the group delay named, the
// GLONASS channel.
void writeSystemsDetail(std::FILE* out, const MeasurementEpoch& epoch,
                        const std::vector<SatelliteDetail>& detail, const CorrectedOutcome& outcome,
                        const GlonassChannels& channels) {
  int iteration = 0;
  for (const SatelliteDetail& d : detail) {
    // Rows must come grouped by iteration, since a heading is printed each time the number
    // changes. The start value 0 gives the first row its heading as long as iterations count from
    // 1.
    if (d.iteration != iteration) {
      iteration = d.iteration;
      std::fprintf(out,
                   "Iteracao %d\n sat  elev  azim      distancia      rel.sat  relativ    "
                   "atr.grupo  ionosf esc.ion  tropos rot.Terra    residuo  peso canal uso\n",
                   iteration);
    }
    std::fprintf(out, " %c%02d", systemLetter(d.satellite.system), d.satellite.number);
    writeValue(out, " %5.1f", 6, d.elevation);
    writeValue(out, " %5.1f", 6, d.azimuth);
    const int number = d.satellite.number;
    // The dash and the formatted channel both take six characters, so the last column stays in
    // line: channel -7 becomes four spaces and "-7". The slot is checked before it indexes the
    // table.
    char channel[8] = "     -";
    if (d.satellite.system == GnssSystem::glonass && number >= 1 && number <= kMaxSatelliteNumber &&
        channels.channel[number] != kNoChannel) {
      std::snprintf(channel, sizeof channel, " %+5d", channels.channel[number]);
    }
    // Without a finite range there are no model terms to show, so the row keeps only the channel
    // and the reason.
    if (!std::isfinite(d.range)) {
      // 101 is the width of the skipped columns from distance to weight: 15 + 13 + 9 + 5 + 8 + 8
      // for the first print, 8 for the scale, 8 + 10 for troposphere and rotation, 11 for the
      // residual and 6 for the weight.
      std::fprintf(out, "%*s%s %s\n", 101, "", channel, useName(d.use));
      continue;
    }
    std::fprintf(out, " %14.3f %12.3f %8.3f %4s %7.3f %7.3f", d.range, d.satelliteClock,
                 d.relativity, groupDelayName(d.satellite.system, codeBandOf(epoch, d.satellite)),
                 d.groupDelay, d.ionosphere);
    writeValue(out, " %7.4f", 8, d.ionosphereScale);
    std::fprintf(out, " %7.3f %9.3f", d.troposphere, d.earthRotation);
    writeValue(out, " %10.3f", 11, d.residual);
    std::fprintf(out, " %5.3f%s %s\n", d.weight, channel, useName(d.use));
  }
  std::fprintf(out, "Resultado: %d iteracoes, %d satelites, %d incognitas", outcome.iterations,
               outcome.satellitesUsed, outcome.unknowns);
  for (int k = 0; k < outcome.excludedCount; ++k) {
    const SatelliteId& s = outcome.excluded[k];
    std::fprintf(out, "%s%c%02d", k == 0 ? ", excluidos pelo teste de residuos: " : " ",
                 systemLetter(s.system), s.number);
  }
  std::fputs("\n", out);
  // Each system's clock: their differences are the receivers' inter-system biases and the
  // systems' time scales against GPS time.
  bool any = false;
  for (int s = 0; s < kSystemCount; ++s) {
    const SystemFigures& f = outcome.systems[s];
    // A system that contributed no satellite, or whose clock was not estimated, is left out of the
    // line.
    if (f.used == 0 || !std::isfinite(f.clock)) continue;
    // The clock is held in seconds and multiplied by the speed of light to give metres, so 1
    // microsecond shows as about 299.792. The caption goes before the first system printed, a
    // comma before the others.
    std::fprintf(out, "%s %c %.3f (%d sat.)",
                 any ? "," : "Relogio do receptor por sistema, c dt em m:",
                 systemLetter(static_cast<GnssSystem>(s)), f.clock * kGpsSpeedOfLight, f.used);
    any = true;
  }
  // The result line has already ended, so one newline is enough for the blank line after the
  // block; when clocks were printed, their own line must be closed first.
  std::fputs(any ? "\n\n" : "\n", out);
}

}  // namespace

void writeSatelliteDetail(std::FILE* out, long epochNumber, const MeasurementEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome, const GlonassChannels* channels) {
  const EpochCalendar& c = epoch.calendar;
  std::fprintf(out, "Detalhe da epoca %ld: %04d-%02d-%02d %02d:%02d:%06.3f, modelo completo\n",
               epochNumber, c.year, c.month, c.day, c.hour, c.minute, c.second);
  std::fputs(
      "Termos em metros, com o sinal que tomam na pseudodistancia modelada (distancia +\n"
      "relogio do receptor + termos); residuo = observada - modelada.\n",
      out);
  // The pointer alone selects the layout. The two heading lines above are common to both.
  if (channels != nullptr) {
    writeSystemsDetail(out, epoch, detail, outcome, *channels);
    return;
  }
  int iteration = 0;
  for (const SatelliteDetail& d : detail) {
    if (d.iteration != iteration) {
      iteration = d.iteration;
      std::fprintf(out,
                   "Iteracao %d\n PRN  elev  azim      distancia    rel.sat  relativ     TGD  "
                   "ionosf  tropos rot.Terra    residuo  peso uso\n",
                   iteration);
    }
    // This layout shows the bare number without a system letter, so satellites of different
    // systems with equal numbers would look the same.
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
