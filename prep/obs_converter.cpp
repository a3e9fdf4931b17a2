/*
 * Rewrites the GPS satellites that carry a chosen code as a RINEX 2.11 observation file with four
 * types. The reader is opened, chooseColumns tells it which source types go into its four slots,
 * and then each epoch it delivers is laid out by writeEpoch in a fixed buffer that flush empties.
 * The header waits for the first epoch, whose time it states. Values pass as text from the slots
 * to the output, without being turned into numbers here. The first failure fills the shared error
 * and ends the conversion; the counts go to a report printed apart.
 */
#include "prep/obs_converter.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "prep/obs_header_writer.h"
#include "prep/output_columns.h"
#include "rinex_std/rinex_fields.h"

namespace {

constexpr int kListPerLine = 12;  // satellites on a RINEX 2 epoch line
// 262144 bytes, sixteen times the room kept for an epoch, so many epochs share one write.
constexpr std::size_t kBufferSize = std::size_t{1} << 18;
// Room kept free before each epoch: its lines for 99 satellites, or the header.
constexpr std::size_t kEpochRoom = std::size_t{1} << 14;
// A satellite's output line: its first four slots, without the blanks after the last.
constexpr std::size_t kValuesSize = kSlotWidth * (kOutputTypes - 1) + kSlotValueWidth;
static_assert(kOutputTypes == 4, "writeEpoch puts three blanks between four values");

// The first used bytes of buffer wait to be written. The buffer gets its full size once, in the
// constructor, and writeEpoch fills it through bare pointers, so it must not be resized while an
// epoch is being laid out. The four references must outlive the object.
struct Conversion {
  Conversion(ObservationReader& source, std::FILE* target, ObservationReport& counts,
             ConversionError& failure)
      : reader(source), out(target), report(counts), error(failure), buffer(kBufferSize) {}

