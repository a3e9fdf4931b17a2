#include "positioning/results_writer.h"

#include <cmath>
#include <string>

#include "console/console.h"
#include "format/number_format.h"

namespace {

// 0xF3 is the o with acute accent of ISO 8859-1.
constexpr char kHeader[] = "\r\nCoordenadas Ajustadas e Erro do Rel\xF3gio do Receptor:\r\n";

// An undetermined value is written as "nan", never "-nan": the sign of a NaN means nothing.
double withoutNanSign(double value) { return std::isnan(value) ? std::fabs(value) : value; }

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
    ok = lines.flush();
  }
  return ok;
}

void saveResults(const DataStore& store, std::FILE* out) {
  for (;;) {
    std::fputs("\n Salvar Como (Nome.txt): ", out);
    const std::string name = console::readWord();
    std::FILE* file = std::fopen(name.c_str(), "w");
    if (file == nullptr) {
      std::fputs("\nArquivo Inexistente!", out);
      continue;
    }
    const bool written = writeResults(store, file);
    const bool closed = std::fclose(file) == 0;
    if (written && closed) return;
    std::fputs("\nArquivo Inexistente!", out);
    console::reportProblem("\nFalha ao gravar o arquivo de resultados %s; informe outro nome.\n",
                           name.c_str());
  }
}
