/*
 * Manages the lab's output files as one set, so that a failed run does not leave half of them.
 * checkOutputTargets comes first and compares names; openLabOutputs then opens the requested
 * files, and the run ends in either placeLabOutputs or discardLabOutputs. An empty target in an
 * OutputFile marks an output that was not asked for, and the placing step skips it.
 */
#include "lab/lab_outputs.h"

#include <string>

bool checkOutputTargets(const LabOptions& options, std::FILE* err) {
  // The table path is checked here although openLabOutputs does not open it.
  const std::string* targets[] = {&options.csvPath, &options.svgPath, &options.kmlPath,
                                  &options.reportPath, &options.tablePath};
  for (const std::string* target : targets) {
    if (target->empty()) continue;
    bool input = sameFile(*target, options.observationPath);
    for (const std::string& navigation : options.navigationPaths) {
      input = input || sameFile(*target, navigation);
    }
    if (input) {
      std::fprintf(err, "tavorin-lab: a saida %s e um dos arquivos de entrada\n", target->c_str());
      return false;
    }
    // Compared by address, so a path is not matched with itself, while two options holding the
    // same text still are.
    for (const std::string* other : targets) {
      // Two outputs of one file would be written over each other; a device may take both.
      if (other != target && !other->empty() && outputsCollide(*target, *other)) {
        std::fprintf(err, "tavorin-lab: %s pedido para duas saidas\n", target->c_str());
        return false;
      }
    }
  }
  return true;
}

bool openLabOutputs(const LabOptions& options, LabOutputs& outputs, std::FILE* err) {
  const std::pair<const std::string*, OutputFile*> wanted[] = {
      {&options.csvPath, &outputs.csv},
      {&options.svgPath, &outputs.svg},
      {&options.kmlPath, &outputs.kml},
      {&options.reportPath, &outputs.html}};
  for (const auto& [path, file] : wanted) {
    if (path->empty()) continue;
    if (!openOutputFile(*path, *file)) {
      // Drops the files opened earlier in the list as well.
      discardLabOutputs(outputs);
      std::fprintf(err, "tavorin-lab: %s\n", openFailureText(*file).c_str());
      return false;
    }
  }
  return true;
}

bool placeLabOutputs(LabOutputs& outputs, std::FILE* err) {
  // Every output closed before any is renamed, so a failed write leaves none of them.
  OutputFile* files[] = {&outputs.csv, &outputs.svg, &outputs.kml, &outputs.html};
  for (OutputFile* file : files) {
    if (!file->target.empty() && !closeOutputFile(*file)) {
      std::fprintf(err, "tavorin-lab: erro ao gravar %s; nada foi gravado\n", file->target.c_str());
      discardLabOutputs(outputs);
      return false;
    }
  }
  bool placed = true;
  // A failed rename does not stop the loop: the remaining outputs are still placed and the result
  // is false.
  for (OutputFile* file : files) {
    if (!file->target.empty() && !placeOutputFile(*file)) {
      std::fprintf(err, "tavorin-lab: nao foi possivel gravar %s\n", file->target.c_str());
      placed = false;
    }
  }
  return placed;
}

// Calls discardOutputFile on outputs that may not have been opened, as happens when openLabOutputs
// fails early.
void discardLabOutputs(LabOutputs& outputs) {
  discardOutputFile(outputs.csv);
  discardOutputFile(outputs.svg);
  discardOutputFile(outputs.kml);
  discardOutputFile(outputs.html);
}