  ObservationReader& reader;
  std::FILE* out;
  ObservationReport& report;
  ConversionError& error;
  std::vector<char> buffer;  // output not yet written, kBufferSize bytes
  std::size_t used = 0;
  bool headerWritten = false;
  char clock[16] = {};  // receiver clock offset as F12.9
};

// Returns false in every case, so callers can write "return refuse(...)".
bool refuse(Conversion& c, long lineNumber, std::string message) {
  c.error.line = lineNumber;
  c.error.message = std::move(message);
  return false;
}

// The output's four columns become the reader's slots 0 to 3.
void chooseColumns(Conversion& c) {
  ObservationReader& r = c.reader;
  const OutputColumns columns = chooseOutputColumns(r);
  c.report.sourceVersion = r.header.versionText;
  c.report.sourceCode = r.codeType;
  c.report.outputTypes = columns.names;
  // Has to happen before the first epoch is read, since writeEpoch copies the slots without
  // checking which types they hold. The code asked for goes to slot kCodeSlot.
  chooseSlots(r, columns.sourceTypes, kCodeSlot);
}

// The epoch's clock offset as F12.9, 0.000000000 when the file has none.
bool formatClock(Conversion& c) {
  const ObservedEpoch& e = c.reader.epoch;
  if (!e.hasClock) {
    // The 13 bytes here and below are the 12 columns and the terminator.
    std::memcpy(c.clock, " 0.000000000", 13);
    return true;
  }
  char text[48];
  std::snprintf(text, sizeof text, "%12.9f", e.clock);
  // Two digits before the point fit, or one after a minus sign: 99.5 gives 12 characters, while
  // 100.5 and -10.5 give 13 and are refused.
  if (std::strlen(text) > 12) {
    return refuse(c, e.line, "deslocamento do relogio do receptor nao cabe no formato F12.9");
  }
  std::memcpy(c.clock, text, 13);
  return true;
}

// The put functions write at p and return the position just after, so calls can be chained. They
// check no bounds: writeEpoch makes sure of the room before the first of them.
char* putBlanks(char* p, std::size_t count) {
  std::memset(p, ' ', count);
  return p + count;
}

char* putText(char* p, const char* text, std::size_t length) {
  std::memcpy(p, text, length);
  return p + length;
}

// Right-justified in width columns (text is never longer).
char* putRight(char* p, const char* text, std::size_t length, std::size_t width) {
  // The subtraction is unsigned, so a text longer than width would wrap to a huge count of blanks.
  return putText(putBlanks(p, width - length), text, length);
}

// "00" to "99".
struct TwoDigits {
  // The pair for a value starts at twice the value, with no terminators: 47 sits at indexes 94 and
  // 95. The table is built at compile time.
  char text[200];
  constexpr TwoDigits() : text() {
    for (int value = 0; value < 100; ++value) {
      text[2 * value] = static_cast<char>('0' + value / 10);
      text[2 * value + 1] = static_cast<char>('0' + value % 10);
    }
  }
};
constexpr TwoDigits kTwoDigits;

// Two columns, blank- or zero-padded; values 0 to 99.
char* putTwoDigits(char* p, int value, bool zeroPad) {
  // A value outside 0 to 99 would read outside the table, which is why years come in modulo 100.
  std::memcpy(p, kTwoDigits.text + 2 * value, 2);
  if (!zeroPad && value < 10) p[0] = ' ';
  return p + 2;
}

// The clock offset, with the leading zero of a negative one dropped when the satellite
// list fills the line, so the offset never touches the last PRN.
char* putClock(char* p, const char* clock, bool fullLine) {
  // "-0.000123456" becomes " -.000123456": still 12 columns, now with a blank in front. On a
  // shorter list at least three blanks already stand before the offset, and it is copied as it is.
  if (fullLine && std::strncmp(clock, "-0.", 3) == 0) {
    return putText(putText(p, " -", 2), clock + 2, 10);
  }
  return putText(p, clock, 12);
}

bool flush(Conversion& c) {
  if (c.used > 0 && std::fwrite(c.buffer.data(), 1, c.used, c.out) != c.used) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.used = 0;
  return true;
}

// Needs the code and type names that chooseColumns puts in the report.
std::vector<std::string> headerComments(const Conversion& c) {
  std::vector<std::string> comments;
  comments.push_back("CONVERTIDO POR tavorin-prep DE RINEX " + c.reader.header.versionText +
                     " PARA 2.11");
  comments.push_back("SO GPS; CODIGO " + c.report.sourceCode + " COMO " +
                     c.report.outputTypes[kCodeSlot] + " (TERCEIRO TIPO)");
  std::string source = c.reader.options.sourceName;
  const std::size_t slash = source.find_last_of('/');
  if (slash != std::string::npos) source.erase(0, slash + 1);
  // 52 characters and the 8 of "ORIGEM: " make 60, the columns before the label of a RINEX header
  // line. A name with a blank, a control character or a byte beyond ASCII is left out, and the
  // header does without it.
  if (!source.empty() && source.size() <= 52 && !hasReservedWord(source) &&
      std::all_of(source.begin(), source.end(), [](char ch) { return ch > ' ' && ch < 127; })) {
    comments.push_back("ORIGEM: " + source);
  }
  return comments;
}

// Called with the first epoch to be written already in the reader, since the header gives its time
// as that of the first observation.
bool writeHeader(Conversion& c) {
  const ObservedEpoch& e = c.reader.epoch;
  EpochStamp first;
  first.year = e.year;
  first.month = e.month;
  first.day = e.day;
  first.hour = e.hour;
  first.minute = e.minute;
  // The seconds are taken as text, so the header repeats the digits of the source.
  first.second = std::string(e.secondAsWritten());
  std::string header;
  appendObservationHeader(header, c.reader.header, c.report.outputTypes, headerComments(c),
                          std::max(c.reader.options.interval, c.reader.header.interval), first);
  // The header goes straight to the stream, so anything still in the buffer has to go out ahead of
  // it to keep the order.
  if (!flush(c)) return false;
  if (std::fwrite(header.data(), 1, header.size(), c.out) != header.size()) {
    return refuse(c, 0, "erro ao gravar o arquivo de saida");
  }
  c.headerWritten = true;
  return true;
}

// The clock is formatted first because it can be refused, and at that point nothing of the epoch
// has been written. The header and the check for room follow, and from there on nothing can fail.
// used moves only at the end, when the whole epoch is in the buffer.
bool writeEpoch(Conversion& c) {
  const ObservedEpoch& e = c.reader.epoch;
  if (!formatClock(c)) return false;
  if (!c.headerWritten && !writeHeader(c)) return false;
  if (c.buffer.size() - c.used < kEpochRoom && !flush(c)) return false;
  const std::vector<const ObservedSatellite*>& chosen = e.chosen;
  const int count = static_cast<int>(chosen.size());
  char* const start = c.buffer.data() + c.used;
  char* p = start;
  *p++ = ' ';
  p = putTwoDigits(p, e.year % 100, true);
  const int parts[4] = {e.month, e.day, e.hour, e.minute};
  for (const int part : parts) {
    *p++ = ' ';
    p = putTwoDigits(p, part, false);
  }
  // Eleven columns, filled with the source's own digits. The date and time before them take 15,
  // and the two blanks, flag, blank and count after them bring the satellite list to column 33.
  p = putRight(p, e.secondText, e.secondLength, 11);
  p = putBlanks(p, 2);
  *p++ = static_cast<char>('0' + e.flag);
  *p++ = ' ';
  p = putTwoDigits(p, count, false);
  // With 30 satellites the list takes lines of 12, 12 and 6. The first is 32 + 36 + 12 = 80
  // columns long, and the others start with 32 blanks so that their entries stand under those of
  // the first.
  int onLine = 0;  // entries already on the current list line
  for (int k = 0; k < count; ++k, ++onLine) {
    if (onLine == kListPerLine) {
      // The offset belongs at the end of the first line alone, so it is written at the break
      // before the 13th satellite and not at later ones.
      if (k == kListPerLine) p = putClock(p, c.clock, true);
      *p++ = '\n';
      p = putBlanks(p, 32);
      onLine = 0;
    }
    *p++ = 'G';
    p = putTwoDigits(p, chosen[k]->prn, true);
  }
  // Up to 12 satellites cause no break in the loop, so the offset is still to be written. Seven
  // satellites get 3 * 5 = 15 blanks, which puts it in column 69 as on a full line.
  if (count <= kListPerLine) {
    p = putBlanks(p, static_cast<std::size_t>(3 * (kListPerLine - count)));
    p = putClock(p, c.clock, count == kListPerLine);
  }
  *p++ = '\n';
  for (const ObservedSatellite* entry : chosen) {
    // The slots' flag columns become the blanks between the values.
    std::memcpy(p, entry->slots, kValuesSize);
    // These must follow the copy, which brings the flags of the first three slots along. The
    // fourth needs none, as the copy stops at the end of its value.
    std::memcpy(p + kSlotValueWidth, "  ", 2);
    std::memcpy(p + kSlotWidth + kSlotValueWidth, "  ", 2);
    std::memcpy(p + 2 * kSlotWidth + kSlotValueWidth, "  ", 2);
    p[kValuesSize] = '\n';
    p += kValuesSize + 1;
  }
  c.used += static_cast<std::size_t>(p - start);
  WrittenEpoch& stamp = c.report.lastWritten;
  stamp.year = e.year;
  stamp.month = e.month;
  stamp.day = e.day;
  stamp.hour = e.hour;
  stamp.minute = e.minute;
  // The whole array is copied; secondLength says how much of it counts, and whoever prints it has
  // to go by that length.
  std::memcpy(stamp.second, e.secondText, sizeof stamp.second);
  stamp.secondLength = e.secondLength;
  // lastWritten is replaced at each epoch, while the first stamp is kept just once, before the
  // count leaves 0.
  if (c.report.epochsWritten == 0) c.report.firstWritten = stamp;
  ++c.report.epochsWritten;
  c.report.satellitesWritten += count;
  return true;
}

}  // namespace

