/*
 * Turns the header of a RINEX observation file into an ObservationHeader, one line at a time, and
 * stops with a message and line number at the first record it must reject. readObservationHeader
 * checks the version line first, because majorVersion decides how later records are read, then
 * hands each line to applyObservationHeaderLine until END OF HEADER. Observation types may run
 * over several lines, so the header's pending fields carry an unfinished list from one call to the
 * next. checkTypeList must follow the last line to catch a list that stopped short.
 */
#include "rinex_std/obs_header.h"

#include <cstdio>

#include "rinex_std/file_kind.h"
#include "rinex_std/rinex_fields.h"

namespace {

bool refuse(ConversionError& error, long lineNumber, std::string message) {
  error.line = lineNumber;
  error.message = std::move(message);
  return false;
}

// Header text without its blanks, control characters made blanks.
std::string cleanText(std::string_view field) {
  std::string text(trimBlanks(field));
  for (char& c : text) {
    // Without the cast, bytes above 127, such as those of accented letters, would be negative
    // where char is signed, pass as below 32 and be blanked.
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  }
  return text;
}

bool readVersionLine(std::string_view line, long lineNumber, ObservationHeader& header,
                     ConversionError& error) {
  // A file of another kind is named before the label is tested, so the user learns what it is and
  // not just that the first line is wrong.
  const std::string other = describeOtherFile(line);
  if (!other.empty()) return refuse(error, lineNumber, other + "; " + kOnlyGpsFiles);
  if (!hasLabel(line, "RINEX VERSION / TYPE")) {
    return refuse(error, lineNumber,
                  "a primeira linha nao e RINEX VERSION / TYPE: nao e um arquivo RINEX");
  }
  double version = 0.0;
  if (!parseFixedField(column(line, 1, 9), version)) {
    return refuse(error, lineNumber, "versao RINEX ilegivel nas colunas 1-9");
  }
  header.versionText = std::string(trimBlanks(column(line, 1, 9)));
  // The upper bounds sit just above the last version taken: 3.05 and 4.02 pass whatever their
  // rounding in binary, while 3.06 and 4.03 are refused.
  if (version >= 2.0 && version < 3.0) {
    header.majorVersion = 2;
  } else if ((version >= 3.0 && version < 3.051) || (version >= 4.0 && version < 4.021)) {
    // RINEX 4 observation records are RINEX 3's: read as such, the version kept as written.
    header.majorVersion = 3;
  } else {
    return refuse(error, lineNumber,
                  "versao RINEX " + header.versionText +
                      " nao suportada (so 2.xx, 3.00 a 3.05 e 4.00 a 4.02)");
  }
  const std::string_view type = column(line, 21, 1);
  if (type != "O") {
    return refuse(error, lineNumber,
                  "nao e um arquivo de observacao (tipo '" + std::string(type) +
                      "' na coluna 21; use o subcomando nav para navegacao)");
  }
  // Another system's letter is not refused here: the data decide (see ObservationHeader).
  const std::string_view system = column(line, 41, 1);
  header.system = isBlank(system) ? 'G' : system[0];
  return true;
}

// Types on one line of a types record, from the given column on, step columns apart.
bool takeTypes(std::string_view line, long lineNumber, int firstColumn, int step, int width,
               int perLine, bool keep, std::vector<std::string>* other, ObservationHeader& header,
               ConversionError& error) {
  // A line holds at most perLine types: a RINEX 2 list of 14 gives 9 here and leaves 5 pending for
  // the next line.
  const int onLine = header.pendingTypes < perLine ? header.pendingTypes : perLine;
  for (int k = 0; k < onLine; ++k) {
    const std::string_view type = trimBlanks(column(line, firstColumn + step * k, width));
    // Types are matched to observation columns by position, so a blank or short name is refused
    // and not skipped. The message counts from 1 over the whole record: with 14 declared and 5
    // pending, k = 0 is type 10.
    if (type.size() != static_cast<std::size_t>(width)) {
      return refuse(error, lineNumber,
                    "tipo de observacao " +
                        std::to_string(header.pendingDeclared - header.pendingTypes + k + 1) +
                        " em branco ou incompleto no registro de tipos");
    }
    if (keep) header.types.emplace_back(type);
    if (other != nullptr) other->emplace_back(type);
  }
  header.pendingTypes -= onLine;
  return true;
}

// A filled count opens a new record and a blank one continues the pending record. Both then take
// names from column 11, every 6 columns, 2 wide, 9 to a line.
bool readRinex2Types(std::string_view line, long lineNumber, ObservationHeader& header,
                     ConversionError& error) {
  const std::string_view count = column(line, 1, 6);
  if (isBlank(count)) {
    if (header.pendingTypes == 0) {
      return refuse(error, lineNumber, "continuacao de # / TYPES OF OBSERV sem registro inicial");
    }
  } else {
    int declared = 0;
    if (header.pendingTypes > 0) {
      return refuse(error, lineNumber,
                    "registro # / TYPES OF OBSERV anterior incompleto: faltam " +
                        std::to_string(header.pendingTypes) + " tipos");
    }
    if (!parseIntField(count, declared) || declared < 1 || declared > 99) {
      return refuse(error, lineNumber, "numero de tipos invalido em # / TYPES OF OBSERV");
    }
    // A later record replaces the list, so one among an event's header records does not append to
    // the types already held.
    header.types.clear();
    header.declaredTypes = declared;
    header.pendingTypes = header.pendingDeclared = declared;
  }
  return takeTypes(line, lineNumber, 11, 6, 2, 9, true, nullptr, header, error);
}

// Works as readRinex2Types does, but for each system: names start at column 8, every 4 columns, 3
// wide, 13 to a line. Continuation lines leave the system blank, so pendingSystem remembers whose
// list is open.
bool readRinex3Types(std::string_view line, long lineNumber, ObservationHeader& header,
                     ConversionError& error) {
  const std::string_view system = column(line, 1, 1);
  if (isBlank(system)) {
    if (header.pendingTypes == 0) {
      return refuse(error, lineNumber, "continuacao de SYS / # / OBS TYPES sem registro inicial");
    }
  } else {
    int declared = 0;
    if (header.pendingTypes > 0) {
      return refuse(error, lineNumber,
                    "registro SYS / # / OBS TYPES anterior incompleto: faltam " +
                        std::to_string(header.pendingTypes) + " tipos");
    }
    if (!parseIntField(column(line, 4, 3), declared) || declared < 1 || declared > 999) {
      return refuse(error, lineNumber, "numero de tipos invalido em SYS / # / OBS TYPES");
    }
    header.pendingSystem = system[0];
    header.pendingTypes = header.pendingDeclared = declared;
    if (header.pendingSystem == 'G') {
      header.types.clear();
      header.declaredTypes = declared;
    }
    GnssSystem other = GnssSystem::gps;
    if (header.pendingSystem != 'G' && systemOfLetter(header.pendingSystem, other)) {
      header.systemTypes[static_cast<int>(other)].clear();
    }
  }
  // A letter of no system keeps nothing, as before other systems were read.
  GnssSystem other = GnssSystem::gps;
  // Null for GPS, whose names go to header.types through the keep flag, and for an unknown letter.
  // In that last case takeTypes still checks and counts the names, so the record's continuation
  // lines can be followed.
  std::vector<std::string>* otherTypes =
      header.pendingSystem != 'G' && systemOfLetter(header.pendingSystem, other)
          ? &header.systemTypes[static_cast<int>(other)]
          : nullptr;
  return takeTypes(line, lineNumber, 8, 4, 3, 13, header.pendingSystem == 'G', otherTypes, header,
                   error);
}

// Reads three numbers of 14 columns each, from columns 1, 15 and 29. A blank one becomes 0.0; an
// unreadable one refuses the record, with the values before it already stored.
bool readTriple(std::string_view line, long lineNumber, const char* label, double values[3],
                ConversionError& error) {
  for (int k = 0; k < 3; ++k) {
    const std::string_view field = column(line, 1 + 14 * k, 14);
    if (isBlank(field)) {
      values[k] = 0.0;
    } else if (!parseFixedField(field, values[k])) {
      return refuse(error, lineNumber, std::string("valor ilegivel em ") + label);
    }
  }
  return true;
}

}  // namespace

