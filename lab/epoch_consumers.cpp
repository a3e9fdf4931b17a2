/*
 * Writes the run's outputs from the solved epochs handed to take: tables and files grow row by
 * row, while the summary, picture and budget gather data and write at finish. SummaryConsumer is
 * the shared store. It appends a point for every epoch, and KmlConsumer and SvgConsumer read those
 * points back in their own finish. The picture also needs the statistics that
 * SummaryConsumer::finish computes, so that call has to come first.
 */
#include "lab/epoch_consumers.h"

#include <cmath>

#include "lab/corrected_report.h"
#include "lab/lab_report.h"
#include "lab/svg_plot.h"

void TableConsumer::start() { writeEpochHeading(out_); }

void TableConsumer::take(const SolvedEpoch& epoch) {
  writeEpochLine(out_, *epoch.epoch, epoch.result, epoch.enu);
  if (epoch.corrected != nullptr) writeExclusions(out_, *epoch.corrected);
}

void TableConsumer::finish() { std::fputs("\n", out_); }

void DetailConsumer::take(const SolvedEpoch& epoch) {
  // Counts every epoch, with or without detail rows, because finish compares the total with the
  // number asked for.
  ++epochs_;
  if (epoch.detail != nullptr && epoch.corrected != nullptr) {
    writeSatelliteDetail(out_, epoch.number, *epoch.epoch, *epoch.detail, *epoch.corrected,
                         channels_.get());
  }
}

void DetailConsumer::finish() {
  // Epoch numbers start at 1, so asking for 40 of 40 epochs is fine and asking for 41 gives the
  // warning.
  if (epoch_ > epochs_) {
    std::fprintf(err_, "tavorin-lab: aviso: --detalhe %ld alem das %ld epocas\n", epoch_, epochs_);
  }
}

// The heading and the rows take the same systems_ mask, which keeps their columns aligned.
void CsvConsumer::start() { writeCsvHeading(file_, systems_); }

void CsvConsumer::take(const SolvedEpoch& epoch) {
  writeCsvRow(file_, *epoch.epoch, epoch.result, epoch.enu, systems_);
}

void KmlConsumer::start() { writeKmlStart(file_, name_.c_str()); }

void KmlConsumer::take(const SolvedEpoch& epoch) {
  const EpochResult& r = epoch.result;
  // Epochs that are not ok get no placemark and stay out of the mean position.
  if (r.status != EpochStatus::ok) return;
  addPosition(sums_, r.x, r.y, r.z);
  writeKmlEpoch(file_, ecefToGeodetic(r.x, r.y, r.z), epoch.epoch->calendar,
                computeGpsSeconds(epoch.epoch->time));
}

void KmlConsumer::finish() {
  // The track comes after the placemarks: it is drawn back from the summary's east, north
  // and up of every ok epoch, about the reference.
  const Geodetic& at = reference_.geodetic;
  // Sines and cosines of the reference's latitude (sp, cp) and longitude (sl, cl), the terms of
  // the rotation below.
  const double sp = std::sin(at.latitude), cp = std::cos(at.latitude);
  const double sl = std::sin(at.longitude), cl = std::cos(at.longitude);
  writeKmlTrackStart(file_);
  summary_.points().forEach([&](const EpochPoint& p) {
    // The same test as in take, so the track joins exactly the epochs that have a placemark.
    if (p.status != EpochStatus::ok) return;
    // Rotates east, north, up back to Earth-fixed axes and adds the reference. At latitude 0 and
    // longitude 0 this reduces to x + up, y + east, z + north.
    const double x = reference_.x - sl * p.east - sp * cl * p.north + cp * cl * p.up;
    const double y = reference_.y + cl * p.east - sp * sl * p.north + cp * sl * p.up;
    const double z = reference_.z + cp * p.north + sp * p.up;
    writeKmlPoint(file_, ecefToGeodetic(x, y, z));
  });
  std::fputs("</coordinates>\n</LineString>\n</Placemark>\n", file_);
  writeKmlPlace(file_,
                reference_.fromHeader ? "Referencia (posicao aproximada do cabecalho)"
                                      : "Referencia (--referencia)",
                "referencia", at);
  // Without an ok epoch there is no mean to place, and n would be a zero divisor.
  if (sums_.count > 0) {
    const double n = static_cast<double>(sums_.count);
    char name[64];
    std::snprintf(name, sizeof name, "Posicao media (%ld epocas ok)", sums_.count);
    // The mean is the base plus the average offset from it: base 4000000 m with offsets adding to
    // 6 m over 3 epochs gives 4000002 m.
    writeKmlPlace(file_, name, "media",
                  ecefToGeodetic(sums_.base[0] + sums_.sum[0] / n, sums_.base[1] + sums_.sum[1] / n,
                                 sums_.base[2] + sums_.sum[2] / n));
  }
  std::fputs("</Document>\n</kml>\n", file_);
}

