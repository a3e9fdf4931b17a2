#include "lab/lab_report.h"

#include <cmath>

#include "format/number_format.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// A table field as " %<width>.<precision>f", or blanks and a dash when there is no value.
void writeField(TextWriter& line, double value, int precision, int width, bool blank = true) {
  if (blank) line.character(' ');
  if (std::isfinite(value)) {
    line.fixed(value, precision, width);
  } else {
    for (int k = 1; k < width; ++k) line.character(' ');
    line.character('-');
  }
}

// "%0<width>d": zeros after the sign up to the width.
void writeZeroPadded(TextWriter& line, long long value, int width) {
  char digits[24];
  char* end = number_format::integer(digits, value < 0 ? -value : value);
  int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) line.character('-');
  for (; length < width; ++length) line.character('0');
  line.text(digits, static_cast<std::size_t>(end - digits));
}

// "%06.3f" of the seconds: blank-padded as printf pads what is not finite.
void writeSeconds(TextWriter& line, double second) {
  if (!std::isfinite(second)) {
    line.fixed(second, 3, 6);
    return;
  }
  char digits[number_format::kMaxConversion];
  const bool negative = std::signbit(second);
  char* end = number_format::fixed(digits, negative ? -second : second, 3);
  int length = static_cast<int>(end - digits) + (negative ? 1 : 0);
  if (negative) line.character('-');
  for (; length < 6; ++length) line.character('0');
  line.text(digits, static_cast<std::size_t>(end - digits));
}

void writeCsvNumber(std::FILE* out, const char* format, double value) {
  std::fputc(',', out);
  if (std::isfinite(value)) std::fprintf(out, format, value);
}

void writeStatisticsRow(std::FILE* out, const char* name, const ComponentStatistics& s) {
  std::fprintf(out, "  %-10s %10.3f %10.3f %10.3f %10.3f %10.3f\n", name, s.mean, s.median, s.p95,
               s.max, s.rms);
}

}  // namespace

bool hasPosition(EpochStatus status) {
  return status == EpochStatus::ok || status == EpochStatus::notConverged;
}

void writeEpochHeading(std::FILE* out) {
  std::fputs(
      "semana  seg.semana data       hora GPS      sat   PDOP  rms(m) sigma(m)     E(m)     "
      "N(m)     U(m) it estado\n",
      out);
}

void writeEpochLine(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                    const EastNorthUp& enu) {
  const EpochCalendar& e = epoch.calendar;
  TextWriter line(out);
  line.integer(epoch.time.week, 6).character(' ').fixed(epoch.time.secondsOfWeek, 3, 11);
  line.character(' ');
  writeZeroPadded(line, e.year, 4);
  line.character('-');
  writeZeroPadded(line, e.month, 2);
  line.character('-');
  writeZeroPadded(line, e.day, 2);
  line.character(' ');
  writeZeroPadded(line, e.hour, 2);
  line.character(':');
  writeZeroPadded(line, e.minute, 2);
  line.character(':');
  writeSeconds(line, e.second);
  line.character(' ').integer(outcome.satellitesUsed, 3).character(' ');
  const bool positioned = hasPosition(outcome.status);
  writeField(line, positioned ? outcome.pdop : NAN, 2, 6, false);
  writeField(line, positioned ? outcome.residualRms : NAN, 3, 7);
  writeField(line, positioned ? outcome.sigma : NAN, 3, 8);
  writeField(line, positioned ? enu.east : NAN, 3, 8);
  writeField(line, positioned ? enu.north : NAN, 3, 8);
  writeField(line, positioned ? enu.up : NAN, 3, 8);
  line.character(' ').integer(outcome.iterations, 2).character(' ');
  line.text(statusName(outcome.status)).character('\n');
}

void writeSummary(std::FILE* out, const LabSummary& summary, const Reference& reference,
                  const char* modelName) {
  std::fprintf(out, "Resumo: %ld epocas, modelo %s\n", summary.epochs, modelName);
  std::fputs("Estados:", out);
  for (int k = 0; k < kEpochStatusCount; ++k) {
    std::fprintf(out, "%s %s %ld", k == 0 ? "" : ",", statusName(static_cast<EpochStatus>(k)),
                 summary.byStatus[k]);
  }
  std::fputs("\n", out);
  std::fprintf(out, "Referencia (%s): X = %.4f  Y = %.4f  Z = %.4f m\n",
               reference.fromHeader ? "posicao aproximada do cabecalho" : "--referencia",
               reference.x, reference.y, reference.z);
  const long ok = summary.byStatus[static_cast<int>(EpochStatus::ok)];
  if (ok == 0) {
    std::fputs("Nenhuma epoca ok: sem estatisticas nem posicao media.\n", out);
    return;
  }
  std::fprintf(out,
               "Distancias a referencia nas %ld epocas ok, em metros (p95 e max dos valores "
               "absolutos):\n",
               ok);
  std::fputs("                  media    mediana        p95        max        RMS\n", out);
  writeStatisticsRow(out, "Leste", summary.east);
  writeStatisticsRow(out, "Norte", summary.north);
  writeStatisticsRow(out, "Cima", summary.up);
  writeStatisticsRow(out, "Horizontal", summary.horizontal);
  writeStatisticsRow(out, "3D", summary.spatial);
  std::fprintf(out, "Posicao media (ECEF): X = %.4f  Y = %.4f  Z = %.4f m\n", summary.meanX,
               summary.meanY, summary.meanZ);
  std::fprintf(out, "Posicao media (WGS-84): latitude %.9f  longitude %.9f graus  altura %.4f m\n",
               summary.meanGeodetic.latitude * kDegreesPerRadian,
               summary.meanGeodetic.longitude * kDegreesPerRadian, summary.meanGeodetic.height);
}

