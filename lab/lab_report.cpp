/*
 * Formats the lab's results as a console table, a summary, CSV and KML, writing each straight to
 * the given stream. The table and CSV rows take the same epoch and outcome and use hasPosition to
 * decide which values exist; a missing one travels as NaN and becomes a dash in the table or an
 * empty field in the CSV. The KML writers depend on call order: writeKmlStart opens the document
 * and the epoch folder, writeKmlEpoch fills the folder, and writeKmlTrackStart closes it before
 * the writeKmlPoint lines. Angles arrive in radians and are converted to degrees when printed.
 */
#include "lab/lab_report.h"

#include <cmath>

#include "format/number_format.h"
#include "plot/plot.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// A table field at out as " %<width>.<precision>f", or blanks and a dash when there is no
// value. Returns the end.
char* writeField(char* out, double value, int precision, int width, bool blank = true) {
  if (blank) *out++ = ' ';
  if (std::isfinite(value)) return number_format::fixed(out, value, precision, width);
  // Keeps the column width: for width 6, five blanks and then the dash.
  for (int k = 1; k < width; ++k) *out++ = ' ';
  *out++ = '-';
  return out;
}

// Two digits of a value of 0 to 99 at out.
inline char* writeTwoDigits(char* out, long long value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
  return out + 2;
}

// "%<width>d" at out (the table's counts: fast for 0 to 9999). Returns the end.
char* writeInteger(char* out, long long value, int width) {
  // The digit count below covers one to four digits without a sign, so other values take the
  // general routine.
  if (value < 0 || value > 9999) return number_format::integer(out, value, width);
  const int digits = value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : 4;
  for (int k = digits; k < width; ++k) *out++ = ' ';
  // Split into pairs: 1980 is written as 19 and then 80.
  if (digits == 4) return writeTwoDigits(writeTwoDigits(out, value / 100), value % 100);
  if (digits == 3) {
    *out++ = static_cast<char>('0' + value / 100);
    return writeTwoDigits(out, value % 100);
  }
  if (digits == 2) return writeTwoDigits(out, value);
  *out = static_cast<char>('0' + value);
  return out + 1;
}

// "%0<width>d" at out: zeros after the sign up to the width. Returns the end.
char* writeZeroPadded(char* out, long long value, int width) {
  // Shortcuts for the two widths that dates and times use; values that do not fit go through the
  // general path below.
  if (width == 2 && value >= 0 && value < 100) return writeTwoDigits(out, value);
  if (width == 4 && value >= 0 && value < 10000) {
    return writeTwoDigits(writeTwoDigits(out, value / 100), value % 100);
  }
  char digits[24];
  char* end = number_format::integer(digits, value < 0 ? -value : value);
  // The sign counts toward the width, as in printf: -5 at width 4 has length 2, so two zeros
  // follow the sign and the result is -005.
  int length = static_cast<int>(end - digits) + (value < 0 ? 1 : 0);
  if (value < 0) *out++ = '-';
  for (; length < width; ++length) *out++ = '0';
  for (const char* d = digits; d < end; ++d) *out++ = *d;
  return out;
}

// "%06.3f" of the seconds at out: blank-padded, as printf pads what is not finite.
char* writeSeconds(char* out, double second) {
  if (!std::isfinite(second)) return number_format::fixed(out, second, 3, 6);
  char digits[number_format::kMaxConversion];
  // signbit rather than a comparison with zero, so -0.0 keeps its sign and comes out as -0.000, as
  // printf gives it.
  const bool negative = std::signbit(second);
  char* end = number_format::fixed(digits, negative ? -second : second, 3);
  int length = static_cast<int>(end - digits) + (negative ? 1 : 0);
  if (negative) *out++ = '-';
  // For 5.25 the digits are 5.250, length 5, so one zero is added: 05.250.
  for (; length < 6; ++length) *out++ = '0';
  for (const char* d = digits; d < end; ++d) *out++ = *d;
  return out;
}

// Writes the comma before the value, so a value that is not finite leaves an empty field and later
// columns keep their place. format must take exactly one double.
void writeCsvNumber(std::FILE* out, const char* format, double value) {
  std::fputc(',', out);
  if (std::isfinite(value)) std::fprintf(out, format, value);
}

void writeStatisticsRow(std::FILE* out, const char* name, const ComponentStatistics& s) {
  std::fprintf(out, "  %-10s %10.3f %10.3f %10.3f %10.3f %10.3f\n", name, s.mean, s.median, s.p95,
               s.max, s.rms);
}

}  // namespace

