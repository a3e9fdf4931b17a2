#include "lab/lab_run.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lab/corrected_lab.h"
#include "lab/geodesy.h"
#include "lab/lab_input.h"
#include "lab/lab_report.h"
#include "lab/lab_summary.h"
#include "lab/positioning_model.h"
#include "lab/svg_plot.h"
#include "output/output_file.h"

namespace {

int refuse(std::FILE* err, const std::string& file, const ConversionError& error) {
  if (error.line > 0) {
    std::fprintf(err, "tavorin-lab: erro na linha %ld de %s: %s\n", error.line, file.c_str(),
                 error.message.c_str());
  } else {
    std::fprintf(err, "tavorin-lab: %s: %s\n", file.c_str(), error.message.c_str());
  }
  std::fprintf(err, "tavorin-lab: nada foi gravado\n");
  return kExitRefused;
}

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

FilePointer openInput(const std::string& path, std::FILE* err) {
  FilePointer file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) {
    std::fprintf(err, "tavorin-lab: nao foi possivel abrir %s\n", path.c_str());
  }
  return file;
}

// A reader's warnings, the first of them one a line, then how many more.
void printWarnings(std::FILE* err, const std::string& file,
                   const std::vector<ReaderWarning>& warnings, long count) {
  for (const ReaderWarning& warning : warnings) {
    std::fprintf(err, "tavorin-lab: aviso na linha %ld de %s: %s\n", warning.line, file.c_str(),
                 warning.message.c_str());
  }
  if (count > static_cast<long>(warnings.size())) {
    std::fprintf(err, "tavorin-lab: e mais %ld avisos\n",
                 count - static_cast<long>(warnings.size()));
  }
}

// The outputs asked for, opened before any epoch is processed and discarded on failure.
struct Outputs {
  OutputFile csv, svg, kml;
  void discard() {
    discardOutputFile(csv);
    discardOutputFile(svg);
    discardOutputFile(kml);
  }
};

// Progress on a terminal only, and only once a run has taken more than a second.
struct Progress {
  bool terminal = false;
  bool shown = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last = start;

  void update(std::FILE* err, long epochs, const LabEpoch& epoch) {
    if (!terminal || epochs % 64 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(250)) {
      return;
    }
    last = now;
    shown = true;
    std::fprintf(err, "\rtavorin-lab: %ld epocas, %02d:%02d:%02.0f ", epochs, epoch.epoch.hour,
                 epoch.epoch.minute, std::floor(epoch.second));
    std::fflush(err);
  }
  void finish(std::FILE* err) const {
    if (shown) std::fputs("\r\033[K", err);
  }
};

}  // namespace