bool applyObservationHeaderLine(std::string_view line, long lineNumber, ObservationHeader& header,
                                ConversionError& error) {
  // majorVersion must be set by now: it picks which of the two types records counts, and the other
  // version's is ignored.
  const bool rinex3 = header.majorVersion == 3;
  if (hasLabel(line, "# / TYPES OF OBSERV")) {
    if (rinex3) return true;
    return readRinex2Types(line, lineNumber, header, error);
  }
  if (hasLabel(line, "SYS / # / OBS TYPES")) {
    if (!rinex3) return true;
    return readRinex3Types(line, lineNumber, header, error);
  }
  if (hasLabel(line, "APPROX POSITION XYZ")) {
    header.hasApprox = true;
    return readTriple(line, lineNumber, "APPROX POSITION XYZ", header.approx, error);
  }
  if (hasLabel(line, "ANTENNA: DELTA H/E/N")) {
    return readTriple(line, lineNumber, "ANTENNA: DELTA H/E/N", header.antennaDelta, error);
  }
  if (hasLabel(line, "MARKER NAME")) {
    header.markerName = cleanText(column(line, 1, 60));
  } else if (hasLabel(line, "MARKER NUMBER")) {
    header.markerNumber = cleanText(column(line, 1, 20));
  } else if (hasLabel(line, "OBSERVER / AGENCY")) {
    header.observer = cleanText(column(line, 1, 20));
    header.agency = cleanText(column(line, 21, 40));
  } else if (hasLabel(line, "REC # / TYPE / VERS")) {
    for (int k = 0; k < 3; ++k) header.receiver[k] = cleanText(column(line, 1 + 20 * k, 20));
  } else if (hasLabel(line, "ANT # / TYPE")) {
    for (int k = 0; k < 2; ++k) header.antenna[k] = cleanText(column(line, 1 + 20 * k, 20));
  } else if (hasLabel(line, "INTERVAL")) {
    const std::string_view field = column(line, 1, 10);
    if (!parseFixedField(field, header.interval) || header.interval < 0.0) {
      return refuse(error, lineNumber, "INTERVAL ilegivel");
    }
  } else if (hasLabel(line, "TIME OF FIRST OBS")) {
    header.timeSystem = std::string(trimBlanks(column(line, 49, 3)));
    if (!header.timeSystem.empty() && header.timeSystem != "GPS") {
      // A field one column off reads as "PS" or "GP": named by the columns it sits in.
      for (const int first : {48, 50}) {
        // The file is refused either way; this loop just finds the clearer message. With GPS in
        // columns 48-50, columns 49-51 read PS and the first pass matches.
        if (trimBlanks(column(line, first, 3)) != "GPS") continue;
        return refuse(error, lineNumber,
                      "escala de tempo GPS nas colunas " + std::to_string(first) + "-" +
                          std::to_string(first + 2) +
                          " de TIME OF FIRST OBS: o campo vai nas colunas 49-51");
      }
      return refuse(error, lineNumber,
                    "escala de tempo " + header.timeSystem +
                        " em TIME OF FIRST OBS (colunas 49-51): so a escala GPS e aceita");
    }
  } else if (rinex3 && hasLabel(line, "GLONASS SLOT / FRQ #")) {
    // Eight entries a line from column 5 (A1, I2, 1X, I2); one unreadable is left out.
    for (int k = 0; k < 8; ++k) {
      // Entries start at columns 5, 12 and so on to 54. In the first, R is in column 5, the slot
      // in 6-7 and the channel in 9-10.
      const int first = 5 + 7 * k;
      if (column(line, first, 1) != "R") continue;
      int slot = 0;
      int channel = 0;
      // The slot's range is tested before it serves as an index, which keeps the write inside
      // glonassChannel.
      if (parseIntField(column(line, first + 1, 2), slot) && slot >= 1 &&
          slot <= kMaxSatelliteNumber && parseIntField(column(line, first + 4, 2), channel) &&
          channel >= -7 && channel <= 13) {
        header.glonassChannel[slot] = channel;
      }
    }
  } else if (hasLabel(line, "RCV CLOCK OFFS APPL")) {
    int applied = 0;
    if (parseIntField(column(line, 1, 6), applied) && (applied == 0 || applied == 1)) {
      header.clockOffsetApplied = applied;
    }
  } else if (hasLabel(line, "LEAP SECONDS")) {
    int seconds = 0;
    if (parseIntField(column(line, 1, 6), seconds) && seconds >= 0 && seconds < 1000) {
      header.leapSeconds = seconds;
    }
  } else if (hasLabel(line, "WAVELENGTH FACT L1/2")) {
    int satellites = 0;
    const std::string_view count = column(line, 13, 6);
    // A blank or zero satellite count marks the line that sets the default for all satellites. A
    // line listing satellites is passed over, as no factors per satellite are kept.
    if (isBlank(count) || (parseIntField(count, satellites) && satellites == 0)) {
      int l1 = 0, l2 = 0;
      if (parseIntField(column(line, 1, 6), l1) && (l1 == 1 || l1 == 2)) {
        // The second factor becomes 0 unless 1 or 2 is written, so a line giving only a first
        // factor of 1 turns the initial {1, 1} into {1, 0}.
        header.wavelengthFactor[0] = l1;
        header.wavelengthFactor[1] = 0;
        if (parseIntField(column(line, 7, 6), l2) && (l2 == 1 || l2 == 2)) {
          header.wavelengthFactor[1] = l2;
        }
      }
    }
  }
  return true;
}