// The texts begin with a blank because callers append them directly to the status name. The switch
// has no default, which lets a compiler warn when a new Rejection is not handled.
const char* rejectionName(Rejection rejection) {
  switch (rejection) {
    case Rejection::residuals:
      return " (residuos)";
    case Rejection::noRedundancy:
      return " (sem redundancia)";
    case Rejection::geometry:
      return " (geometria)";
    case Rejection::belowMask:
      return " (abaixo da mascara)";
    case Rejection::reliability:
      return " (confiabilidade)";
    case Rejection::clocks:
      return " (poucos satelites para os relogios)";
    case Rejection::none:
      break;
  }
  return "";
}

// Decides whether the coordinates and quality figures of an outcome are shown. A notConverged or
// rejected epoch still shows its numbers, while the summary statistics are headed as covering the
// ok epochs.
bool hasPosition(EpochStatus status) {
  return status == EpochStatus::ok || status == EpochStatus::notConverged ||
         status == EpochStatus::rejected;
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
  // The whole line gathered, then one write: every conversion's room, the status and blanks.
  char line[8 * number_format::kMaxConversion + 96];
  // p is the write position in line; each helper returns the new end, so the fields must be
  // written in column order.
  char* p = writeInteger(line, epoch.time.week, 6);
  *p++ = ' ';
  p = number_format::fixed(p, epoch.time.secondsOfWeek, 3, 11);
  *p++ = ' ';
  p = writeZeroPadded(p, e.year, 4);
  *p++ = '-';
  p = writeZeroPadded(p, e.month, 2);
  *p++ = '-';
  p = writeZeroPadded(p, e.day, 2);
  *p++ = ' ';
  p = writeZeroPadded(p, e.hour, 2);
  *p++ = ':';
  p = writeZeroPadded(p, e.minute, 2);
  *p++ = ':';
  p = writeSeconds(p, e.second);
  *p++ = ' ';
  p = writeInteger(p, outcome.satellitesUsed, 3);
  *p++ = ' ';
  const bool positioned = hasPosition(outcome.status);
  // No leading blank here because the separator was just written; the fields that follow add their
  // own. NAN makes writeField print a dash, as does a figure that is itself not finite.
  p = writeField(p, positioned ? outcome.pdop : NAN, 2, 6, false);
  p = writeField(p, positioned ? outcome.residualRms : NAN, 3, 7);
  p = writeField(p, positioned ? outcome.sigma : NAN, 3, 8);
  p = writeField(p, positioned ? enu.east : NAN, 3, 8);
  p = writeField(p, positioned ? enu.north : NAN, 3, 8);
  p = writeField(p, positioned ? enu.up : NAN, 3, 8);
  *p++ = ' ';
  p = writeInteger(p, outcome.iterations, 2);
  *p++ = ' ';
  for (const char* name = statusName(outcome.status); *name != '\0'; ++name) *p++ = *name;
  for (const char* why = rejectionName(outcome.rejection); *why != '\0'; ++why) *p++ = *why;
  *p++ = '\n';
  // The length comes from p, since the buffer has no terminating zero.
  std::fwrite(line, 1, static_cast<std::size_t>(p - line), out);
}

