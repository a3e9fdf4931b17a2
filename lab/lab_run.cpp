#include "lab/lab_run.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "lab/epoch_consumers.h"
#include "lab/epoch_source.h"
#include "lab/geodesy.h"
#include "lab/html_report.h"
#include "lab/lab_outputs.h"
#include "lab/lab_report.h"
#include "lab/navigation_input.h"
#include "lab/positioning_model.h"
#include "lab/run_table.h"
#include "plot/plot.h"

namespace {

// The shared reader's messages in the lab's words: its hints name tavorin-prep's commands.
std::string labWording(std::string message) {
  static const struct {
    const char* from;
    const char* to;
  } kWords[] = {
      {"use o subcomando obs para observacoes", "o arquivo de observacao vem primeiro"},
      {"use o subcomando nav para navegacao", "os de navegacao vem depois do de observacao"},
      {" sao convertidos", " sao lidos"},
      {" sao convertidas", " sao lidas"},
  };
  for (const auto& w : kWords) {
    const std::size_t at = message.find(w.from);
    if (at != std::string::npos) message.replace(at, std::strlen(w.from), w.to);
  }
  return message;
}

int refuse(std::FILE* err, const std::string& file, const ConversionError& error) {
  const std::string message = labWording(error.message);
  if (error.line > 0) {
    std::fprintf(err, "tavorin-lab: erro na linha %ld de %s: %s\n", error.line, file.c_str(),
                 message.c_str());
  } else {
    std::fprintf(err, "tavorin-lab: %s: %s\n", file.c_str(), message.c_str());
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

// Progress on a terminal only, and only once a run has taken more than a second.
struct Progress {
  bool terminal = false;
  bool shown = false;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point last = start;

  void update(std::FILE* err, long epochs, const MeasurementEpoch& epoch) {
    if (!terminal || epochs % 64 != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - start < std::chrono::seconds(1) || now - last < std::chrono::milliseconds(250)) {
      return;
    }
    last = now;
    shown = true;
    std::fprintf(err, "\rtavorin-lab: %ld epocas, %02d:%02d:%02.0f ", epochs, epoch.calendar.hour,
                 epoch.calendar.minute, std::floor(epoch.calendar.second));
    std::fflush(err);
  }
  void finish(std::FILE* err) const {
    if (shown) std::fputs("\r\033[K", err);
  }
};

// The position's offset from the reference, NaN without a position.
EastNorthUp enuOf(const EpochResult& result, const Reference& reference) {
  if (!hasPosition(result.status)) return EastNorthUp{NAN, NAN, NAN};
  return ecefToEastNorthUp(result.x - reference.x, result.y - reference.y, result.z - reference.z,
                           reference.geodetic);
}

// Everything a run reads before its first epoch.
struct LabInputs {
  LabNavigation navigation;
  FilePointer observationFile{nullptr, &std::fclose};
  LineReader observationReader;
  EpochSource source;
  // The corrected model's choices with the systems worked out: those asked, or by default
  // every system the lab solves with that has navigation records (GPS alone when teaching).
  CorrectedSettings corrected;
  long records[kSystemCount] = {};  // the store's, by system
  // A run of several systems, or of one other than GPS: the outputs say each system's share.
  bool perSystem = false;
  unsigned withoutRecords = 0;  // systems the observation file has, without any record
};

// The systems an observation file's header says it observes: RINEX 3's types of each
// system; RINEX 2's letter, and GPS with it, as the data overrule a letter that says another
// system. kAllSystems when the header does not tell (RINEX 2 mixed) or cannot be read ahead
// (a pipe is read once: the run reads it).
unsigned observedSystemsOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return kAllSystems;
  FilePointer file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return kAllSystems;
  LineReader in = makeLineReader(file.get(), InputChoice{InputRole::observation, {}});
  ObservationHeader header;
  ConversionError error;
  if (!readObservationHeader(in, header, error, kAllSystems)) return kAllSystems;
  const unsigned gps = systemBit(GnssSystem::gps);
  if (header.majorVersion != 3) {
    GnssSystem system = GnssSystem::gps;
    if (header.system == ' ' || header.system == 'G') return gps;
    return systemOfLetter(header.system, system) ? gps | systemBit(system) : kAllSystems;
  }
  unsigned observed = header.types.empty() ? 0u : gps;
  for (int s = 1; s < kSystemCount; ++s) {
    if (!header.systemTypes[s].empty()) observed |= 1u << s;
  }
  return observed;
}

// The store's records of each system, and the systems the run may solve with.
void chooseRunSystems(const LabOptions& options, const PositioningModel& model, LabInputs& inputs) {
  const NavigationStore& store = inputs.navigation.store;
  for (const KeplerRecord& r : store.kepler) ++inputs.records[static_cast<int>(r.satellite.system)];
  for (const StateVectorRecord& r : store.stateVectors) {
    ++inputs.records[static_cast<int>(r.satellite.system)];
  }
  const unsigned gps = systemBit(GnssSystem::gps);
  inputs.corrected = options.corrected;
  if (!model.corrected) {
    // The teaching model is GPS alone, and so is its budget's corrected model.
    inputs.corrected.systems = options.corrected.systems != 0 ? options.corrected.systems : gps;
    inputs.perSystem = false;
    return;
  }
  // By default, the systems the file observes: others would be asked of the reader for
  // nothing. Those without records are said either way.
  const unsigned observed = observedSystemsOf(options.observationPath);
  unsigned systems = resolveCorrectedSystems(options.corrected.systems, store, observed);
  // Without any record the run still reads its GPS epochs (and finds no ephemeris).
  if (systems == 0) systems = gps;
  if (observed != kAllSystems) {
    for (int s = 0; s < kSystemCount; ++s) {
      const unsigned bit = 1u << s;
      if ((observed & kLabSystems & bit) != 0 && inputs.records[s] == 0) {
        inputs.withoutRecords |= bit;
      }
    }
  }
  inputs.corrected.systems = systems;
  inputs.perSystem = systems != gps;
}

// Reads every navigation file, into the teaching table too when teaching.
int loadNavigationFiles(const LabOptions& options, LabInputs& inputs, DataStore* teaching,
                        bool everySystem, std::FILE* err) {
  if (teaching != nullptr) teaching->ephemerisCount = 0;
  for (const std::string& path : options.navigationPaths) {
    FilePointer file = openInput(path, err);
    if (!file) return kExitRefused;
    // From a zip, its navigation file (and for OBS its observation file), so that one
    // station-day zip may be given as both.
    LineReader reader = makeLineReader(file.get(), InputChoice{InputRole::navigation, {}});
    ConversionError error;
    NavigationFileWarnings warnings;
    if (!loadNavigationFile(reader, inputs.navigation, teaching, error, &warnings, everySystem)) {
      return refuse(err, path, error);
    }
    printWarnings(err, path, warnings.warnings, warnings.count);
  }
  if (inputs.navigation.teachingDropped > 0) {
    std::fprintf(err,
                 "tavorin-lab: aviso: %ld registros de efemeride alem dos %d primeiros "
                 "ficam de fora\n",
                 inputs.navigation.teachingDropped, kMaxEphemerides);
  }
  return kExitSuccess;
}

// The navigation files, then the observation file's header, with what they warn of.
int openInputs(const LabOptions& options, const PositioningModel& model, LabInputs& inputs,
               ModelRuns& runs, std::FILE* err) {
  const bool teaching = model.teaching || options.budget;
  const bool everySystem =
      (model.corrected || options.budget) && needsEverySystem(options.corrected);
  int status = loadNavigationFiles(options, inputs, teaching ? runs.teaching.store.get() : nullptr,
                                   everySystem, err);
  if (status != kExitSuccess) return status;
  // The teaching model takes every record as its table has it: only the corrected model's
  // store loses the impossible ones.
  if (model.corrected || options.budget) dropImpossibleRecords(inputs.navigation, err);
  chooseRunSystems(options, model, inputs);
  // Systems named with --sistemas of which no file has a record would only find no ephemeris
  // in every epoch: refused as a navigation file without GPS records is.
  if (model.corrected && options.corrected.systems != 0) {
    bool any = false;
    for (int s = 0; s < kSystemCount; ++s) {
      any = any || ((options.corrected.systems >> s & 1u) != 0 && inputs.records[s] > 0);
    }
    if (!any) {
      std::fprintf(err,
                   "tavorin-lab: nenhum registro de navegacao de %s nos arquivos de "
                   "navegacao\ntavorin-lab: nada foi gravado\n",
                   systemNames(options.corrected.systems).c_str());
      return kExitRefused;
    }
  }
  // A system's code given for a system the default left out: said, as it is not used.
  for (int s = 1; s < kSystemCount; ++s) {
    if (options.observation.systemCode[s].empty() || (inputs.corrected.systems >> s & 1u) != 0) {
      continue;
    }
    std::fprintf(err,
                 "tavorin-lab: aviso: --codigo-%c sem uso: %s fica fora da solucao (sem "
                 "observacoes ou sem registros de navegacao)\n",
                 systemLetter(static_cast<GnssSystem>(s)), systemName(static_cast<GnssSystem>(s)));
  }
  inputs.observationFile = openInput(options.observationPath, err);
  if (!inputs.observationFile) return kExitRefused;
  inputs.observationReader =
      makeLineReader(inputs.observationFile.get(), InputChoice{InputRole::observation, {}});
  ConversionError error;
  // Every system the run may solve with comes out of the reader.
  ObservationOptions observation = options.observation;
  observation.systems = inputs.corrected.systems;
  if (!openEpochSource(inputs.observationReader, observation, model.capacity, inputs.source,
                       error)) {
    return refuse(err, options.observationPath, error);
  }
  const double* approx = inputs.source.approx;
  // Receiver software writes 0 0 0 for a position it does not know.
  if (!inputs.source.hasApprox || (approx[0] == 0.0 && approx[1] == 0.0 && approx[2] == 0.0)) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o cabecalho nao tem APPROX POSITION XYZ; o modelo "
                 "lineariza em (0, 0, 0)\n");
  }
  if ((model.corrected || options.budget) && !inputs.navigation.ionosphere.present &&
      options.corrected.ionosphere == IonosphereMode::klobuchar) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o cabecalho de navegacao nao tem ION ALPHA e ION BETA "
                 "(IONOSPHERIC CORR GPSA e GPSB): a ionosfera vem dos coeficientes padrao "
                 "(os de 2004-01-01)\n");
  }
  if (options.corrected.ionosphere == IonosphereMode::ionosphereFree && !inputs.perSystem &&
      !inputs.source.hasSecondCode) {
    std::fprintf(err,
                 "tavorin-lab: aviso: o arquivo de observacao nao tem P2: a combinacao livre "
                 "da ionosfera nao tem satelites\n");
  }
  if (options.corrected.ionosphere == IonosphereMode::ionosphereFree && inputs.perSystem) {
    // Of several systems, each its own second code: said of the systems without one.
    unsigned withoutSecond = 0;
    for (int s = 0; s < kSystemCount; ++s) {
      if (!inputs.source.codeType[s].empty() && inputs.source.secondType[s].empty()) {
        withoutSecond |= 1u << s;
      }
    }
    const std::string without = systemNames(inputs.corrected.systems & withoutSecond);
    if (!without.empty()) {
      std::fprintf(err,
                   "tavorin-lab: aviso: o arquivo de observacao nao tem segundo codigo de %s: "
                   "sem esses satelites na combinacao livre da ionosfera\n",
                   without.c_str());
    }
  }
  return kExitSuccess;
}

