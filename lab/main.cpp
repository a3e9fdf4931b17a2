/*
 * Turns the command line into LabOptions, then prints the usage text or runs the lab. Both of
 * those paths end in withStandardOutput, which replaces the status with kExitRefused when standard
 * output did not take the text; a command line that does not parse writes to stderr and returns
 * kExitUsage directly.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "lab/command_line.h"
#include "lab/lab_run.h"
#include "output/output_file.h"

namespace {

// The status, or 1 with a message when standard output did not take what was written.
int withStandardOutput(int status) {
  if (standardOutputWritten()) return status;
  std::fprintf(stderr, "tavorin-lab: erro ao gravar a saida padrao\n");
  return kExitRefused;
}

}  // namespace

int main(int argc, char** argv) {
  reserveStandardStreams();
  installOutputSignalHandlers("tavorin-lab");
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  LabOptions options;
  std::string message;
  if (!parseLabCommandLine(arguments, options, message)) {
    std::fprintf(stderr, "tavorin-lab: %s\nUse tavorin-lab --help para ver o uso.\n",
                 message.c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(labUsageText().c_str(), stdout);
    return withStandardOutput(kExitSuccess);
  }
  return withStandardOutput(runLab(options, stdout, stderr));
}
