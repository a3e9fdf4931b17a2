/*
 * Writes the adjusted coordinates and receiver clock error of each epoch in use to a file the user
 * names. saveResults runs the dialogue and owns the file handle; for each accepted name it opens
 * the file, hands it to writeResults and closes it, and it leaves its loop only after both the
 * write and the close succeed. Names that reach a loaded input file are refused before anything is
 * opened.
 */
#include "positioning/results_writer.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "format/number_format.h"

namespace {

// 0xF3 is the o with acute accent of ISO 8859-1.
constexpr char kHeader[] = "\r\nCoordenadas Ajustadas e Erro do Rel\xF3gio do Receptor:\r\n";

// An undetermined value is written as "nan", never "-nan": the sign of a NaN means nothing.
double withoutNanSign(double value) { return std::isnan(value) ? std::fabs(value) : value; }

// True when name reaches a file option 1 or 3 loaded, by any spelling or link; its kind.
const char* loadedFileKind(const DataStore& store, const std::string& name) {
  struct stat found {};
  // A name that stat cannot find matches no loaded file, so a new file name passes.
  if (stat(name.c_str(), &found) != 0) return nullptr;
  const auto is = [&found](const LoadedFile& loaded) {
    // Device and inode identify the file itself, which is how another path or a link to it is
    // caught.
    return loaded.present != 0 && loaded.device == static_cast<std::uint64_t>(found.st_dev) &&
           loaded.inode == static_cast<std::uint64_t>(found.st_ino);
  };
  if (is(store.observationFile)) return "observacao";
  if (is(store.navigationFile)) return "navegacao";
  return nullptr;
}

}  // namespace

bool writeResults(const DataStore& store, std::FILE* file) {
  bool ok = std::fputs(kHeader, file) >= 0;
  const int count = epochsInUse(store);
  for (int j = 0; j < count && ok; ++j) {
    const EpochSolution& s = store.solutions[j];
    TextWriter lines(file);
    lines.text("\r\nEpoca ").integer(j + 1).text("\r\n");
    lines.text("X = ").fixed(withoutNanSign(s.x), 3, 6);
    lines.text(" m\r\nY = ").fixed(withoutNanSign(s.y), 3, 6);
    lines.text(" m\r\nZ = ").fixed(withoutNanSign(s.z), 3, 6).text(" m\r\nREC = ");
    lines.exponent(withoutNanSign(s.receiverClock), 5, 1).text(" seg\r\n");
    // One flush per epoch; a failure here ends the loop before the next epoch is formatted.
    ok = lines.flush();
  }
  return ok;
}

void saveResults(const DataStore& store, std::FILE* out) {
  for (;;) {
    std::fputs("\n Salvar Como (Nome.txt): ", out);
    const std::string name = console::readWord();
    // This test has to come before fopen, because mode "w" empties an existing file at once.
    if (const char* kind = loadedFileKind(store, name)) {
      std::fputs("\nArquivo Inexistente!", out);
      console::reportProblem(
          "\n%s e o arquivo de %s carregado: os resultados nao sao gravados sobre ele; "
          "informe outro nome.\n",
          name.c_str(), kind);
      continue;
    }
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
      std::fputs("\nArquivo Inexistente!", out);
      continue;
    }
    const bool written = writeResults(store, file);
    // Buffered text may reach the disk only at fclose, so its result counts too; the file is
    // closed even after a failed write.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return;
    std::fputs("\nArquivo Inexistente!", out);
    console::reportProblem("\nFalha ao gravar o arquivo de resultados %s; informe outro nome.\n",
                           name.c_str());
  }
}
