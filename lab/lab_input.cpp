#include "lab/lab_input.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "rinex_std/civil_time.h"
#include "prep/nav_converter.h"
#include "rinex/navigation_reader.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Whitespace-separated words of a line.
int splitWords(std::string_view line, std::string_view* words, int capacity) {
  int count = 0;
  std::size_t at = 0;
  while (count < capacity) {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at >= line.size()) break;
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words[count++] = line.substr(at, end - at);
    at = end;
  }
  return count;
}

std::string text(std::string_view word) { return std::string(word); }

}  // namespace

void computeGpsWeekTime(int year, int month, int day, int hour, int minute, double second,
                        long& week, double& secondsOfWeek) {
  const long days = daysFromCivil(year, month, day) - daysFromCivil(1980, 1, 6);
  week = days >= 0 ? days / 7 : (days - 6) / 7;
  const long dayOfWeek = days - week * 7;
  secondsOfWeek = static_cast<double>(dayOfWeek * 86400 + hour * 3600 + minute * 60) + second;
}

bool openObservationInput(LineReader& reader, const ObservationOptions& options,
                          ObservationInput& input, ConversionError& error) {
  input.file = FilePointer(std::tmpfile(), &std::fclose);
  if (!input.file) {
    error = ConversionError{0, "nao foi possivel criar um arquivo temporario"};
    return false;
  }
  ObservationOptions all = options;
  all.maxSatellites = kMaxSatellites;
  if (!convertObservations(reader, input.file.get(), all, input.report, error)) return false;
  input.hasSecondCode = !options.fourthType.empty() && input.report.outputTypes.size() == 4 &&
                        input.report.outputTypes[3] == options.fourthType;
  std::rewind(input.file.get());
  input.reader = makeLineReader(input.file.get());
  std::string_view line;
  while (readNextLine(input.reader, line, error)) {
    if (line.size() >= 73 && line.substr(60, 13) == "END OF HEADER") return true;
    if (line.size() >= 79 && line.substr(60, 19) == "APPROX POSITION XYZ") {
      std::string_view words[3];
      if (splitWords(line.substr(0, 60), words, 3) == 3) {
        input.approx.x = std::strtod(text(words[0]).c_str(), nullptr);
        input.approx.y = std::strtod(text(words[1]).c_str(), nullptr);
        input.approx.z = std::strtod(text(words[2]).c_str(), nullptr);
        input.hasApprox = true;
      }
    }
  }
  if (error.message.empty()) error = ConversionError{0, "nenhuma epoca no arquivo"};
  return false;
}

bool readNextEpoch(ObservationInput& input, LabEpoch& lab, ConversionError& error) {
  std::string_view line;
  if (!readNextLine(input.reader, line, error)) return false;
  std::string_view words[9];
  if (splitWords(line, words, 9) < 8) {
    error = ConversionError{input.reader.lineNumber, "linha de epoca incompleta"};
    return false;
  }
  ObservationEpoch& e = lab.epoch;
  e.year = std::atoi(text(words[0]).c_str());
  e.month = std::atoi(text(words[1]).c_str());
  e.day = std::atoi(text(words[2]).c_str());
  e.hour = std::atoi(text(words[3]).c_str());
  e.minute = std::atoi(text(words[4]).c_str());
  e.second = std::strtof(text(words[5]).c_str(), nullptr);
  lab.second = std::strtod(text(words[5]).c_str(), nullptr);
  lab.flag = std::atoi(text(words[6]).c_str());
  lab.year = fullYear(e.year);
  computeGpsWeekTime(lab.year, e.month, e.day, e.hour, e.minute, lab.second, lab.gpsWeek,
                     lab.secondsOfWeek);
  std::string list = text(words[7]);
  const std::size_t letters = list.find('G');
  const int count = std::atoi(list.substr(0, letters).c_str());
  while (static_cast<int>((list.size() - letters) / 3) < count) {
    if (!readNextLine(input.reader, line, error)) {
      if (error.message.empty()) error = ConversionError{input.reader.lineNumber, "fim inesperado"};
      return false;
    }
    std::string_view more[1];
    if (splitWords(line, more, 1) == 1) list += text(more[0]);
  }
  e.satelliteCount = count;
  for (int i = 0; i < count && i < kMaxSatellites; ++i) {
    e.prn[i] = std::atoi(list.substr(letters + 3 * i + 1, 2).c_str());
    if (!readNextLine(input.reader, line, error)) {
      if (error.message.empty()) error = ConversionError{input.reader.lineNumber, "fim inesperado"};
      return false;
    }
    std::string_view values[4];
    splitWords(line, values, 4);
    e.pseudorange[i] = std::strtod(text(values[2]).c_str(), nullptr);
    lab.secondCode[i] = input.hasSecondCode ? std::strtod(text(values[3]).c_str(), nullptr) : 0.0;
  }
  lab.satellitesOverCapacity = 0;
  return true;
}

bool loadNavigation(LineReader& reader, DataStore& store, long& dropped, ConversionError& error,
                    NavigationReport* reportOut) {
  FilePointer converted(std::tmpfile(), &std::fclose);
  if (!converted) {
    error = ConversionError{0, "nao foi possivel criar um arquivo temporario"};
    return false;
  }
  NavigationReport report;
  if (!convertNavigation(reader, converted.get(), "navegacao", report, error)) return false;
  std::rewind(converted.get());
  readEphemerides(converted.get(), store);
  dropped = report.recordsWritten - store.ephemerisCount;
  if (reportOut != nullptr) *reportOut = report;
  return true;
}
