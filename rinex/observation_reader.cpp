// Reads an observation file as whitespace-separated words, not by columns. The standard
// column layout has its own reader in rinex_std/; the two read different layouts and stay
// apart on purpose.
#include "rinex/observation_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "console/console.h"
#include "format/number_format.h"
#include "rinex/field_scanner.h"
#include "rinex/header_facts.h"
#include "rinex/header_label.h"
#include "rinex/input_file.h"
#include "rinex/plain_number.h"
#include "rinex/token_reading.h"

namespace {

// An epoch line holds at most 12 list entries; the rest follow on continuation lines.
constexpr int kEntriesOnEpochLine = 12;
// Two count digits bound the list.
constexpr int kMaxListedSatellites = 99;

struct ListEntry {
  char system;  // system letter as written
  int prn;
};

// The satellite list of one epoch: declared count and the entries read so far.
struct SatelliteList {
  int count;
  int filled;
  ListEntry entries[kMaxListedSatellites];
};

// The way out for files laid out as RINEX 2 or 3 are written, not as this reader takes them.
constexpr char kConvertFirst[] =
    "Para ler um arquivo RINEX 2 ou 3 como o receptor o grava, converta-o antes: "
    "tavorin-prep obs ARQUIVO SAIDA\n";

// A field the reader cannot take is a layout it does not read, so its message ends with the
// way out.
constexpr ReadingUnit kEpochs{"Epoca", "nao lida", "Epocas lidas", "nenhuma epoca lida",
                              kConvertFirst};

// Reading state of one file; number counts the epochs.
struct ObservationReading : TokenReading {
  bool otherSystemsReported;
  bool overflowReported;
  std::string token;
};

// A field's name for a message, "primeiro valor do satelite G05" with a satellite; put
// together only when a message is written, so that reading allocates nothing.
std::string fieldName(const char* field, const ListEntry* satellite) {
  std::string name = field;
  if (satellite != nullptr) {
    char text[8];
    std::snprintf(text, sizeof text, "%c%02d", satellite->system, satellite->prn);
    name += std::string(" do satelite ") + text;
  }
  return name;
}

bool readDoubleField(ObservationReading& r, const char* field, const ListEntry* satellite,
                     double& value) {
  if (scanDouble(r.in, value)) return true;
  reportMissingField(r, fieldName(field, satellite));
  return false;
}

bool readWordField(ObservationReading& r, const char* field, const ListEntry* satellite = nullptr) {
  if (scanWord(r.in, r.token)) return true;
  reportUnitProblem(r, "falta o campo " + fieldName(field, satellite) + " (fim do arquivo)", true);
  return false;
}

bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

bool isOtherSystem(char system) {
  return std::string_view("RESCJI").find(system) != std::string_view::npos;
}

// One three-character entry: any system letter, then the PRN as two digits.
bool parseEntry(const ObservationReading& r, const char* text, ListEntry& entry) {
  if (!isDigit(text[1]) || !isDigit(text[2])) {
    reportUnitProblem(
        r, "PRN invalido na lista de satelites (" + quoteText(std::string(text, 3)) + ")");
    return false;
  }
  entry.system = text[0];
  entry.prn = (text[1] - '0') * 10 + (text[2] - '0');
  return true;
}

// The list token: one or two count digits and the entries of the epoch line. With 12 or
// more satellites the line is full, so what follows the twelfth entry is the clock offset.
bool parseListToken(const ObservationReading& r, const std::string& token, SatelliteList& list,
                    std::string& clockText) {
  if (!isDigit(token[0])) {
    reportUnitProblem(
        r, "a lista de satelites " + quoteText(token) + " nao comeca pelo numero de satelites");
    return false;
  }
  std::size_t start = 1;
  list.count = token[0] - '0';
  if (token.size() > 1 && isDigit(token[1])) {
    list.count = list.count * 10 + (token[1] - '0');
    start = 2;
  }
  const int onLine = std::min(list.count, kEntriesOnEpochLine);
  if (token.size() < start + 3 * static_cast<std::size_t>(onLine)) {
    reportUnitProblem(r, "a lista de satelites " + quoteText(token) +
                             " tem menos entradas que os " + std::to_string(list.count) +
                             " satelites declarados (PRN com branco no lugar do zero?)");
    return false;
  }
  for (list.filled = 0; list.filled < onLine; ++list.filled) {
    if (!parseEntry(r, token.c_str() + start + 3 * list.filled, list.entries[list.filled])) {
      return false;
    }
  }
  // Below 12 entries the clock offset field cannot touch the list: more text means the list
  // is not what its count says.
  const std::size_t listEnd = start + 3 * static_cast<std::size_t>(onLine);
  clockText = token.substr(listEnd);
  if (list.count < kEntriesOnEpochLine && !clockText.empty()) {
    reportUnitProblem(r, "a lista de satelites " + quoteText(token) + " tem mais texto que os " +
                             std::to_string(list.count) + " satelites declarados");
    return false;
  }
  return true;
}

// Continuation lines after the clock offset carry the entries beyond the twelfth.
bool readContinuation(ObservationReading& r, SatelliteList& list) {
  while (list.filled < list.count) {
    if (!readWordField(r, "continuacao da lista de satelites")) return false;
    const std::size_t entries = r.token.size() / 3;
    if (r.token.size() % 3 != 0 || entries > static_cast<std::size_t>(list.count - list.filled)) {
      reportUnitProblem(r, "a continuacao da lista de satelites " + quoteText(r.token) +
                               " nao tem as entradas que faltam (" +
                               std::to_string(list.count - list.filled) + ")");
      return false;
    }
    for (std::size_t k = 0; k < entries; ++k, ++list.filled) {
      if (!parseEntry(r, r.token.c_str() + 3 * k, list.entries[list.filled])) return false;
    }
  }
  return true;
}

bool readEpochLine(ObservationReading& r, ObservationEpoch& epoch, SatelliteList& list) {
  int flag = 0;
  if (!readIntField(r, "ano", epoch.year) || !readIntField(r, "mes", epoch.month) ||
      !readIntField(r, "dia", epoch.day) || !readIntField(r, "hora", epoch.hour) ||
      !readIntField(r, "minuto", epoch.minute)) {
    return false;
  }
  if (!scanFloat(r.in, epoch.second)) {
    reportMissingField(r, "segundos");
    return false;
  }
  if (!readIntField(r, "indicador da epoca", flag)) return false;
  if (!readWordField(r, "lista de satelites")) return false;
  std::string clockText;
  if (!parseListToken(r, r.token, list, clockText)) return false;
  double clockOffset = 0.0;
  if (clockText.empty()) {
    if (!scanDouble(r.in, clockOffset)) {
      const bool atEnd = atEndOfText(r.in);
      scanWord(r.in, r.token);
      const std::string what =
          atEnd ? "falta o campo deslocamento do relogio do receptor (fim do arquivo)"
                : "depois da lista de satelites vem " + quoteText(r.token) +
                      " no lugar do deslocamento do relogio do receptor";
      reportUnitProblem(r, what, atEnd);
      return false;
    }
  } else if (!isWholeNumber(clockText)) {
    reportUnitProblem(r, "o texto " + quoteText(clockText) +
                             " depois da lista de satelites nao e o deslocamento do relogio");
    return false;
  }
  return readContinuation(r, list);
}

// Four tokens per satellite; the third is the code pseudorange.
bool readSatelliteData(ObservationReading& r, const ListEntry& entry, double& pseudorange) {
  return readWordField(r, "primeiro valor", &entry) && readWordField(r, "segundo valor", &entry) &&
         readDoubleField(r, "pseudodistancia", &entry, pseudorange) &&
         readWordField(r, "quarto valor", &entry);
}

void warnOtherSystem(ObservationReading& r, char system) {
  if (r.otherSystemsReported) return;
  r.otherSystemsReported = true;
  console::reportProblem(
      "\nAviso: a epoca %d lista satelites de outro sistema (letra %c); seus dados sao lidos e "
      "descartados, e so os satelites GPS ficam nas epocas.\n",
      r.number, system);
}

void warnOverflow(ObservationReading& r, int gpsCount) {
  if (r.overflowReported) return;
  r.overflowReported = true;
  console::reportProblem(
      "\nAviso: a epoca %d tem %d satelites GPS; so os %d primeiros de cada epoca sao "
      "guardados.\n",
      r.number, gpsCount, kMaxSatellites);
}

bool readEpoch(ObservationReading& r, ObservationEpoch& epoch) {
  SatelliteList list;
  if (!readEpochLine(r, epoch, list)) return false;
  int stored = 0;
  int gpsCount = 0;
  for (int k = 0; k < list.count; ++k) {
    const ListEntry& entry = list.entries[k];
    double pseudorange = 0.0;
    if (!readSatelliteData(r, entry, pseudorange)) return false;
    if (isOtherSystem(entry.system)) {
      warnOtherSystem(r, entry.system);
      continue;
    }
    ++gpsCount;
    if (stored == kMaxSatellites) continue;
    epoch.prn[stored] = entry.prn;
    epoch.pseudorange[stored] = pseudorange;
    ++stored;
  }
  if (gpsCount > kMaxSatellites) warnOverflow(r, gpsCount);
  epoch.satelliteCount = stored;
  return true;
}

// A coordinate from a window token; placeholder and text give 0.0, with a warning.
double windowCoordinate(const std::string& token, bool placeholder, char axis) {
  char* end = nullptr;
  const double value = std::strtod(token.c_str(), &end);
  if (!placeholder && end == token.c_str()) {
    console::reportProblem("\nAviso: a coordenada aproximada %c (%s) nao e um numero e fica 0.\n",
                           axis, quoteText(token).c_str());
  }
  return value;
}

// Names a file whose version line says it holds no observations; false for any other.
bool reportOtherFileType(const HeaderFacts& facts) {
  const char* kind = describeFileType(facts.fileType);
  if (kind == nullptr || facts.fileType == 'O') return false;
  console::reportProblem(
      "\nArquivo de %s (tipo %c na linha RINEX VERSION / TYPE), nao de observacao: %snenhuma "
      "epoca lida.\n",
      kind, facts.fileType, facts.fileType == 'N' ? "use a opcao 3 para le-lo; " : "");
  return true;
}

// The three tokens before the first one matching APPROX are X, Y and Z.
bool readApproxPosition(ObservationReading& r, HeaderFacts& facts, ApproxPosition& approx) {
  std::string window[3] = {"nadax", "naday", "nadaz"};
  int tokensBefore = 0;
  bool startsLine = false;
  for (;;) {
    if (!scanWord(r.in, r.token, startsLine)) {
      finishHeader(facts);
      if (!reportOtherFileType(facts)) {
        console::reportProblem("\nArquivo sem o rotulo APPROX POSITION XYZ: nenhuma epoca lida.\n");
      }
      return false;
    }
    noteHeaderToken(facts, r.token, startsLine);
    if (matchesLabel("APPROX", r.token.c_str()) == 0) break;
    window[0].swap(window[1]);
    window[1].swap(window[2]);
    window[2].swap(r.token);
    tokensBefore = std::min(tokensBefore + 1, 3);
  }
  if (tokensBefore < 3) {
    console::reportProblem(
        "\nAviso: so %d campo(s) antes de APPROX POSITION XYZ; as coordenadas que faltam "
        "ficam 0.\n",
        tokensBefore);
  }
  const int placeholders = 3 - tokensBefore;
  approx.x = windowCoordinate(window[0], placeholders > 0, 'x');
  approx.y = windowCoordinate(window[1], placeholders > 1, 'y');
  approx.z = windowCoordinate(window[2], placeholders > 2, 'z');
  return true;
}

// Refuses what the token layout cannot read and warns about what it will misread.
bool acceptHeader(const HeaderFacts& facts) {
  if (reportOtherFileType(facts)) return false;
  if (isLaterRinexVersion(facts)) {
    console::reportProblem(
        "\nArquivo RINEX versao %s: este leitor aceita somente a versao 2; nenhuma epoca "
        "lida.\n%s",
        facts.version.c_str(), kConvertFirst);
    return false;
  }
  if (misplacesPseudorange(facts)) {
    std::string types;
    for (const std::string& type : facts.observationTypes) {
      types += (types.empty() ? "" : " ") + type;
    }
    console::reportProblem(
        "\nAviso: o cabecalho declara %d tipos de observacao (%s); este leitor toma quatro "
        "valores por satelite, o terceiro como pseudodistancia de codigo, e pode ler mal as "
        "epocas.\n",
        facts.observationTypeCount, types.c_str());
  }
  return true;
}

}  // namespace