void writeSummary(std::FILE* out, const LabSummary& summary, const Reference& reference,
                  const char* modelName, bool tested) {
  std::fprintf(out, "Resumo: %ld epocas, modelo %s\n", summary.epochs, modelName);
  std::fputs("Estados:", out);
  // An untested model has no rejeitada to count.
  const int statuses = tested ? kEpochStatusCount : kEpochStatusCount - 1;
  // Leaving out the last index hides the rejected count, so rejected must stay the last
  // EpochStatus, and byStatus must be indexed by the enumerator's value.
  for (int k = 0; k < statuses; ++k) {
    std::fprintf(out, "%s %s %ld", k == 0 ? "" : ",", statusName(static_cast<EpochStatus>(k)),
                 summary.byStatus[k]);
  }
  std::fputs("\n", out);
  std::fprintf(out, "Referencia (%s): X = %.4f  Y = %.4f  Z = %.4f m\n",
               reference.fromHeader ? "posicao aproximada do cabecalho" : "--referencia",
               reference.x, reference.y, reference.z);
  const long ok = summary.byStatus[static_cast<int>(EpochStatus::ok)];
  // With no ok epoch there is nothing to average, so the report ends before the statistics and the
  // mean position.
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

void writeSystemSummary(std::FILE* out, const SystemTotals& totals, const SystemLines& lines) {
  int count = 0;
  // Counts the bits set in the mask: systems 5 (binary 101) gives 2.
  for (int s = 0; s < kSystemCount; ++s) count += (lines.systems >> s) & 1u;
  std::fprintf(out, "Sistemas: %d (3 coordenadas e um relogio do receptor por sistema usado)\n",
               count);
  std::fputs("  sistema  codigo      registros  sat/epoca   rms(m)\n", out);
  for (int s = 0; s < kSystemCount; ++s) {
    // Rows follow the numeric order of GnssSystem, and the same index selects code and records.
    if ((lines.systems & (1u << s)) == 0) continue;
    const GnssSystem system = static_cast<GnssSystem>(s);
    std::fprintf(out, "  %-8s %-11s %9ld %10.2f", systemName(system),
                 lines.code[s].empty() ? "-" : lines.code[s].c_str(), lines.records[s],
                 meanSatellitesUsed(totals, system));
    const double rms = systemResidualRms(totals, system);
    if (std::isfinite(rms)) {
      std::fprintf(out, " %8.3f\n", rms);
    } else {
      // Eight blanks and a dash fill the nine columns that a blank and %8.3f would take.
      std::fputs("        -\n", out);
    }
  }
  std::fputs("  (sat/epoca: media de todas as epocas; rms: residuos das epocas ok)\n", out);
  // The means are taken over solved epochs, so the line is left out when there are none.
  if (totals.solved > 0) {
    std::fprintf(out,
                 "Incognitas por epoca ok: media %.2f; redundancia (satelites - incognitas): "
                 "media %.2f\n",
                 meanUnknowns(totals), meanRedundancy(totals));
  }
  std::fprintf(out, "Indeterminadas (poucos satelites para os relogios): %ld epocas\n",
               totals.clockEpochs);
  const std::string without = systemNames(lines.withoutRecords);
  if (!without.empty()) {
    std::fprintf(out, "Sem registros de navegacao, fora da solucao: %s\n", without.c_str());
  }
}

void writeReaderCounts(std::FILE* out, const ObservationCounts& counts, const char* code,
                       bool everySystem) {
  // The items table below keeps a pointer into this string, so the text must be complete before
  // the table is built and must outlive the loop.
  std::string withoutCode = "satelites sem o codigo do seu sistema";
  // Adds the split by system: 3 satellites of G and 1 of R give " (G 3, R 1)". Systems with a zero
  // count are left out.
  if (everySystem && counts.satellitesWithoutCode > 0) {
    std::string bySystem;
    for (int s = 0; s < kSystemCount; ++s) {
      const long n = counts.satellitesWithoutCodeBySystem[s];
      if (n == 0) continue;
      bySystem += (bySystem.empty() ? " (" : ", ") +
                  std::string(1, systemLetter(static_cast<GnssSystem>(s))) + " " +
                  std::to_string(n);
    }
    if (!bySystem.empty()) withoutCode += bySystem + ")";
  }
  const struct {
    long count;
    const char* what;
  } items[] = {
      {counts.nonGpsSatellites,
       everySystem ? "satelites de sistemas fora da solucao" : "satelites de outros sistemas"},
      {counts.satellitesWithoutCode,
       everySystem ? withoutCode.c_str() : "satelites GPS sem o codigo"},
      {counts.satellitesOverLimit, "satelites alem de 20 por epoca"},
      {counts.epochsWithoutCode, "epocas sem satelite com o codigo"},
      {counts.events, "eventos (flags 2 a 5)"},
      {counts.cycleSlipEpochs, "registros de perda de ciclo (flag 6)"},
      {counts.malformedEpochs, "epocas com linhas ilegiveis"},
  };
  // Set by the first nonzero count, which also writes the introduction; later items get a comma
  // instead, and the closing newline is written only if something was printed.
  bool any = false;
  for (const auto& item : items) {
    if (item.count == 0) continue;
    if (!any && everySystem) std::fputs("Deixados de fora na leitura:", out);
    if (!any && !everySystem) std::fprintf(out, "Deixados de fora na leitura (codigo %s):", code);
    std::fprintf(out, "%s %ld %s", any ? "," : "", item.count, item.what);
    any = true;
  }
  if (any) std::fputs("\n", out);
}

// The optional columns depend on systems, so writeCsvRow must receive the same mask or its rows
// will not match this heading.
void writeCsvHeading(std::FILE* out, unsigned systems) {
  std::fputs(
      "semana,segundos_semana,data,hora,satelites_observados,satelites_usados,pdop,"
      "rms_residuos_m,sigma_m,leste_m,norte_m,cima_m,iteracoes,estado,x_m,y_m,z_m,"
      "latitude_graus,longitude_graus,altura_m,relogio_s,tempo_gps,gdop,hdop,vdop",
      out);
  for (int s = 0; s < kSystemCount; ++s) {
    if ((systems & (1u << s)) != 0)
      std::fprintf(out, ",sat_%c", systemLetter(static_cast<GnssSystem>(s)));
  }
  std::fputs("\n", out);
}

void writeCsvRow(std::FILE* out, const MeasurementEpoch& epoch, const EpochResult& outcome,
                 const EastNorthUp& enu, unsigned systems) {
  const EpochCalendar& e = epoch.calendar;
  // The seconds are zero-filled to ten characters with seven decimals, so 5.5 becomes 05.5000000.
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
  // Status and rejection reason share the estado column.
  std::fprintf(out, ",%d,%s%s", outcome.iterations, statusName(outcome.status),
               rejectionName(outcome.rejection));
  writeCsvNumber(out, "%.3f", positioned ? outcome.x : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.y : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.z : none);
  // Starts as NaN and stays so without a position, since scaling NaN to degrees still gives NaN;
  // the three geodetic fields are then empty.
  Geodetic g{none, none, none};
  if (positioned) g = ecefToGeodetic(outcome.x, outcome.y, outcome.z);
  writeCsvNumber(out, "%.9f", g.latitude * kDegreesPerRadian);
  writeCsvNumber(out, "%.9f", g.longitude * kDegreesPerRadian);
  writeCsvNumber(out, "%.3f", g.height);
  writeCsvNumber(out, "%.9e", positioned ? outcome.receiverClockOffset : none);
  // The epoch's GPS time in ISO 8601 (no zone: GPS time is not UTC).
  std::fprintf(out, ",%04d-%02d-%02dT%02d:%02d:%010.7f", e.year, e.month, e.day, e.hour, e.minute,
               e.second);
  writeCsvNumber(out, "%.3f", positioned ? outcome.gdop : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.hdop : none);
  writeCsvNumber(out, "%.3f", positioned ? outcome.vdop : none);
  // Same order and same test as in writeCsvHeading, which keeps each count under its letter.
  for (int s = 0; s < kSystemCount; ++s) {
    if ((systems & (1u << s)) != 0) std::fprintf(out, ",%d", outcome.usedBySystem[s]);
  }
  std::fputs("\n", out);
}

namespace {

// Escapes the XML specials; anything but printable ASCII becomes '?'.
void writeXmlText(std::FILE* out, const char* text) {
  for (const char* c = text; *c != '\0'; ++c) {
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
        // Works byte by byte: a multibyte UTF-8 character becomes one '?' per byte. Bytes from
        // 0x80 fail the test whether char is signed or not, being negative in one case and above
        // 0x7e in the other.
        std::fputc(*c >= 0x20 && *c < 0x7f ? *c : '?', out);
    }
  }
}

}  // namespace

