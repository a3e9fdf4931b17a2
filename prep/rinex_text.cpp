/*
 * Copies decoded RINEX text to the output chunk by chunk, unchanged, while counting lines and
 * bytes for a short report in Portuguese. Only the first chunk is checked for the version label,
 * before anything is written, so input that is not RINEX leaves the output untouched.
 */
#include "prep/rinex_text.h"

#include <algorithm>
#include <cstring>

#include "rinex_std/rinex_fields.h"

bool copyRinexText(LineReader& in, std::FILE* out, RinexTextReport& report,
                   ConversionError& error) {
  std::string_view text;
  bool first = true;
  while (readNextText(in, text, error)) {
    if (first) {
      first = false;
      std::string_view line = text.substr(0, text.find('\n'));
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!hasLabel(line, "RINEX VERSION / TYPE")) {
        error = ConversionError{1,
                                "nao e um arquivo RINEX: a primeira linha nao tem RINEX "
                                "VERSION / TYPE nas colunas 61-80"};
        return false;
      }
      report.layers = inputLayers(in);
    }
    report.lines += static_cast<long>(std::count(text.begin(), text.end(), '\n'));
    report.bytes += text.size();
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
      error = ConversionError{0, "erro ao gravar o arquivo de saida"};
      return false;
    }
  }
  // The read loop ends the same way at end of input and on failure; only the message tells them
  // apart, so error must arrive empty.
  if (!error.message.empty()) return false;
  if (first) {
    error = ConversionError{0, "arquivo vazio: nao e um arquivo RINEX"};
    return false;
  }
  // Counting newlines misses an unterminated last line: "a\nb" has one newline but two lines. This
  // needs text to still hold the last chunk.
  if (!text.empty() && text.back() != '\n') ++report.lines;
  return true;
}

void printRinexTextReport(std::FILE* out, const RinexTextReport& report) {
  std::fprintf(out, "Lido de: %s\n",
               report.layers.empty() ? "texto RINEX (copiado como esta)" : report.layers.c_str());
  std::fprintf(out, "Escritas %ld linhas (%llu bytes)\n", report.lines, report.bytes);
}