void readObservations(std::FILE* file, int epochsWanted, DataStore& store, std::FILE* progress) {
  ObservationReading r{{makeFieldScanner(file), &kEpochs, 0}, false, false, {}};
  HeaderFacts facts;
  if (!readApproxPosition(r, facts, store.approx) || !skipHeader(r, facts, r.token) ||
      !acceptHeader(facts)) {
    store.epochCount = 0;
    return;
  }
  const int wanted = std::clamp(epochsWanted, 0, kMaxEpochs);
  int read = 0;
  while (read < wanted) {
    r.number = read + 1;
    ObservationEpoch epoch = store.epochs[read];
    if (!readEpoch(r, epoch)) break;
    store.epochs[read] = epoch;
    ++read;
    TextWriter(progress).text("\nProcesando epoca : ").integer(read).character(' ');
  }
  store.epochCount = read;
}

void readObservationFile(DataStore& store) {
  std::fputs("\n\n\n          Lendo arquivo RINEX OBSERVACAO... \n\n", stdout);
  std::fputs("\n\n\tENTRADA - Nome do arquivo de observacao: ", stdout);
  const std::string name = console::readWord();
  std::printf("\tENTRADA - Numero de Epocas ( Maximo = %d) : ", kMaxEpochs);
  const int epochsWanted = console::readIntInRange(0, kMaxEpochs);
  std::FILE* file = openInputFile(name);
  if (file == nullptr) return;
  store.observationFile = identityOf(file);
  std::printf("\n\n\nLoading the file : %s ", name.c_str());
  readObservations(file, epochsWanted, store, stdout);
  if (std::ferror(file)) console::reportProblem("\nErro de leitura no arquivo %s.\n", name.c_str());
  std::fclose(file);
}