void setUpRuns(const LabInputs& inputs, ModelRuns& runs) {
  const double* approx = inputs.source.approx;
  runs.teaching.store->approx = ApproxPosition{approx[0], approx[1], approx[2]};
  setUpTeachingRun(runs.teaching);
  // Without the header's coefficients, a mean ionosphere is much nearer than none.
  const IonosphereCoefficients coefficients = inputs.navigation.ionosphere.present
                                                  ? inputs.navigation.ionosphere
                                                  : defaultIonosphereCoefficients();
  setUpCorrectedRun(inputs.navigation.store, {approx[0], approx[1], approx[2]}, coefficients,
                    inputs.corrected, runs.corrected, inputs.navigation.beidouIonosphere);
}

Reference referenceOf(const LabOptions& options, const EpochSource& source) {
  const double* at = options.hasReference ? options.reference : source.approx;
  Reference reference{at[0], at[1], at[2], {}, !options.hasReference};
  reference.geodetic = ecefToGeodetic(reference.x, reference.y, reference.z);
  return reference;
}

// How the corrected model was set, for the summary: every choice a run can differ by.
std::string describeCorrectedRun(const LabOptions& options, const LabInputs& inputs) {
  const CorrectedSettings& c = options.corrected;
  char text[512];
  std::string effects;
  for (const EffectName& e : kEffectNames) {
    if ((c.effects & e.effect) == 0) effects += (effects.empty() ? "" : ",") + std::string(e.name);
  }
  const char* free =
      inputs.perSystem ? "livre (com o segundo codigo de cada sistema)" : "livre (com P2)";
  const char* ionosphere = c.ionosphere == IonosphereMode::ionosphereFree ? free
                           : c.ionosphere == IonosphereMode::none         ? "nenhuma"
                           : inputs.navigation.ionosphere.present
                               ? "klobuchar (coeficientes do cabecalho)"
                               : "klobuchar (coeficientes padrao, os de 2004-01-01)";
  char residualTest[64] = "sem teste dos residuos";
  if (c.testProbability > 0.0) {
    std::snprintf(residualTest, sizeof residualTest, "qui-quadrado dos residuos a %g",
                  c.testProbability);
  }
  char pdop[32] = "sem limite de PDOP";
  if (c.pdopLimit > 0.0) std::snprintf(pdop, sizeof pdop, "PDOP ate %g", c.pdopLimit);
  std::snprintf(text, sizeof text,
                "Modelo completo: ionosfera %s; mascara %g graus; efeitos fora: %s; RAIM %s; "
                "teste: %s, %s",
                ionosphere, c.elevationMask, effects.empty() ? "nenhum" : effects.c_str(),
                c.raim ? "sim" : "nao", residualTest, pdop);
  if (!inputs.perSystem) return text;
  return std::string(text) + "; sistemas " + systemListText(inputs.corrected.systems);
}