int runLab(const LabOptions& options, std::FILE* out, std::FILE* err) {
  const PositioningModel* model = findPositioningModel(options.model);
  if (model == nullptr) model = &kPositioningModels[0];
  const std::string* targets[] = {&options.csvPath, &options.svgPath, &options.kmlPath};
  for (const std::string* target : targets) {
    if (target->empty()) continue;
    if (sameFile(*target, options.observationPath) || sameFile(*target, options.navigationPath)) {
      std::fprintf(err, "tavorin-lab: a saida %s e um dos arquivos de entrada\n", target->c_str());
      return kExitUsage;
    }
    for (const std::string* other : targets) {
      // Two outputs of one file would be written over each other; a device may take both.
      if (other != target && !other->empty() && outputsCollide(*target, *other)) {
        std::fprintf(err, "tavorin-lab: %s pedido para duas saidas\n", target->c_str());
        return kExitUsage;
      }
    }
  }

  auto store = std::make_unique<DataStore>();
  ConversionError error;
  FilePointer navigationFile = openInput(options.navigationPath, err);
  if (!navigationFile) return kExitRefused;
  LineReader navigationReader = makeLineReader(navigationFile.get());
  long ephemeridesDropped = 0;
  NavigationReport navigation;
  if (!loadNavigation(navigationReader, *store, ephemeridesDropped, error, &navigation)) {
    return refuse(err, options.navigationPath, error);
  }
  navigationFile.reset();
  printWarnings(err, options.navigationPath, navigation.warnings, navigation.warningCount);
  if (ephemeridesDropped > 0) {
    std::fprintf(err,
                 "tavorin-lab: aviso: %ld registros de efemeride alem dos %d primeiros "
                 "ficam de fora\n",
                 ephemeridesDropped, kMaxEphemerides);
  }
  FilePointer observationFile = openInput(options.observationPath, err);
  if (!observationFile) return kExitRefused;
  LineReader observationReader = makeLineReader(observationFile.get());
  ObservationInput input;
  if (!openObservationInput(observationReader, options.observation, input, error)) {
    return refuse(err, options.observationPath, error);
  }
  store->approx = input.approx;
  if (!input.hasApprox) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o cabecalho nao tem APPROX POSITION XYZ; o modelo "
                 "lineariza em (0, 0, 0)\n");
  }
  const bool corrected = std::string(model->name) == "completo";
  // The budget's teaching row is this model's own result when the run is the teaching model.
  const bool teaching = std::string(model->name) == "didatico";
  const IonosphereCoefficients coefficients = ionosphereOf(navigation);
  if ((corrected || options.budget) && !coefficients.present &&
      options.corrected.ionosphere == IonosphereMode::klobuchar) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o cabecalho de navegacao nao tem ION ALPHA e ION BETA "
                 "(IONOSPHERIC CORR GPSA e GPSB): sem correcao da ionosfera\n");
  }
  if (options.corrected.ionosphere == IonosphereMode::ionosphereFree && !input.hasSecondCode) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o arquivo de observacao nao tem P2: a combinacao livre "
                 "da ionosfera nao tem satelites\n");
  }
  CorrectedRun correctedRun;
  setUpCorrectedRun(*store, coefficients, options.corrected, correctedRun);
  ErrorBudget budget;
  if (options.budget) setUpErrorBudget(options.corrected, budget);
  std::vector<SatelliteDetail> detail;
  Reference reference{input.approx.x, input.approx.y, input.approx.z, {}, !options.hasReference};
  if (options.hasReference) {
    reference.x = options.reference[0];
    reference.y = options.reference[1];
    reference.z = options.reference[2];
  }
  reference.geodetic = ecefToGeodetic(reference.x, reference.y, reference.z);

  Outputs outputs;
  std::string message;
  const std::pair<const std::string*, OutputFile*> wanted[] = {{&options.csvPath, &outputs.csv},
                                                               {&options.svgPath, &outputs.svg},
                                                               {&options.kmlPath, &outputs.kml}};
  for (const auto& [path, file] : wanted) {
    if (path->empty()) continue;
    if (!openOutputFile(*path, *file)) {
      outputs.discard();
      std::fprintf(err, "tavorin-lab: %s\n", openFailureText(*file).c_str());
      return kExitRefused;
    }
  }
  if (outputs.csv.file != nullptr) writeCsvHeading(outputs.csv.file);
  if (outputs.kml.file != nullptr) writeKmlStart(outputs.kml.file, options.observationPath.c_str());
  if (!options.summaryOnly) writeEpochHeading(out);

  EpochLog points;
  PositionSums sums;
  Progress progress;
  progress.terminal = isatty(fileno(err)) != 0;
  LabEpoch epoch;
  while (readNextEpoch(input, epoch, error)) {
    store->epochs[0] = epoch.epoch;
    store->epochCount = 1;
    const long number = static_cast<long>(points.size()) + 1;
    ModelContext context{&epoch, &correctedRun, nullptr};
    if (corrected && number == options.detailEpoch) context.detail = &detail;
    const EpochResult outcome = model->solveEpoch(*store, 0, context);
    if (options.budget) {
      addBudgetEpoch(budget, correctedRun, *store, epoch, reference, teaching ? &outcome : nullptr);
    }
    EastNorthUp enu{NAN, NAN, NAN};
    if (hasPosition(outcome.status)) {
      enu = ecefToEastNorthUp(outcome.x - reference.x, outcome.y - reference.y,
                              outcome.z - reference.z, reference.geodetic);
    }
    if (!options.summaryOnly) writeEpochLine(out, epoch, outcome, enu);
    if (!options.summaryOnly && corrected) writeExclusions(out, correctedRun.lastOutcome);
    if (context.detail != nullptr) {
      writeSatelliteDetail(out, number, epoch, detail, correctedRun.lastOutcome);
    }
    if (outputs.csv.file != nullptr) writeCsvRow(outputs.csv.file, epoch, outcome, enu);
    if (outcome.status == EpochStatus::ok) {
      addPosition(sums, outcome.x, outcome.y, outcome.z);
      if (outputs.kml.file != nullptr) {
        writeKmlPoint(outputs.kml.file, ecefToGeodetic(outcome.x, outcome.y, outcome.z));
      }
    }
    const int used = outcome.satellitesUsed < 255 ? outcome.satellitesUsed : 255;
    points.append(EpochPoint{static_cast<double>(epoch.gpsWeek) * 604800.0 + epoch.secondsOfWeek,
                             enu.east, enu.north, enu.up, static_cast<std::uint8_t>(used),
                             outcome.status});
    progress.update(err, points.size(), epoch);
  }
  progress.finish(err);
  if (!error.message.empty()) {
    outputs.discard();
    return refuse(err, options.observationPath, error);
  }
  const ObservationCounts& counts = input.reader.counts;
  if (points.size() == 0) {
    outputs.discard();
    error.message = "nenhuma epoca lida: nenhuma epoca com satelite GPS com o codigo " +
                    input.reader.codeType + " dentro das opcoes dadas";
    if (counts.stoppedInsideEpoch) {
      error.message +=
          "; o arquivo termina dentro da epoca da linha " + std::to_string(counts.cutEpochLine);
    }
    return refuse(err, options.observationPath, error);
  }
  printWarnings(err, options.observationPath, input.reader.warnings, input.reader.warningCount);
  if (counts.stoppedInsideEpoch) {
    std::fprintf(err,
                 "tavorin-lab: aviso: %s termina dentro da epoca da linha %ld, que fica de fora\n",
                 options.observationPath.c_str(), counts.cutEpochLine);
  }
  if (counts.stoppedAtNewSite) {
    std::fprintf(err,
                 "tavorin-lab: aviso: um evento muda a posicao aproximada depois da linha %ld; "
                 "o resto de %s fica de fora\n",
                 counts.lastLineRead, options.observationPath.c_str());
  }

  if (!points.good() || (options.budget && !budgetGood(budget))) {
    outputs.discard();
    std::fprintf(err, "tavorin-lab: nao foi possivel gravar o arquivo temporario das epocas\n");
    return kExitRefused;
  }
  const LabSummary summary = summarise(points, sums);
  if (!options.summaryOnly) std::fputs("\n", out);
  writeSummary(out, summary, reference, model->name);
  writeReaderCounts(out, counts, input.reader.codeType.c_str());
  if (options.budget) writeErrorBudget(out, budget);
  if (options.detailEpoch > summary.epochs) {
    std::fprintf(err, "tavorin-lab: aviso: --detalhe %d alem das %ld epocas\n", options.detailEpoch,
                 summary.epochs);
  }
  if (outputs.kml.file != nullptr) writeKmlEnd(outputs.kml.file);
  if (outputs.svg.file != nullptr) {
    char referenceText[160];
    std::snprintf(referenceText, sizeof referenceText,
                  "Referencia (%s): X = %.3f  Y = %.3f  Z = %.3f m; %ld epocas, %ld ok",
                  reference.fromHeader ? "posicao aproximada do cabecalho" : "--referencia",
                  reference.x, reference.y, reference.z, summary.epochs,
                  summary.byStatus[static_cast<int>(EpochStatus::ok)]);
    const std::string name = std::filesystem::path(options.observationPath).filename().string();
    writeSvgPlot(outputs.svg.file, points, "tavorin-lab: " + name + ", modelo " + model->name,
                 referenceText);
  }
  // Every output closed before any is renamed, so a failed write leaves none of them; a
  // standard output that failed fails the run as well (main says so).
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    outputs.discard();
    return kExitRefused;
  }
  OutputFile* files[] = {&outputs.csv, &outputs.svg, &outputs.kml};
  for (OutputFile* file : files) {
    if (!file->target.empty() && !closeOutputFile(*file)) {
      std::fprintf(err, "tavorin-lab: erro ao gravar %s; nada foi gravado\n", file->target.c_str());
      outputs.discard();
      return kExitRefused;
    }
  }
  bool written = true;
  for (OutputFile* file : files) {
    if (!file->target.empty() && !placeOutputFile(*file)) {
      std::fprintf(err, "tavorin-lab: nao foi possivel gravar %s\n", file->target.c_str());
      written = false;
    }
  }
  return written ? kExitSuccess : kExitRefused;
}