int computeGpsMinusUtc(double gpsSeconds) {
  // The GPS seconds (from 1980-01-06) at which each leap second took effect.
  static const double kSteps[] = {46828800.0,   78364801.0,   109900802.0, 173059203.0, 252028804.0,
                                  315187205.0,  346723206.0,  393984007.0, 425520008.0, 457056009.0,
                                  504489610.0,  551750411.0,  599184012.0, 820108813.0, 914803214.0,
                                  1025136015.0, 1119744016.0, 1167264017.0};
  // Counts the steps reached, with a step included at its exact second: 78364800 gives 1 and
  // 78364801 gives 2. The result is 0 before the first entry and stays at 18 after the last, so a
  // further leap second needs a new entry.
  int leaps = 0;
  for (const double step : kSteps) {
    if (gpsSeconds >= step) ++leaps;
  }
  return leaps;
}

// Leaves Document and Folder open for the epoch placemarks. The style ids defined here are the
// names that the other KML writers refer to.
void writeKmlStart(std::FILE* out, const char* name) {
  std::fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\">\n<Document>\n<name>",
      out);
  writeXmlText(out, name);
  std::fputs(
      "</name>\n<description>tavorin-lab: alturas elipsoidais, nao acima do mar; os pontos "
      "vao presos ao chao</description>\n"
      "<Style id=\"epoca\"><IconStyle><scale>0.4</scale><Icon><href>"
      "http://maps.google.com/mapfiles/kml/shapes/shaded_dot.png</href></Icon></IconStyle>"
      "<LabelStyle><scale>0</scale></LabelStyle></Style>\n"
      "<Style id=\"referencia\"><IconStyle><color>ff0000ff</color></IconStyle></Style>\n"
      "<Style id=\"media\"><IconStyle><color>ff00ff00</color></IconStyle></Style>\n"
      "<Style id=\"trilha\"><LineStyle><color>ffff0000</color><width>2</width></LineStyle>"
      "</Style>\n<Folder>\n<name>Epocas ok</name>\n",
      out);
}