bool checkTypeList(const ObservationHeader& header, long lineNumber, ConversionError& error) {
  if (header.pendingTypes > 0) {
    return refuse(error, lineNumber,
                  "registro de tipos de observacao incompleto: faltam " +
                      std::to_string(header.pendingTypes) + " tipos");
  }
  return true;
}

// GPS's list is header.types in either version, and RINEX 2 shares it among all systems. The
// result refers into header, so it must not outlive it.
const std::vector<std::string>& typesOf(const ObservationHeader& header, GnssSystem system) {
  if (header.majorVersion != 3 || system == GnssSystem::gps) return header.types;
  return header.systemTypes[static_cast<int>(system)];
}

bool readObservationHeader(LineReader& in, ObservationHeader& header, ConversionError& error,
                           unsigned systems) {
  std::string_view line;
  // False means the end of the file as well as a read error; an empty message tells them apart. An
  // error already described is passed on unchanged.
  if (!readNextLine(in, line, error)) {
    if (error.message.empty()) refuse(error, 0, "arquivo vazio");
    return false;
  }
  if (!readVersionLine(line, in.lineNumber, header, error)) return false;
  for (;;) {
    if (!readNextLine(in, line, error)) {
      if (error.message.empty()) {
        refuse(error, in.lineNumber, "fim do arquivo antes de END OF HEADER");
      }
      return false;
    }
    const bool continuesTypes = header.pendingTypes > 0;
    // Tested before the continuation check, so a list cut off by the end of the header is reported
    // by checkTypeList with the number of types missing.
    if (hasLabel(line, "END OF HEADER")) break;
    if (continuesTypes &&
        !hasLabel(line, header.majorVersion == 3 ? "SYS / # / OBS TYPES" : "# / TYPES OF OBSERV")) {
      return refuse(error, in.lineNumber,
                    "faltam tipos de observacao: o registro de tipos nao continua aqui");
    }
    if (!applyObservationHeaderLine(line, in.lineNumber, header, error)) return false;
  }
  if (!checkTypeList(header, in.lineNumber, error)) return false;
  bool anyTypes = false;
  // One asked system with types is enough. In RINEX 2 each system gets the shared list, so the
  // first bit asked for already finds it.
  for (int s = 0; s < kSystemCount; ++s) {
    if ((systems >> s & 1u) != 0 && !typesOf(header, static_cast<GnssSystem>(s)).empty())
      anyTypes = true;
  }
  if (!anyTypes) {
    return refuse(error, in.lineNumber,
                  header.majorVersion != 3 ? "cabecalho sem # / TYPES OF OBSERV"
                  : systems == systemBit(GnssSystem::gps)
                      ? "cabecalho sem SYS / # / OBS TYPES para GPS (G)"
                      : "cabecalho sem SYS / # / OBS TYPES de nenhum dos sistemas pedidos");
  }
  if (!header.hasApprox) {
    return refuse(error, in.lineNumber,
                  "cabecalho sem APPROX POSITION XYZ: o programa precisa da posicao "
                  "aproximada");
  }
  return true;
}