// False with error filled when the input cannot be read or written out, and also when no epoch was
// converted. An output without epochs is thus a refusal and not an empty file.
bool convertObservations(LineReader& in, std::FILE* out, const ObservationOptions& options,
                         ObservationReport& report, ConversionError& error) {
  ObservationReader reader;
  if (!openObservations(in, options, reader, error)) return false;
  Conversion c(reader, out, report, error);
  // Comes after opening, because the choice depends on what the reader learned from the header.
  chooseColumns(c);
  while (nextObservationEpoch(reader, error)) {
    if (!writeEpoch(c)) return false;
  }
  // The loop ends on an error as well as at the end of the input. The counts are copied before the
  // two are told apart, so they are there in both cases.
  report.read = reader.counts;
  report.warnings = reader.warnings;
  report.warningCount = reader.warningCount;
  if (!error.message.empty()) return false;
  // Looks for the first warning about a left-out epoch, and uses its line and its text without the
  // prefix. If none is among the warnings kept, the general message below is given.
  if (!c.headerWritten && report.read.malformedEpochs > 0) {
    // Every epoch with the code was malformed: the first one's fault is the refusal's.
    const std::string prefix = "epoca deixada de fora: ";
    for (const ReaderWarning& warning : report.warnings) {
      if (warning.message.compare(0, prefix.size(), prefix) != 0) continue;
      return refuse(c, warning.line,
                    warning.message.substr(prefix.size()) + " (nenhuma epoca convertida: " +
                        std::to_string(report.read.malformedEpochs) +
                        " deixadas de fora por linhas ilegiveis)");
    }
  }
  if (!c.headerWritten) {
    std::string message = "nenhuma epoca convertida: nenhuma epoca com satelite GPS com o codigo " +
                          options.code + " dentro das opcoes dadas";
    const char system = reader.header.system;
    // Only a system other than G or M is worth naming, since those two can hold GPS satellites.
    if (system != 'G' && system != 'M') {
      message += std::string(" (o cabecalho diz sistema '") + system + "')";
    }
    if (report.read.stoppedInsideEpoch) {
      message += "; o arquivo termina dentro da epoca da linha " +
                 std::to_string(report.read.cutEpochLine);
    }
    return refuse(c, 0, message);
  }
  // The last epochs are normally still in the buffer here. fflush then hands over what the stream
  // itself holds, so that a late write error is still noticed.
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
  // Without epochs the two stamps were never filled.
  if (report.epochsWritten > 0) {
    const auto stamp = [](const WrittenEpoch& e) {
      // The seconds as written, with the leading zero a clock shows (0.0000000 as 00.0000000).
      const std::string_view second(e.second, e.secondLength);
      // Counts the characters before the point, or all of them when there is none. "5.0000000" has
      // one and gets a zero in front, "15.0000000" has two and stays as it is.
      const std::size_t whole = std::min(second.find('.'), second.size());
      char text[48];
      // The seconds have no terminator to rely on, hence the length given to %.*s.
      std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%s%.*s", e.year, e.month, e.day,
                    e.hour, e.minute, whole < 2 ? "0" : "", static_cast<int>(second.size()),
                    second.data());
      return std::string(text);
    };
    std::fprintf(out, "Intervalo escrito: %s (Epoca 1 do tavorin) a %s (Epoca %ld)\n",
                 stamp(report.firstWritten).c_str(), stamp(report.lastWritten).c_str(),
                 report.epochsWritten);
  }
  std::fprintf(out, "Descartado:\n");
  std::fprintf(out, "  epocas antes do inicio da janela: %ld\n", report.read.epochsBeforeStart);
  std::fprintf(out, "  epocas retiradas pela decimacao: %ld\n", report.read.epochsDecimated);
  std::fprintf(out, "  epocas sem satelite GPS com o codigo: %ld\n", report.read.epochsWithoutCode);
  std::fprintf(out, "  eventos (flags 2 a 5): %ld, com %ld registros especiais\n",
               report.read.events, report.read.eventRecords);
  std::fprintf(out, "  epocas de perdas de ciclo (flag 6): %ld\n", report.read.cycleSlipEpochs);
  if (report.read.malformedEpochs > 0) {
    std::fprintf(out, "  epocas com linhas ilegiveis (avisos acima): %ld\n",
                 report.read.malformedEpochs);
  }
  std::fprintf(out, "  satelites de outros sistemas (nao GPS): %ld\n",
               report.read.nonGpsSatellites);
  std::fprintf(out, "  satelites GPS sem o codigo: %ld\n", report.read.satellitesWithoutCode);
  std::fprintf(out,
               "  satelites alem do limite de %d por epoca: %ld\n"
               "    (ficam os primeiros na ordem do arquivo; escolher por elevacao exigiria as "
               "orbitas)\n",
               options.maxSatellites, report.read.satellitesOverLimit);
  // One reason for the end is printed, the first that holds in this order. The first three leave
  // part of the file unread; the last two have reached its end.
  if (report.read.stoppedAtLimit) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: limite de %d epocas atingido; o resto do "
                 "arquivo nao foi lido\n",
                 report.read.lastLineRead, options.maxEpochs);
  } else if (report.read.stoppedAfterWindow) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: epoca depois do fim da janela; o resto do "
                 "arquivo nao foi lido\n",
                 report.read.lastLineRead);
  } else if (report.read.stoppedAtNewSite) {
    std::fprintf(out,
                 "Leitura encerrada na linha %ld: um evento muda a posicao aproximada (nova "
                 "estacao); o resto do arquivo nao foi lido\n",
                 report.read.lastLineRead);
  } else if (report.read.stoppedInsideEpoch) {
    std::fprintf(out,
                 "Arquivo lido ate o fim (%ld linhas); ele termina dentro da epoca da linha %ld, "
                 "que foi descartada\n",
                 report.read.lastLineRead, report.read.cutEpochLine);
  } else {
    std::fprintf(out, "Arquivo lido ate o fim (%ld linhas)\n", report.read.lastLineRead);
  }
}