// The summary's lines of each system: its code, its records, what the run left out.
std::unique_ptr<SystemLines> systemLinesOf(const LabInputs& inputs) {
  auto lines = std::make_unique<SystemLines>();
  lines->systems = inputs.corrected.systems;
  const EpochSource& source = inputs.source;
  for (int s = 0; s < kSystemCount; ++s) {
    lines->records[s] = inputs.records[s];
    if ((lines->systems & (1u << s)) == 0) continue;
    // The code, then the second code of the ionosphere-free combination and the one taken
    // where it is blank.
    lines->code[s] = source.codeType[s];
    if (!source.secondType[s].empty()) lines->code[s] += "/" + source.secondType[s];
    if (!source.fallbackType[s].empty()) lines->code[s] += "," + source.fallbackType[s];
  }
  lines->withoutRecords = inputs.withoutRecords;
  return lines;
}

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The systems a run's options say: those asked, or those the default found when there are
// others than GPS alone.
unsigned systemsWritten(const LabOptions& options, const LabInputs& inputs) {
  if (options.systemsAsked != 0) return options.systemsAsked;
  return inputs.perSystem ? inputs.corrected.systems : 0u;
}

ReportHeader reportHeaderOf(const LabOptions& options, const PositioningModel& model,
                            const LabInputs& inputs, const Reference& reference) {
  ReportHeader header;
  header.observation = baseName(options.observationPath);
  for (const std::string& path : options.navigationPaths) {
    header.navigation.push_back(baseName(path));
  }
  header.station = inputs.source.reader.header.markerName;
  header.model = model.name;
  header.options = runOptionsText(options, systemsWritten(options, inputs));
  char text[200];
  std::snprintf(text, sizeof text, "X = %.3f  Y = %.3f  Z = %.3f m (%s)", reference.x, reference.y,
                reference.z,
                reference.fromHeader ? "posicao aproximada do cabecalho" : "--referencia");
  header.reference = text;
  header.version = "tavorin-lab " TAVORIN_VERSION;
  return header;
}

