// Reads a navigation file as whitespace-separated words, not by columns. The standard
// column layout has its own reader in rinex_std/; the two read different layouts and stay
// apart on purpose.
#include "rinex/navigation_reader.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "console/console.h"
#include "rinex/field_scanner.h"
#include "rinex/header_facts.h"
#include "rinex/input_file.h"
#include "rinex/plain_number.h"
#include "rinex/token_reading.h"

namespace {

// Width of a RINEX 2 value field; no value is longer.
constexpr std::size_t kMaxValueLength = 19;
// Slots up to the transmission time must be present; writers may stop the last orbit line
// after it.
constexpr int kRequiredValues = 28;

enum class RecordOutcome { kRead, kNoMoreRecords, kStopped };

constexpr ReadingUnit kRecords{"Registro", "nao lido", "Registros lidos",
                               "nenhum registro lido; a tabela de efemerides fica como estava",
                               nullptr};

// Reading state of one file; number counts the records.
struct NavigationReading : TokenReading {
  std::string_view text;  // value text as read, valid until the next read
  std::string converted;  // its copy for the in-place conversion, when longer than a field
};

bool isDigits(std::string_view text) {
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return !text.empty();
}

// A token of digits alone is the PRN that starts the next record; values carry a point.
bool startsRecord(NavigationReading& r) {
  if (!isDigits(r.text)) return false;
  const int next = peekChar(r.in);
  return next == EOF || std::isspace(next);
}

std::string valueField(int slot) { return "valor " + std::to_string(slot + 1); }

// parseDExponentValue on the text: in one pass when it is plain, else on a copy.
bool convertValue(NavigationReading& r, double& value) {
  if (r.text.size() <= kMaxValueLength) {
    if (convertPlainNumber(r.text, true, value)) return true;
    char token[kMaxValueLength + 1];
    std::memcpy(token, r.text.data(), r.text.size());
    token[r.text.size()] = '\0';
    return parseDExponentValue(token, value);
  }
  r.converted.assign(r.text.data(), r.text.size());
  return parseDExponentValue(&r.converted[0], value);
}

void clearFrom(EphemerisRecord& record, int slot) {
  for (int j = slot; j < kEphemerisValues; ++j) record.values[j] = 0.0;
}

// The 31 values; a record may end after slot 27 at the next record or the end of the file.
RecordOutcome readValues(NavigationReading& r, EphemerisRecord& record) {
  for (int j = 0; j < kEphemerisValues; ++j) {
    // The usual value, a plain number, is read and converted in one pass.
    if (scanPlainValue(r.in, record.values[j])) continue;
    if (!scanValueText(r.in, r.text)) {
      if (j >= kRequiredValues) {
        clearFrom(record, j);
        return RecordOutcome::kRead;
      }
      reportUnitProblem(r, "falta o campo " + valueField(j) + " (fim do arquivo)");
      return RecordOutcome::kStopped;
    }
    if (startsRecord(r)) {
      putBackText(r.in, r.text);
      if (j >= kRequiredValues) {
        clearFrom(record, j);
        return RecordOutcome::kRead;
      }
      reportUnitProblem(r, "o registro tem so " + std::to_string(j) + " valores antes de " +
                               quoteText(r.text) + ", que parece o PRN do registro seguinte");
      return RecordOutcome::kStopped;
    }
    if (!convertValue(r, record.values[j])) {
      reportUnitProblem(
          r, "o campo " + valueField(j) + " nao e um numero (" + quoteText(r.text) + ")");
      return RecordOutcome::kStopped;
    }
    if (r.text.size() > kMaxValueLength) {
      reportUnitProblem(
          r, "o campo " + valueField(j) + " (" + quoteText(r.text) + ") tem mais de 19 caracteres");
      return RecordOutcome::kStopped;
    }
  }
  return RecordOutcome::kRead;
}

RecordOutcome readRecord(NavigationReading& r, EphemerisRecord& record) {
  if (atEndOfText(r.in)) return RecordOutcome::kNoMoreRecords;
  if (!readIntField(r, "PRN", record.prn) || !readIntField(r, "ano", record.year) ||
      !readIntField(r, "mes", record.month) || !readIntField(r, "dia", record.day) ||
      !readIntField(r, "hora", record.hour) || !readIntField(r, "minuto", record.minute)) {
    return RecordOutcome::kStopped;
  }
  double seconds = 0.0;
  if (!scanDouble(r.in, seconds)) {
    reportMissingField(r, "segundos");
    return RecordOutcome::kStopped;
  }
  record.second = static_cast<float>(seconds);
  return readValues(r, record);
}

// Skips the header; false, with a message, when the file cannot be read as RINEX 2.
bool acceptHeader(NavigationReading& r) {
  HeaderFacts facts;
  std::string token;
  if (!skipHeader(r, facts, token)) return false;
  const char* kind = describeFileType(facts.fileType);
  if (kind != nullptr && facts.fileType != 'N') {
    console::reportProblem(
        "\nArquivo de %s (tipo %c na linha RINEX VERSION / TYPE), nao de navegacao GPS: %s"
        "nenhum registro lido; a tabela de efemerides fica como estava.\n",
        kind, facts.fileType, facts.fileType == 'O' ? "use a opcao 1 para le-lo; " : "");
    return false;
  }
  if (isLaterRinexVersion(facts)) {
    console::reportProblem(
        "\nArquivo RINEX versao %s: este leitor aceita somente a versao 2; nenhum registro "
        "lido; a tabela de efemerides fica como estava.\nPara ler um arquivo de navegacao "
        "RINEX 3, converta-o antes: tavorin-prep nav ARQUIVO SAIDA\n",
        facts.version.c_str());
    return false;
  }
  return true;
}

}  // namespace

bool parseDExponentValue(char* token, double& result) {
  for (std::size_t i = 0; i < kMaxValueLength && token[i] != '\0'; ++i) {
    if (token[i] == 'D') token[i] = 'E';
  }
  return convertReal(token, result) != token;
}

void readEphemerides(std::FILE* file, DataStore& store) {
  NavigationReading r{{makeFieldScanner(file), &kRecords, 0}, {}, {}};
  if (!acceptHeader(r)) return;
  int count = 0;
  for (;;) {
    r.number = count + 1;
    if (count == kMaxEphemerides) {
      if (!atEndOfText(r.in)) {
        console::reportProblem(
            "\nTabela de efemerides cheia: %d registros lidos; o resto do arquivo foi "
            "ignorado.\n",
            count);
      }
      break;
    }
    EphemerisRecord record{};
    if (readRecord(r, record) != RecordOutcome::kRead) break;
    store.ephemerides[count] = record;
    ++count;
  }
  store.ephemerisCount = count;
}

void readNavigationFile(DataStore& store) {
  std::fputs("\n\n\n          Lendo arquivo RINEX NAVEGACAO... \n\n", stdout);
  std::fputs("\n\n\tENTRADA - Nome do arquivo de navegacao: ", stdout);
  const std::string name = console::readWord();
  std::FILE* file = openInputFile(name);
  if (file == nullptr) return;
  store.navigationFile = identityOf(file);
  readEphemerides(file, store);
  if (std::ferror(file)) console::reportProblem("\nErro de leitura no arquivo %s.\n", name.c_str());
  std::fclose(file);
}