void writeReaderCounts(std::FILE* out, const ObservationCounts& counts, const char* code) {
  const struct {
    long count;
    const char* what;
  } items[] = {
      {counts.nonGpsSatellites, "satelites de outros sistemas"},
      {counts.satellitesWithoutCode, "satelites GPS sem o codigo"},
      {counts.satellitesOverLimit, "satelites alem de 20 por epoca"},
      {counts.epochsWithoutCode, "epocas sem satelite com o codigo"},
      {counts.events, "eventos (flags 2 a 5)"},
      {counts.cycleSlipEpochs, "registros de perda de ciclo (flag 6)"},
  };
  bool any = false;
  for (const auto& item : items) {
    if (item.count == 0) continue;
    if (!any) std::fprintf(out, "Deixados de fora na leitura (codigo %s):", code);
    std::fprintf(out, "%s %ld %s", any ? "," : "", item.count, item.what);
    any = true;
  }
  if (any) std::fputs("\n", out);
}

void writeCsvHeading(std::FILE* out) {
  std::fputs(
      "semana,segundos_semana,data,hora,satelites_observados,satelites_usados,pdop,"
      "rms_residuos_m,sigma_m,leste_m,norte_m,cima_m,iteracoes,estado,x_m,y_m,z_m,"
      "latitude_graus,longitude_graus,altura_m,relogio_s\n",
      out);
}

void writeCsvRow(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                 const EastNorthUp& enu) {
  const EpochCalendar& e = epoch.calendar;
  std::fprintf(out, "%ld,%.7f,%04d-%02d-%02d,%02d:%02d:%010.7f,%d,%d",
               static_cast<long>(epoch.time.week), epoch.time.secondsOfWeek, e.year, e.month, e.day,
               e.hour, e.minute, e.second, outcome.satellitesObserved, outcome.satellitesUsed);
  const bool positioned = hasPosition(outcome.status);
  const double none = NAN;
  writeCsvNumber(out, "%.3f", positioned ? outcome.pdop : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.residualRms : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.sigma : none);
  writeCsvNumber(out, "%.3f", positioned ? enu.east : none);
  writeCsvNumber(out, "%.3f", positioned ? enu.north : none);
  writeCsvNumber(out, "%.3f", positioned ? enu.up : none);
  std::fprintf(out, ",%d,%s", outcome.iterations, statusName(outcome.status));
  writeCsvNumber(out, "%.3f", positioned ? outcome.x : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.y : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.z : none);
  Geodetic g{none, none, none};
  if (positioned) g = ecefToGeodetic(outcome.x, outcome.y, outcome.z);
  writeCsvNumber(out, "%.9f", g.latitude * kDegreesPerRadian);
  writeCsvNumber(out, "%.9f", g.longitude * kDegreesPerRadian);
  writeCsvNumber(out, "%.3f", g.height);
  writeCsvNumber(out, "%.9e", positioned ? outcome.receiverClockOffset : none);
  std::fputs("\n", out);
}

void writeKmlStart(std::FILE* out, const char* name) {
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>",
      out);
  for (const char* c = name; *c != '\0'; ++c) {
    switch (*c) {
      case '&':
        std::fputs("&amp;", out);
        break;
      case '<':
        std::fputs("&lt;", out);
        break;
      case '>':
        std::fputs("&gt;", out);
        break;
      default:
        // Only printable ASCII goes into the document as it is.
        std::fputc(*c >= 0x20 && *c < 0x7f ? *c : '?', out);
    }
  }
  std::fputs(
      "</name>\n<Placemark>\n<name>tavorin-lab</name>\n<LineString>\n"
      "<altitudeMode>absolute</altitudeMode>\n<coordinates>\n",
      out);
}

void writeKmlPoint(std::FILE* out, const Geodetic& position) {
  std::fprintf(out, "%.9f,%.9f,%.3f\n", position.longitude * kDegreesPerRadian,
               position.latitude * kDegreesPerRadian, position.height);
}

void writeKmlEnd(std::FILE* out) {
  std::fputs("</coordinates>\n</LineString>\n</Placemark>\n</Document>\n</kml>\n", out);
}