// The consumers of the options, in the order their outputs come.
std::vector<std::unique_ptr<EpochConsumer>> makeConsumers(
    const LabOptions& options, const PositioningModel& model, const LabInputs& inputs,
    ModelRuns& runs, const Reference& reference, LabOutputs& outputs, std::FILE* out,
    std::FILE* err, const SummaryConsumer*& summaryOut) {
  std::vector<std::unique_ptr<EpochConsumer>> consumers;
  if (!options.summaryOnly) consumers.push_back(std::make_unique<TableConsumer>(out));
  if (options.detailEpoch > 0) {
    std::unique_ptr<GlonassChannels> channels;
    if (inputs.perSystem) {
      channels = std::make_unique<GlonassChannels>(glonassChannelsOf(inputs.navigation.store));
    }
    consumers.push_back(
        std::make_unique<DetailConsumer>(out, err, options.detailEpoch, std::move(channels)));
  }
  const unsigned systemColumns = inputs.perSystem ? inputs.corrected.systems : 0u;
  if (outputs.csv.file != nullptr) {
    consumers.push_back(std::make_unique<CsvConsumer>(outputs.csv.file, systemColumns));
  }
  std::unique_ptr<CorrectedSummary> corrected;
  if (model.corrected) {
    corrected = std::make_unique<CorrectedSummary>();
    corrected->tested = runs.corrected.options.solutionTest;
    corrected->description = describeCorrectedRun(options, inputs);
    corrected->raim = options.corrected.raim;
    corrected->screened = &runs.corrected.screened;
    corrected->impossibleRecords = inputs.navigation.impossibleRecords;
    if (inputs.perSystem) corrected->systems = systemLinesOf(inputs);
  }
  auto summary = std::make_unique<SummaryConsumer>(out, reference, model.name, inputs.source.reader,
                                                   std::move(corrected));
  const SummaryConsumer& points = *summary;
  summaryOut = summary.get();
  consumers.push_back(std::move(summary));
  if (outputs.kml.file != nullptr) {
    // The document is named by the file's base name, as a map viewer lists it.
    const std::string base = std::filesystem::path(options.observationPath).filename().string();
    consumers.push_back(std::make_unique<KmlConsumer>(outputs.kml.file, base, reference, points));
  }
  const BudgetConsumer* budget = nullptr;
  if (options.budget) {
    auto consumer =
        std::make_unique<BudgetConsumer>(out, inputs.corrected, runs, reference, model.teaching);
    if (inputs.perSystem) consumer->setSystemsWithoutRecords(inputs.withoutRecords);
    budget = consumer.get();
    consumers.push_back(std::move(consumer));
  }
  if (outputs.svg.file != nullptr) {
    const std::string name = std::filesystem::path(options.observationPath).filename().string();
    std::string how = "codigo " + options.observation.code;
    if (model.corrected) how += "; " + describeCorrectedRun(options, inputs).substr(17);
    consumers.push_back(std::make_unique<SvgConsumer>(
        outputs.svg.file, points, "tavorin-lab: " + name + ", modelo " + model.name, reference,
        how));
  }
  if (outputs.html.file != nullptr) {
    consumers.push_back(std::make_unique<ReportConsumer>(
        outputs.html.file, reportHeaderOf(options, model, inputs, reference), points, budget,
        runs.corrected, model.corrected, options.detailEpoch, options.commonScale));
  }
  return consumers;
}

