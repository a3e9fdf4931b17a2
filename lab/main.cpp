#include <cstdio>
#include <string>
#include <vector>

#include "lab/command_line.h"
#include "lab/lab_run.h"

int main(int argc, char** argv) {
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
    return kExitSuccess;
  }
  return runLab(options, stdout, stderr);
}
