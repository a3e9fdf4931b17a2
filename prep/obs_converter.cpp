#include "prep/obs_converter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "prep/obs_header.h"
#include "prep/observation_types.h"
#include "prep/rinex_fields.h"

namespace {

constexpr int kOutputTypes = 4;
constexpr int kCodeSlot = 2;         // the token reader takes the third value
constexpr int kListPerLine = 12;     // satellites on a RINEX 2 epoch line
constexpr int kFieldsPerLine = 5;    // RINEX 2 observation fields per line
constexpr int kFieldWidth = 16;      // F14.3 and the two flag digits
constexpr std::size_t kFlushSize = std::size_t{1} << 20;

// Types written where the file has too few of its own; their values are all missing.
constexpr const char* kFillerTypes[] = {"L1", "L2", "P2", "P1", "C2", "S1", "S2", "D1", "D2"};

struct SatelliteEntry {
  char system = 'G';
  int prn = 0;
  bool gps = true;
  bool hasCode = false;
  char value[kOutputTypes][16] = {};
  unsigned char length[kOutputTypes] = {};
};

struct Epoch {
  EpochStamp stamp;  // four-digit year
  int flag = 0;
  int count = 0;
  char clock[16] = {};  // receiver clock offset as F12.9, 0.000000000 when absent
  std::vector<SatelliteEntry> satellites;
};

struct Conversion {
  LineReader& in;
  std::FILE* out;
  const ObservationOptions& options;
  ObservationReport& report;
  ConversionError& error;
  ObservationHeader header;
  std::string slotType[kOutputTypes];  // source type of each output slot; empty: filler
  std::vector<int> slotOfColumn;       // output slot of each source column, -1 for none
  std::string buffer;
  bool headerWritten = false;
  bool haveLastWritten = false;
  EpochTime lastWritten;
  Epoch epoch;
};

bool refuse(Conversion& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

std::string listTypes(const std::vector<std::string>& types) {
  std::string text;
  for (const std::string& type : types) text += (text.empty() ? "" : " ") + type;
  return text;
}

// Output name of a source type: RINEX 3 types by their 2.11 names.
std::string outputName(const Conversion& c, const std::string& type) {
  return c.header.majorVersion == 3 ? rinex2Name(type) : type;
}

void updateColumns(Conversion& c) {
  c.slotOfColumn.assign(c.header.types.size(), -1);
  for (int slot = 0; slot < kOutputTypes; ++slot) {
    if (c.slotType[slot].empty()) continue;
    const auto found = std::find(c.header.types.begin(), c.header.types.end(), c.slotType[slot]);
    if (found != c.header.types.end()) c.slotOfColumn[found - c.header.types.begin()] = slot;
  }
}

// The code third; before and after it the file's first other types that have a 2.11 name,
// then filler types.
bool setUpLayout(Conversion& c) {
  const bool rinex3 = c.header.majorVersion == 3;
  const int codeColumn = findCodeColumn(c.options.code, c.header.types, rinex3);
  if (codeColumn < 0) {
    return refuse(c, c.in.lineNumber,
                  "o arquivo nao tem o codigo " + c.options.code +
                      " (tipos GPS do arquivo: " + listTypes(c.header.types) + ")");
  }
  std::vector<std::string> names(kOutputTypes);
  c.slotType[kCodeSlot] = c.header.types[codeColumn];
  names[kCodeSlot] = outputName(c, c.slotType[kCodeSlot]);
  const int otherSlots[] = {0, 1, 3};
  int next = 0;
  for (int column = 0; column < static_cast<int>(c.header.types.size()) && next < 3; ++column) {
    const std::string name = outputName(c, c.header.types[column]);
    if (column == codeColumn || name.empty() ||
        std::find(names.begin(), names.end(), name) != names.end()) {
      continue;
    }
    c.slotType[otherSlots[next]] = c.header.types[column];
    names[otherSlots[next++]] = name;
  }
  for (const char* filler : kFillerTypes) {
    if (next == 3) break;
    if (std::find(names.begin(), names.end(), filler) == names.end()) {
      names[otherSlots[next++]] = filler;
    }
  }
  c.report.sourceVersion = c.header.versionText;
  c.report.sourceCode = c.slotType[kCodeSlot];
  c.report.outputTypes = names;
  updateColumns(c);
  return true;
}

bool readLineInside(Conversion& c, std::string_view& line, const char* what) {
  if (readNextLine(c.in, line, c.error)) return true;
  if (c.error.message.empty()) {
    refuse(c, c.in.lineNumber, std::string("fim do arquivo dentro de ") + what);
  }
  return false;
}

// Flag 2 to 5: the special records are header records; a new set of types or a new
// position takes effect from here.
bool readEvent(Conversion& c, long epochLine) {
  ++c.report.events;
  c.report.eventRecords += c.epoch.count;
  const double approx[3] = {c.header.approx[0], c.header.approx[1], c.header.approx[2]};
  const std::size_t typeCount = c.header.types.size();
  const std::vector<std::string> types = c.header.types;
  for (int k = 0; k < c.epoch.count; ++k) {
    std::string_view line;
    if (!readLineInside(c, line, "registros especiais de um evento")) return false;
    if (!applyObservationHeaderLine(line, c.in.lineNumber, c.header, c.error)) return false;
  }
  if (!checkTypeList(c.header, c.in.lineNumber, c.error)) return false;
  if (typeCount != c.header.types.size() || types != c.header.types) updateColumns(c);
  if (c.headerWritten && (approx[0] != c.header.approx[0] || approx[1] != c.header.approx[1] ||
                          approx[2] != c.header.approx[2])) {
    c.report.stoppedAtNewSite = true;
    c.report.lastLineRead = epochLine;
  }
  return true;
}

bool readFlag(Conversion& c, std::string_view field, int& flag) {
  if (isBlank(field)) {
    flag = 0;
    return true;
  }
  if (field[0] < '0' || field[0] > '6') {
    return refuse(c, c.in.lineNumber,
                  "flag de epoca '" + std::string(field) + "' invalido (esperado 0 a 6)");
  }
  flag = field[0] - '0';
  return true;
}

bool readCount(Conversion& c, std::string_view field) {
  if (!parseIntField(field, c.epoch.count) || c.epoch.count < 0) {
    return refuse(c, c.in.lineNumber, "numero de satelites ilegivel na linha de epoca");
  }
  return true;
}

bool readStamp(Conversion& c, std::string_view line, const int columns[6], int yearWidth) {
  int parts[5] = {0, 0, 0, 0, 0};
  for (int k = 0; k < 5; ++k) {
    if (!parseIntField(column(line, columns[k], k == 0 ? yearWidth : 2), parts[k])) {
      return refuse(c, c.in.lineNumber, "data ou hora ilegivel na linha de epoca");
    }
  }
  const std::string_view secondField = column(line, columns[5], 11);
  double second = 0.0;
  if (!parseFixedField(secondField, second)) {
    return refuse(c, c.in.lineNumber, "segundos ilegiveis na linha de epoca");
  }
  Epoch& e = c.epoch;
  e.stamp.year = yearWidth == 2 ? fullYear(parts[0]) : parts[0];
  e.stamp.month = parts[1];
  e.stamp.day = parts[2];
  e.stamp.hour = parts[3];
  e.stamp.minute = parts[4];
  e.stamp.second.assign(trimBlanks(secondField));
  if ((yearWidth == 2 && (parts[0] < 0 || parts[0] > 99)) ||
      !isValidDate(e.stamp.year, e.stamp.month, e.stamp.day) || e.stamp.hour < 0 ||
      e.stamp.hour > 23 || e.stamp.minute < 0 || e.stamp.minute > 59 || second < 0.0 ||
      second >= 61.0) {
    return refuse(c, c.in.lineNumber, "data ou hora impossivel na linha de epoca");
  }
  return true;
}

bool readClock(Conversion& c, std::string_view field) {
  double clock = 0.0;  // s
  if (!isBlank(field) && !parseFixedField(field, clock)) {
    return refuse(c, c.in.lineNumber, "deslocamento do relogio do receptor ilegivel");
  }
  char text[48];
  std::snprintf(text, sizeof text, "%12.9f", clock);
  if (std::strlen(text) > 12) {
    return refuse(c, c.in.lineNumber,
                  "deslocamento do relogio do receptor nao cabe no formato F12.9");
  }
  std::memcpy(c.epoch.clock, text, 13);
  return true;
}

bool isKnownSystem(char system) {
  return std::strchr("GRESCJI", system) != nullptr && system != '\0';
}

bool readListEntry(Conversion& c, std::string_view line, int firstColumn, SatelliteEntry& entry) {
  const std::string_view system = column(line, firstColumn, 1);
  entry.system = system.empty() ? ' ' : system[0];
  if (entry.system == ' ') entry.system = 'G';
  if (!isKnownSystem(entry.system) ||
      !parseIntField(column(line, firstColumn + 1, 2), entry.prn) || entry.prn < 1) {
    return refuse(c, c.in.lineNumber,
                  "satelite ilegivel na lista: '" + std::string(column(line, firstColumn, 3)) +
                      "' (colunas " + std::to_string(firstColumn) + "-" +
                      std::to_string(firstColumn + 2) + ")");
  }
  entry.gps = entry.system == 'G';
  entry.hasCode = false;
  std::memset(entry.length, 0, sizeof entry.length);
  return true;
}

std::string satelliteName(const SatelliteEntry& entry) {
  char name[8];
  std::snprintf(name, sizeof name, "%c%02d", entry.system, entry.prn % 100);
  return name;
}

// One observation field at the given column: F14.3 and the two flag digits.
bool takeField(Conversion& c, std::string_view line, int firstColumn, int type,
               SatelliteEntry& entry) {
  const std::string_view value = column(line, firstColumn, 14);
  const bool blank = isBlank(value);
  if (!blank && !isFixedDecimal(value)) {
    return refuse(c, c.in.lineNumber,
                  "valor ilegivel do tipo " + c.header.types[type] + " do satelite " +
                      satelliteName(entry) + " (colunas " + std::to_string(firstColumn) +
                      "-" + std::to_string(firstColumn + 13) + ")");
  }
  for (int k = 14; k < 16; ++k) {
    const std::string_view flag = column(line, firstColumn + k, 1);
    if (!flag.empty() && flag[0] != ' ' && (flag[0] < '0' || flag[0] > '9')) {
      return refuse(c, c.in.lineNumber,
                    "indicador LLI/SSI invalido do tipo " + c.header.types[type] +
                        " do satelite " + satelliteName(entry) + " (coluna " +
                        std::to_string(firstColumn + k) + ")");
    }
  }
  const int slot = c.slotOfColumn[type];
  if (slot < 0 || blank) return true;
  const std::string_view text = trimBlanks(value);
  std::memcpy(entry.value[slot], text.data(), text.size());
  entry.length[slot] = static_cast<unsigned char>(text.size());
  if (slot == kCodeSlot) entry.hasCode = hasNonZeroDigit(text);
  return true;
}

bool readRinex2Data(Conversion& c, SatelliteEntry& entry) {
  const int types = static_cast<int>(c.header.types.size());
  for (int first = 0; first < types; first += kFieldsPerLine) {
    std::string_view line;
    if (!readLineInside(c, line, "observacoes de um satelite")) return false;
    if (!entry.gps) continue;
    const int last = std::min(types, first + kFieldsPerLine);
    for (int type = first; type < last; ++type) {
      if (!takeField(c, line, 1 + kFieldWidth * (type - first), type, entry)) return false;
    }
  }
  return true;
}

bool readRinex2Epoch(Conversion& c, std::string_view line, bool& observations) {
  Epoch& e = c.epoch;
  observations = false;
  if (!isBlank(column(line, 1, 1)) || !isBlank(column(line, 27, 2))) {
    return refuse(c, c.in.lineNumber, "linha de epoca esperada (colunas 1 e 27-28 em branco)");
  }
  if (!readFlag(c, column(line, 29, 1), e.flag) || !readCount(c, column(line, 30, 3))) {
    return false;
  }
  const long epochLine = c.in.lineNumber;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, epochLine);
  static constexpr int kColumns[6] = {2, 5, 8, 11, 14, 16};
  if (!readStamp(c, line, kColumns, 2) || !readClock(c, column(line, 69, 12))) return false;
  e.satellites.resize(static_cast<std::size_t>(e.count));
  for (int k = 0; k < e.count; ++k) {
    if (k > 0 && k % kListPerLine == 0) {
      if (!readLineInside(c, line, "lista de satelites")) return false;
      if (!isBlank(column(line, 1, 32))) {
        return refuse(c, c.in.lineNumber,
                      "continuacao da lista de satelites esperada (colunas 1-32 em branco)");
      }
    }
    if (!readListEntry(c, line, 33 + 3 * (k % kListPerLine), e.satellites[k])) return false;
  }
  for (SatelliteEntry& entry : e.satellites) {
    if (e.flag == 6) entry.gps = false;
    if (!readRinex2Data(c, entry)) return false;
  }
  if (e.flag == 6) {
    ++c.report.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

bool readRinex3Epoch(Conversion& c, std::string_view line, bool& observations) {
  Epoch& e = c.epoch;
  observations = false;
  if (line[0] != '>') {
    return refuse(c, c.in.lineNumber, "registro de epoca esperado ('>' na coluna 1)");
  }
  if (!readFlag(c, column(line, 32, 1), e.flag) || !readCount(c, column(line, 33, 3))) {
    return false;
  }
  const long epochLine = c.in.lineNumber;
  if (e.flag >= 2 && e.flag <= 5) return readEvent(c, epochLine);
  static constexpr int kColumns[6] = {3, 8, 11, 14, 17, 19};
  if (!readStamp(c, line, kColumns, 4) || !readClock(c, column(line, 42, 15))) return false;
  e.satellites.resize(static_cast<std::size_t>(e.count));
  const int types = static_cast<int>(c.header.types.size());
  for (SatelliteEntry& entry : e.satellites) {
    if (!readLineInside(c, line, "observacoes da epoca")) return false;
    if (!readListEntry(c, line, 1, entry)) return false;
    if (e.flag == 6 || !entry.gps) continue;
    for (int type = 0; type < types; ++type) {
      if (!takeField(c, line, 4 + kFieldWidth * type, type, entry)) return false;
    }
  }
  if (e.flag == 6) {
    ++c.report.cycleSlipEpochs;
    return true;
  }
  observations = true;
  return true;
}

// The clock offset, with the leading zero of a negative one dropped when the satellite
// list fills the line, so the offset never touches the last PRN.
void appendClock(Conversion& c, bool fullLine) {
  const char* text = c.epoch.clock;
  if (fullLine && std::strncmp(text, "-0.", 3) == 0) {
    c.buffer.append(" -");
    c.buffer.append(text + 2);
  } else {
    c.buffer.append(text);
  }
}

bool flush(Conversion& c) {
  if (!c.buffer.empty() && std::fwrite(c.buffer.data(), 1, c.buffer.size(), c.out) !=
                               c.buffer.size()) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.buffer.clear();
  return true;
}

std::vector<std::string> headerComments(const Conversion& c) {
  std::vector<std::string> comments;
  comments.push_back("CONVERTIDO POR tavorin-prep DE RINEX " + c.header.versionText +
                     " PARA 2.11");
  comments.push_back("SO GPS; CODIGO " + c.report.sourceCode + " COMO " +
                     c.report.outputTypes[kCodeSlot] + " (TERCEIRO TIPO)");
  std::string source = c.options.sourceName;
  const std::size_t slash = source.find_last_of('/');
  if (slash != std::string::npos) source.erase(0, slash + 1);
  if (!source.empty() && source.size() <= 52 && !hasReservedWord(source) &&
      std::all_of(source.begin(), source.end(), [](char ch) { return ch > ' ' && ch < 127; })) {
    comments.push_back("ORIGEM: " + source);
  }
  return comments;
}

bool writeEpoch(Conversion& c, const std::vector<const SatelliteEntry*>& chosen) {
  const Epoch& e = c.epoch;
  if (!c.headerWritten) {
    const double interval = std::max(c.options.interval, c.header.interval);
    EpochStamp first = e.stamp;
    appendObservationHeader(c.buffer, c.header, c.report.outputTypes, headerComments(c),
                            interval, first);
    c.headerWritten = true;
  }
  std::string& out = c.buffer;
  const int count = static_cast<int>(chosen.size());
  out.push_back(' ');
  appendUnsigned(out, static_cast<unsigned>(e.stamp.year % 100), 2, true);
  const int parts[4] = {e.stamp.month, e.stamp.day, e.stamp.hour, e.stamp.minute};
  for (const int part : parts) {
    out.push_back(' ');
    appendUnsigned(out, static_cast<unsigned>(part), 2, false);
  }
  appendRight(out, e.stamp.second, 11);
  out.append("  ");
  out.push_back(static_cast<char>('0' + e.flag));
  appendUnsigned(out, static_cast<unsigned>(count), 3, false);
  for (int k = 0; k < count; ++k) {
    if (k > 0 && k % kListPerLine == 0) {
      if (k == kListPerLine) appendClock(c, true);
      out.append("\n                                ");
    }
    out.push_back('G');
    appendUnsigned(out, static_cast<unsigned>(chosen[k]->prn), 2, true);
  }
  if (count <= kListPerLine) {
    out.append(static_cast<std::size_t>(3 * (kListPerLine - count)), ' ');
    appendClock(c, count == kListPerLine);
  }
  out.push_back('\n');
  for (const SatelliteEntry* entry : chosen) {
    for (int slot = 0; slot < kOutputTypes; ++slot) {
      if (slot > 0) out.append("  ");
      if (entry->length[slot] == 0) {
        out.append("         0.000");
      } else {
        appendRight(out, std::string_view(entry->value[slot], entry->length[slot]), 14);
      }
    }
    out.push_back('\n');
  }
  ++c.report.epochsWritten;
  c.report.satellitesWritten += count;
  return out.size() < kFlushSize || flush(c);
}

// Window, decimation and satellite choice for one epoch of observations; writes it when
// any GPS satellite with the code is left. Sets done past the window's end.
bool handleEpoch(Conversion& c, bool& done) {
  const Epoch& e = c.epoch;
  const EpochTime time{daysFromCivil(e.stamp.year, e.stamp.month, e.stamp.day),
                       e.stamp.hour * 3600.0 + e.stamp.minute * 60.0 +
                           std::strtod(e.stamp.second.c_str(), nullptr)};
  if (c.options.hasStart && secondsBetween(time, c.options.start) < 0.0) {
    ++c.report.epochsBeforeStart;
    return true;
  }
  if (c.options.hasEnd && secondsBetween(time, c.options.end) > 0.0) {
    c.report.stoppedAfterWindow = true;
    done = true;
    return true;
  }
  if (c.options.interval > 0.0 && c.haveLastWritten) {
    const double tolerance = std::min(0.1, 0.1 * c.options.interval);
    if (secondsBetween(time, c.lastWritten) < c.options.interval - tolerance) {
      ++c.report.epochsDecimated;
      return true;
    }
  }
  std::vector<const SatelliteEntry*> chosen;
  chosen.reserve(e.satellites.size());
  for (const SatelliteEntry& entry : e.satellites) {
    if (!entry.gps) {
      ++c.report.nonGpsSatellites;
    } else if (!entry.hasCode) {
      ++c.report.satellitesWithoutCode;
    } else if (static_cast<int>(chosen.size()) < std::clamp(c.options.maxSatellites, 1, 99)) {
      chosen.push_back(&entry);
    } else {
      ++c.report.satellitesOverLimit;
    }
  }
  if (chosen.empty()) {
    ++c.report.epochsWithoutCode;
    return true;
  }
  if (!writeEpoch(c, chosen)) return false;
  c.lastWritten = time;
  c.haveLastWritten = true;
  return true;
}

}  // namespace

bool convertObservations(LineReader& in, std::FILE* out, const ObservationOptions& options,
                         ObservationReport& report, ConversionError& error) {
  Conversion c{in, out, options, report, error, {}, {}, {}, {}, false, false, {}, {}};
  if (!readObservationHeader(in, c.header, error) || !setUpLayout(c)) return false;
  for (;;) {
    if (options.maxEpochs > 0 && report.epochsWritten >= options.maxEpochs) {
      report.stoppedAtLimit = true;
      break;
    }
    std::string_view line;
    if (!readNextLine(in, line, error)) {
      if (!error.message.empty()) return false;
      break;
    }
    if (isBlank(line)) continue;
    bool observations = false;
    const bool read = c.header.majorVersion == 3 ? readRinex3Epoch(c, line, observations)
                                                 : readRinex2Epoch(c, line, observations);
    if (!read) return false;
    if (report.stoppedAtNewSite) break;
    bool done = false;
    if (observations && !handleEpoch(c, done)) return false;
    if (done) break;
  }
  if (!report.stoppedAtNewSite) report.lastLineRead = in.lineNumber;
  if (!c.headerWritten) {
    return refuse(c, 0,
                  "nenhuma epoca convertida: nenhuma epoca com satelite GPS com o codigo " +
                      options.code + " dentro das opcoes dadas");
  }
  if (!flush(c) || std::fflush(out) != 0 || std::ferror(out)) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  return true;
}

void printObservationReport(std::FILE* out, const ObservationOptions& options,
                            const ObservationReport& report) {
  std::fprintf(out, "Origem RINEX %s; codigo %s escrito como %s, o terceiro de %s %s %s %s\n",
               report.sourceVersion.c_str(), report.sourceCode.c_str(),
               report.outputTypes[kCodeSlot].c_str(), report.outputTypes[0].c_str(),
               report.outputTypes[1].c_str(), report.outputTypes[2].c_str(),
               report.outputTypes[3].c_str());
  std::fprintf(out, "Epocas escritas: %ld, com %ld satelites\n", report.epochsWritten,
               report.satellitesWritten);
  std::fprintf(out, "Descartado:\n");
  std::fprintf(out, "  epocas antes do inicio da janela: %ld\n", report.epochsBeforeStart);
  std::fprintf(out, "  epocas retiradas pela decimacao: %ld\n", report.epochsDecimated);
  std::fprintf(out, "  epocas sem satelite GPS com o codigo: %ld\n", report.epochsWithoutCode);
  std::fprintf(out, "  eventos (flags 2 a 5): %ld, com %ld registros especiais\n",
               report.events, report.eventRecords);
  std::fprintf(out, "  epocas de perdas de ciclo (flag 6): %ld\n", report.cycleSlipEpochs);
  std::fprintf(out, "  satelites de outros sistemas (nao GPS): %ld\n", report.nonGpsSatellites);
  std::fprintf(out, "  satelites GPS sem o codigo: %ld\n", report.satellitesWithoutCode);
  std::fprintf(out,
               "  satelites alem do limite de %d por epoca: %ld (ficam os primeiros na ordem "
               "do arquivo; escolher por elevacao exigiria as orbitas)\n",
               options.maxSatellites, report.satellitesOverLimit);
  if (report.stoppedAtLimit) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: limite de %d epocas atingido; o resto do "
                 "arquivo nao foi lido\n",
                 report.lastLineRead, options.maxEpochs);
  } else if (report.stoppedAfterWindow) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: epoca depois do fim da janela; o resto do "
                 "arquivo nao foi lido\n",
                 report.lastLineRead);
  } else if (report.stoppedAtNewSite) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: um evento muda a posicao aproximada (nova "
                 "estacao); o resto do arquivo nao foi lido\n",
                 report.lastLineRead);
  } else {
    std::fprintf(out, "Arquivo lido ate o fim (%ld linhas)\n", report.lastLineRead);
  }
}
