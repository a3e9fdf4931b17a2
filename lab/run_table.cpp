/*
 * Describes a run as one line of comma-separated text and appends it to a table that several runs
 * may share. tableHeader and tableRow must keep the same columns in the same order: eight fixed
 * ones, one for each epoch status, two statistics and the options. runOptionsText turns the parsed
 * options back into command-line text for the last column. appendTableRow decides under a lock
 * whether the header is needed and sends header and row in one write.
 */
#include "lab/run_table.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "plot/plot.h"

namespace {

// Quotes a field that holds a comma, a quote, a space or a line break, doubling the quotes inside:
// a "b" becomes "a ""b""". Line breaks turn into spaces so that a row stays on one line.
std::string field(const std::string& text) {
  if (text.find_first_of(",\" \n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return quoted + "\"";
}

std::string baseName(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// "AAAA-MM-DD" and "HH:MM:SS" of a time in GPS seconds from the GPS origin.
void calendar(double t, std::string& date, std::string& time) {
  int year = 0, month = 0, day = 0;
  gpsCalendarDate(t, year, month, day);
  double second = std::fmod(t, 86400.0);
  // fmod keeps the sign of t, so a time before the origin needs a day added: -3600 s becomes 82800
  // s, 23:00:00.
  if (second < 0.0) second += 86400.0;
  const long whole = static_cast<long>(std::floor(second + 0.5)) % 86400;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  date = text;
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  time = text;
}

std::string timeOption(const EpochTime& t) {
  // EpochTime counts days from 1970-01-01; the GPS origin is its day 3657.
  std::string date, time;
  // Day 3658 at 10.7 s gives 86410 s from the origin, 00:00:10. Without the floor, the rounding in
  // calendar would write 00:00:11.
  calendar((static_cast<double>(t.day) - 3657.0) * 86400.0 + std::floor(t.second), date, time);
  return date + "T" + time;
}

std::string number(const char* format, double value) {
  // NaN and infinity give an empty text, which leaves the column blank in the table.
  if (!std::isfinite(value)) return "";
  char text[48];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

}  // namespace

// Writes mostly what departs from the usual settings, in a fixed order, so that runs with equal
// options give equal text. The model is written in every case; systems of 0 adds nothing.
std::string runOptionsText(const LabOptions& o, unsigned systems) {
  std::string text;
  const auto add = [&text](const std::string& option) {
    text += (text.empty() ? "" : " ") + option;
  };
  const ObservationOptions& obs = o.observation;
  if (obs.code != "C1") add("--codigo " + obs.code);
  if (obs.hasStart) add("--inicio " + timeOption(obs.start));
  if (obs.hasEnd) add("--fim " + timeOption(obs.end));
  if (obs.interval > 0.0) add("--intervalo " + number("%g", obs.interval));
  if (obs.maxEpochs > 0) add("--epocas " + std::to_string(obs.maxEpochs));
  if (o.hasReference) {
    add("--referencia " + number("%.4f", o.reference[0]) + " " + number("%.4f", o.reference[1]) +
        " " + number("%.4f", o.reference[2]));
  }
  add("--modelo " + o.model);
  if (systems != 0) add("--sistemas " + systemListText(systems));
  const CorrectedSettings& c = o.corrected;
  if (c.ionosphere == IonosphereMode::ionosphereFree) add("--ionosfera livre");
  if (c.ionosphere == IonosphereMode::none) add("--ionosfera nenhuma");
  std::string without;
  for (const EffectName& e : kEffectNames) {
    // The settings hold the effects that are on, while --sem lists those that are off, so a name
    // is written for each cleared bit.
    if ((c.effects & e.effect) == 0) without += (without.empty() ? "" : ",") + std::string(e.name);
  }
  if (!without.empty()) add("--sem " + without);
  if (c.elevationMask > 0.0) add("--mascara " + number("%g", c.elevationMask));
  if (c.raim) add("--raim");
  // Compared with a freshly built CorrectedSettings, so that a changed default is followed here
  // without editing.
  const CorrectedSettings defaults;
  if (c.testProbability != defaults.testProbability) {
    add("--significancia " + number("%g", c.testProbability));
  }
  if (c.pdopLimit != defaults.pdopLimit) add("--pdop-max " + number("%g", c.pdopLimit));
  if (o.budget) add("--orcamento");
  if (o.detailEpoch > 0) add("--detalhe " + std::to_string(o.detailEpoch));
  if (o.commonScale) add("--escala-comum");
  return text;
}

std::string tableHeader() {
  std::string header = "observacao,navegacao,estacao,data,inicio,fim,modelo,epocas";
  for (int s = 0; s < kEpochStatusCount; ++s) {
    header += ",";
    header += field(statusName(static_cast<EpochStatus>(s)));
  }
  return header + ",mediana_3d_m,p95_3d_m,opcoes\n";
}

std::string tableRow(const LabOptions& options, const std::string& station, const EpochLog& log,
                     const LabSummary& summary, const char* modelName, unsigned systems) {
  std::string navigation;
  for (const std::string& path : options.navigationPaths) {
    navigation += (navigation.empty() ? "" : " ") + baseName(path);
  }
  std::string date, start, end, ignored;
  // An empty log leaves the date and both times blank but keeps their commas. The date is the
  // first epoch's; the last one's is discarded, so a run past midnight can show an end earlier
  // than its start.
  if (log.size() > 0) {
    calendar(log.first().time, date, start);
    calendar(log.last().time, ignored, end);
  }
  std::string row = field(baseName(options.observationPath)) + "," + field(navigation) + "," +
                    field(station) + "," + date + "," + start + "," + end + "," + field(modelName) +
                    "," + std::to_string(summary.epochs);
  for (int s = 0; s < kEpochStatusCount; ++s) row += "," + std::to_string(summary.byStatus[s]);
  // With no ok epoch the statistics are all zero, which would read as a perfect result; the
  // columns are left blank instead.
  const bool any = summary.spatial.count > 0;
  row += "," + (any ? number("%.3f", summary.spatial.median) : std::string()) + "," +
         (any ? number("%.3f", summary.spatial.p95) : std::string()) + "," +
         field(runOptionsText(options, systems));
  return row + "\n";
}

bool appendTableRow(const std::string& path, const std::string& header, const std::string& row,
                    std::FILE* err) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    std::fprintf(err, "tavorin-lab: nao foi possivel abrir %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return false;
  }
  // Every run holds the lock from the size check to its write, so that one run alone finds
  // the file empty; a descriptor that takes no lock (a pipe) is written all the same.
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  struct stat info {};
  // The regular-file test keeps the header out of a pipe or a terminal, whose size may also read
  // as 0.
  const bool fresh = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0;
  const std::string text = fresh ? header + row : row;
  // The very file standard output goes to is written through standard output, after what
  // the run printed there, as the other outputs are.
  struct stat out {};
  // Device and inode together identify a file whatever path led to it. The write below bypasses
  // stdio's buffer, so text still held in stdout must be flushed before this call to come out
  // first.
  const bool standardOutput = ::fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(out.st_mode) &&
                              out.st_dev == info.st_dev && out.st_ino == info.st_ino;
  const int target = standardOutput ? STDOUT_FILENO : fd;
  ssize_t written = -1;
  do {
    // Repeated only when a signal interrupted it before anything was written. A short write is not
    // resumed; it is reported below as a failure.
    written = ::write(target, text.data(), text.size());
  } while (written < 0 && errno == EINTR);
  // Kept because close may overwrite errno before the message is printed. Closing also releases
  // the lock, so it has to follow the write.
  const int saved = errno;
  const bool closed = ::close(fd) == 0;
  if (written != static_cast<ssize_t>(text.size()) || !closed) {
    std::fprintf(err, "tavorin-lab: erro ao acrescentar a linha a %s: %s\n", path.c_str(),
                 written < 0 ? std::strerror(saved) : "gravacao incompleta");
    return false;
  }
  return true;
}