// The epoch loop: each epoch read, solved and handed to every consumer. Returns the epochs
// read, with error set when the observation file was refused.
long runEpochs(EpochSource& source, const PositioningModel& model, ModelRuns& runs,
               const Reference& reference, long detailEpoch,
               const std::vector<std::unique_ptr<EpochConsumer>>& consumers, std::FILE* err,
               ConversionError& error) {
  Progress progress;
  progress.terminal = isatty(fileno(err)) != 0;
  MeasurementEpoch epoch;
  std::vector<SatelliteDetail> detail;  // of --detalhe's epoch only
  SolvedEpoch solved;
  solved.epoch = &epoch;
  solved.corrected = model.corrected ? &runs.corrected.lastOutcome : nullptr;
  while (readEpoch(source, epoch, error)) {
    ++solved.number;
    std::vector<SatelliteDetail>* rows =
        model.corrected && solved.number == detailEpoch ? &detail : nullptr;
    solved.detail = rows;
    solved.result = model.solveEpoch(runs, epoch, rows);
    solved.enu = enuOf(solved.result, reference);
    for (const auto& consumer : consumers) consumer->take(solved);
    progress.update(err, solved.number, epoch);
  }
  progress.finish(err);
  return solved.number;
}

// The systems a run used, for its row of the table: written when the run could use others
// than GPS alone, or --sistemas was given.
unsigned systemsUsed(const LabOptions& options, const LabInputs& inputs,
                     const SummaryConsumer& summary) {
  if (options.systemsAsked == 0 && !inputs.perSystem) return 0u;
  const unsigned used = summary.systemTotals().systemsUsed;
  return used != 0 ? used : inputs.corrected.systems;
}