// gpsTime supplies the visible name and gpsSeconds the UTC time stamp, so both must describe the
// same epoch.
void writeKmlEpoch(std::FILE* out, const Geodetic& position, const EpochCalendar& gpsTime,
                   double gpsSeconds) {
  // The time slider takes UTC: GPS time less the leap seconds, worked on whole calendars.
  const int leaps = computeGpsMinusUtc(gpsSeconds);
  // The week is 0, so secondsOfWeek here holds the whole count of seconds since the GPS origin.
  const GpsTime utc = {0, gpsSeconds - leaps};
  // floor rather than truncation, so a time before the origin falls on the earlier day and within
  // stays non-negative.
  const double day = std::floor(utc.secondsOfWeek / 86400.0);
  const double within = utc.secondsOfWeek - 86400.0 * day;
  // Days from the GPS origin (1980-01-06) to a civil date, by the days-from-civil algorithm.
  long z = static_cast<long>(day) + 3657 + 719468;  // 1980-01-06 is day 3657 of 1970
  // Each era is 400 years, or 146097 days, with years starting in March so that the leap day falls
  // at the end. For gpsSeconds 0, z is 723125, era 4, doe 138737, yoe 379 and doy 311.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Turns the day of the March-based year into month and day. Continuing with doy 311: mp is 10, d
  // is 311 - 306 + 1 = 6, m is 1, and y is 379 + 1600 + 1 = 1980, the origin date again.
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the previous March-based year, hence the added 1.
  const long y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  // Truncation is enough because within is not negative: 45296.5 gives hour 12, minute 34 and
  // second 56.5.
  const int hour = static_cast<int>(within / 3600.0);
  const int minute = static_cast<int>((within - 3600.0 * hour) / 60.0);
  const double second = within - 3600.0 * hour - 60.0 * minute;
  // KML coordinates are longitude first, then latitude. The height is written as 0, not taken from
  // position.
  std::fprintf(out,
               "<Placemark><name>%02d:%02d:%06.3f GPS</name><styleUrl>#epoca</styleUrl>"
               "<TimeStamp><when>%04ld-%02ld-%02ldT%02d:%02d:%06.3fZ</when></TimeStamp>"
               "<Point><coordinates>%.9f,%.9f,0</coordinates></Point></Placemark>\n",
               gpsTime.hour, gpsTime.minute, gpsTime.second, y, m, d, hour, minute, second,
               position.longitude * kDegreesPerRadian, position.latitude * kDegreesPerRadian);
}

// name is escaped but style goes in as given, so it must be the plain id of a style that
// writeKmlStart defines, such as referencia or media.
void writeKmlPlace(std::FILE* out, const char* name, const char* style, const Geodetic& position) {
  std::fputs("<Placemark><name>", out);
  writeXmlText(out, name);
  std::fprintf(out,
               "</name><styleUrl>#%s</styleUrl><Point><coordinates>%.9f,%.9f,0</coordinates>"
               "</Point></Placemark>\n",
               style, position.longitude * kDegreesPerRadian,
               position.latitude * kDegreesPerRadian);
}

// Closes the epoch folder, so writeKmlEpoch calls must come before it. It leaves the coordinates
// element open for writeKmlPoint.
void writeKmlTrackStart(std::FILE* out) {
  std::fputs(
      "</Folder>\n<Placemark>\n<name>trilha</name>\n<styleUrl>#trilha</styleUrl>\n<LineString>\n"
      "<tessellate>1</tessellate>\n<altitudeMode>clampToGround</altitudeMode>\n<coordinates>\n",
      out);
}

// One coordinate tuple per line; the track joins them in the order of the calls.
void writeKmlPoint(std::FILE* out, const Geodetic& position) {
  std::fprintf(out, "%.9f,%.9f,0\n", position.longitude * kDegreesPerRadian,
               position.latitude * kDegreesPerRadian);
}