void SummaryConsumer::take(const SolvedEpoch& epoch) {
  const EpochResult& r = epoch.result;
  if (r.status == EpochStatus::ok) addPosition(sums_, r.x, r.y, r.z);
  if (epoch.corrected != nullptr && epoch.corrected->excludedCount > 0) {
    // An epoch with two satellites excluded adds one here and two to the satellite count.
    ++raimEpochs_;
    raimSatellites_ += epoch.corrected->excludedCount;
  }
  addSystemTotals(systemTotals_, r);
  // The point keeps the count in one byte, so it is capped: without this, 300 would be stored as
  // 44.
  const int used = r.satellitesUsed < 255 ? r.satellitesUsed : 255;
  // Appended whatever the status, so east, north and up can be NaN; readers of the points check
  // the status first.
  points_.append(EpochPoint{computeGpsSeconds(epoch.epoch->time), epoch.enu.east, epoch.enu.north,
                            epoch.enu.up, static_cast<std::uint8_t>(used), r.status});
}

void SummaryConsumer::finish() {
  // Fills the member that summary() hands out, which SvgConsumer::finish reads.
  summary_ = summarise(points_, sums_);
  writeSummary(out_, summary_, reference_, modelName_, corrected_ && corrected_->tested);
  if (corrected_) {
    const CorrectedSummary& c = *corrected_;
    std::fprintf(out_, "%s\n", c.description.c_str());
    if (c.raim) {
      std::fprintf(out_, "RAIM: %ld satelites excluidos em %ld epocas\n", raimSatellites_,
                   raimEpochs_);
    }
    // The counts grow while the run solves, so they are read through the pointer only now; a null
    // pointer counts as zero.
    const long codes = c.screened != nullptr ? c.screened->impossibleCodes : 0;
    const long repeated = c.screened != nullptr ? c.screened->repeatedSatellites : 0;
    if (c.impossibleRecords > 0 || codes > 0 || repeated > 0) {
      std::fprintf(out_,
                   "Deixados de fora pelo modelo: %ld registros de navegacao impossiveis, %ld "
                   "pseudodistancias impossiveis, %ld satelites repetidos numa epoca\n",
                   c.impossibleRecords, codes, repeated);
    }
    if (c.systems) writeSystemSummary(out_, systemTotals_, *c.systems);
  }
  writeReaderCounts(out_, reader_.counts, reader_.codeType.c_str(),
                    corrected_ && corrected_->systems);
}

void SvgConsumer::take(const SolvedEpoch& epoch) {
  // Only the first epoch sets first_; with a single epoch both dates are the same.
  if (epochs_++ == 0) first_ = epoch.epoch->calendar;
  last_ = epoch.epoch->calendar;
}

void SvgConsumer::finish() {
  const LabSummary& summary = summary_.summary();
  char referenceText[200];
  const long rejected = summary.byStatus[static_cast<int>(EpochStatus::rejected)];
  // Stays empty when nothing was rejected, so the %s below adds no text.
  char rejectedText[40] = "";
  if (rejected > 0) std::snprintf(rejectedText, sizeof rejectedText, ", %ld rejeitadas", rejected);
  std::snprintf(referenceText, sizeof referenceText,
                "Referencia (%s): X = %.3f  Y = %.3f  Z = %.3f m; %ld epocas, %ld ok%s",
                reference_.fromHeader ? "posicao aproximada do cabecalho" : "--referencia",
                reference_.x, reference_.y, reference_.z, summary.epochs,
                summary.byStatus[static_cast<int>(EpochStatus::ok)], rejectedText);
  char dates[96] = "";
  if (epochs_ > 0) {
    // Seconds are floored because %02.0f rounds: 59.9 would otherwise print as 60.
    std::snprintf(dates, sizeof dates,
                  "%04d-%02d-%02d %02d:%02d:%02.0f a %04d-%02d-%02d %02d:%02d:%02.0f (tempo GPS)",
                  first_.year, first_.month, first_.day, first_.hour, first_.minute,
                  std::floor(first_.second), last_.year, last_.month, last_.day, last_.hour,
                  last_.minute, std::floor(last_.second));
  }
  writeSvgPlot(file_, summary_.points(), title_, referenceText, dates, options_);
}

// runs is held by reference and must outlive the consumer, while reference is copied. The budget
// is set up here, before the first take adds to it.
BudgetConsumer::BudgetConsumer(std::FILE* out, const CorrectedSettings& settings, ModelRuns& runs,
                               const Reference& reference, bool modelIsTeaching)
    : out_(out), runs_(runs), reference_(reference), modelIsTeaching_(modelIsTeaching) {
  setUpErrorBudget(settings, budget_);
}

void BudgetConsumer::take(const SolvedEpoch& epoch) {
  // The budget's teaching row is the model's own result when the run is the teaching model.
  addBudgetEpoch(budget_, runs_.corrected, runs_.teaching, *epoch.epoch, reference_,
                 modelIsTeaching_ ? &epoch.result : nullptr);
}

void BudgetConsumer::finish() { writeErrorBudget(out_, budget_); }
