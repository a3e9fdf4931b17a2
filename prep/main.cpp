/*
 * Turns one command line into one converted file and an exit status: 2 when the arguments are
 * refused, 1 when opening, converting or writing fails, 0 otherwise. The input is read through a
 * LineReader and one of three converters, picked by the subcommand, writes to the stream of an
 * OutputFile. The steps have a fixed order: the output is closed, then either discarded or placed
 * under its name, and the reports are printed after that. Failures and warnings go to standard
 * error, the usage text and reports to standard output.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "output/output_file.h"
#include "prep/command_line.h"
#include "prep/nav_converter.h"
#include "prep/obs_converter.h"
#include "prep/rinex_text.h"
#include "rinex_std/line_reader.h"

namespace {

// count is the total found, while warnings may hold just the first of them. With 20 kept out of
// 57, the 20 are printed and a last line tells of 37 more.
void printWarnings(const std::string& file, const std::vector<ReaderWarning>& warnings,
                   long count) {
  for (const ReaderWarning& warning : warnings) {
    std::fprintf(stderr, "tavorin-prep: aviso na linha %ld de %s: %s\n", warning.line, file.c_str(),
                 warning.message.c_str());
  }
  if (count > static_cast<long>(warnings.size())) {
    std::fprintf(stderr, "tavorin-prep: e mais %ld avisos\n",
                 count - static_cast<long>(warnings.size()));
  }
}

int reportFailure(const std::string& file, const ConversionError& error) {
  if (error.line > 0) {
    std::fprintf(stderr, "tavorin-prep: erro na linha %ld de %s: %s\n", error.line, file.c_str(),
                 error.message.c_str());
  } else {
    std::fprintf(stderr, "tavorin-prep: %s: %s\n", file.c_str(), error.message.c_str());
  }
  std::fprintf(stderr, "tavorin-prep: nada foi gravado\n");
  return 1;
}

// 0, or 1 with a message when standard output did not take the report.
int reportStandardOutput() {
  if (standardOutputWritten()) return 0;
  std::fprintf(stderr, "tavorin-prep: erro ao gravar a saida padrao\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  reserveStandardStreams();
  installOutputSignalHandlers("tavorin-prep");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CommandLine command;
  std::string message;
  if (!parseCommandLine(arguments, command, message)) {
    std::fprintf(stderr, "tavorin-prep: %s\nUse tavorin-prep --help para ver o uso.\n",
                 message.c_str());
    return 2;
  }
  if (command.help) {
    std::fputs(usageText(), stdout);
    return reportStandardOutput();
  }
  // Compared before either file is opened, so a refusal here has touched neither of them.
  if (sameFile(command.input, command.output)) {
    std::fprintf(stderr, "tavorin-prep: ENTRADA e SAIDA sao o mesmo arquivo: %s\n",
                 command.input.c_str());
    return 2;
  }
  std::FILE* in = std::fopen(command.input.c_str(), "rb");
  if (in == nullptr) {
    std::fprintf(stderr, "tavorin-prep: nao foi possivel abrir %s\n", command.input.c_str());
    return 1;
  }
  // Written to a temporary beside the output and renamed at the end, so a refused input
  // never leaves a partial file under the output's name; a device, a pipe or a link through
  // /dev is written in place.
  OutputFile output;
  // From here on each way out has to deal with both files; this one still has the input to close.
  if (!openOutputFile(command.output, output)) {
    std::fclose(in);
    std::fprintf(stderr, "tavorin-prep: %s\n", openFailureText(output).c_str());
    return 1;
  }
  std::FILE* out = output.file;
  // From a zip: the member named, else the one the subcommand reads.
  const InputRole role = command.rinex        ? InputRole::any
                         : command.navigation ? InputRole::navigation
                                              : InputRole::observation;
  LineReader reader = makeLineReader(in, InputChoice{role, command.member});
  ConversionError error;
  ObservationReport observationReport;
  NavigationReport navigationReport;
  RinexTextReport textReport;
  // The converter sees the input path just through its options; it ends up in the ORIGEM comment
  // of the header.
  command.observation.sourceName = command.input;
  bool converted =
      command.rinex ? copyRinexText(reader, out, textReport, error)
      : command.navigation
          ? convertNavigation(reader, out, command.input, navigationReport, error)
          : convertObservations(reader, out, command.observation, observationReport, error);
  std::fclose(in);
  // The close comes first in the condition so that it runs after a failed conversion too. Its own
  // failure becomes the error only when the conversion succeeded; otherwise the converter's
  // message, which may name a line, would be lost.
  if (!closeOutputFile(output) && converted) {
    converted = false;
    error = ConversionError{0, "erro ao gravar o arquivo de saida"};
  }
  if (!converted) {
    discardOutputFile(output);
    return reportFailure(command.input, error);
  }
  if (!placeOutputFile(output)) {
    std::fprintf(stderr, "tavorin-prep: nao foi possivel gravar %s\n", command.output.c_str());
    return 1;
  }
  std::printf("tavorin-prep %s: %s -> %s\n",
              command.rinex        ? "rinex"
              : command.navigation ? "nav"
                                   : "obs",
              command.input.c_str(), command.output.c_str());
  if (!command.rinex && decodesInput(reader)) {
    std::printf("Lido de: %s\n", inputLayers(reader).c_str());
  }
  if (command.rinex) {
    printRinexTextReport(stdout, textReport);
  } else if (command.navigation) {
    printNavigationReport(stdout, navigationReport);
    printWarnings(command.input, navigationReport.warnings, navigationReport.warningCount);
  } else {
    // The warnings come before the report here, because the report refers to them as "avisos
    // acima".
    printWarnings(command.input, observationReport.warnings, observationReport.warningCount);
    printObservationReport(stdout, command.observation, observationReport);
    // A warning and not a failure: the file is complete and the exit status does not change.
    if (observationReport.epochsWritten > kMaxEpochs) {
      std::fprintf(stderr,
                   "tavorin-prep: aviso: %ld epocas escritas, mas o tavorin le no maximo %d (as "
                   "primeiras); o tavorin-lab le todas\n",
                   observationReport.epochsWritten, kMaxEpochs);
    }
    if (observationReport.read.stoppedInsideEpoch) {
      std::fprintf(stderr,
                   "tavorin-prep: aviso: %s termina dentro da epoca da linha %ld (falta parte "
                   "das observacoes); essa epoca foi descartada, as anteriores foram gravadas\n",
                   command.input.c_str(), observationReport.read.cutEpochLine);
    }
  }
  // The output is already in place by now, so a status of 1 from here speaks of the lost report
  // and not of the converted file.
  return reportStandardOutput();
}