// The refusal of a run that read no epoch, with why the reader stopped where it tells.
ConversionError noEpochError(const LabInputs& inputs) {
  const ObservationReader& reader = inputs.source.reader;
  ConversionError error;
  error.message = "nenhuma epoca lida: nenhuma epoca com satelite GPS com o codigo " +
                  reader.codeType + " dentro das opcoes dadas";
  if (inputs.perSystem) {
    error.message = "nenhuma epoca lida: nenhuma epoca com satelite dos sistemas " +
                    systemListText(inputs.corrected.systems) +
                    " com o codigo do seu sistema dentro das opcoes dadas";
  }
  if (reader.counts.stoppedInsideEpoch) {
    error.message += "; o arquivo termina dentro da epoca da linha " +
                     std::to_string(reader.counts.cutEpochLine);
  }
  return error;
}

// What the reader said of the observation file once it was read.
void printObservationWarnings(const LabOptions& options, const EpochSource& source,
                              std::FILE* err) {
  const ObservationReader& reader = source.reader;
  printWarnings(err, options.observationPath, reader.warnings, reader.warningCount);
  const ObservationCounts& counts = reader.counts;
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
}

}  // namespace

int runLab(const LabOptions& options, std::FILE* out, std::FILE* err) {
  const PositioningModel* found = findPositioningModel(options.model);
  const PositioningModel& model = found != nullptr ? *found : kPositioningModels[0];
  if (!checkOutputTargets(options, err)) return kExitUsage;
  const std::string& svg = options.svgPath;
  if (!svg.empty() && (svg.size() < 4 || svg.compare(svg.size() - 4, 4, ".svg") != 0)) {
    std::fprintf(err, "tavorin-lab: aviso: --grafico grava SVG; %s tera conteudo SVG\n",
                 svg.c_str());
  }
  ModelRuns runs;
  LabInputs inputs;
  const int opened = openInputs(options, model, inputs, runs, err);
  if (opened != kExitSuccess) return opened;
  setUpRuns(inputs, runs);
  const Reference reference = referenceOf(options, inputs.source);
  LabOutputs outputs;
  if (!openLabOutputs(options, outputs, err)) return kExitRefused;
  const SummaryConsumer* summary = nullptr;
  const auto consumers =
      makeConsumers(options, model, inputs, runs, reference, outputs, out, err, summary);
  for (const auto& consumer : consumers) consumer->start();
  ConversionError error;
  const long epochs =
      runEpochs(inputs.source, model, runs, reference, options.detailEpoch, consumers, err, error);
  if (error.message.empty() && epochs == 0) error = noEpochError(inputs);
  if (!error.message.empty()) {
    discardLabOutputs(outputs);
    return refuse(err, options.observationPath, error);
  }
  printObservationWarnings(options, inputs.source, err);
  for (const auto& consumer : consumers) {
    if (!consumer->good()) {
      discardLabOutputs(outputs);
      std::fprintf(err, "tavorin-lab: nao foi possivel gravar o arquivo temporario das epocas\n");
      return kExitRefused;
    }
  }
  for (const auto& consumer : consumers) consumer->finish();
  // A standard output that failed fails the run as well (main says so), and places nothing.
  if (std::fflush(out) != 0 || std::ferror(out) != 0) {
    discardLabOutputs(outputs);
    return kExitRefused;
  }
  if (!placeLabOutputs(outputs, err)) return kExitRefused;
  if (!options.tablePath.empty() &&
      !appendTableRow(
          options.tablePath, tableHeader(),
          tableRow(options, inputs.source.reader.header.markerName, summary->points(),
                   summary->summary(), model.name, systemsUsed(options, inputs, *summary)),
          err)) {
    return kExitRefused;
  }
  return kExitSuccess;
}
