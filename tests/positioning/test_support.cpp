/*
 * Supplies what positioning tests need around the engine: console input fed from a string, a
 * descriptor captured into a temporary file, and a DataStore filled by hand. ScriptedInput keeps
 * the console bound to its text while it lives, and CapturedDescriptor redirects until text() or
 * the destructor restores the descriptor. For store data, setEpoch comes before addSlot on the
 * same epoch, because it resets the slot count that addSlot advances.
 */
#include "tests/positioning/test_support.h"

#include <unistd.h>

#include "console/console.h"

namespace testing_support {

std::unique_ptr<DataStore> makeStore() { return std::make_unique<DataStore>(); }

std::string readAll(std::FILE* stream) {
  std::fflush(stream);
  std::rewind(stream);
  std::string text;
  int c;
  while ((c = std::getc(stream)) != EOF) text.push_back(static_cast<char>(c));
  return text;
}

ScriptedInput::ScriptedInput(const std::string& text) : text_(text) {
  // fmemopen refuses a zero size; a lone blank reads as end of input all the same.
  if (text_.empty()) text_ = " ";
  // The stream reads straight from text_'s own buffer, so text_ must stay unchanged while the
  // stream is open.
  stream_ = fmemopen(text_.data(), text_.size(), "r");
  console::bindInput(stream_);
}

ScriptedInput::~ScriptedInput() {
  console::bindInput(nullptr);
  if (stream_ != nullptr) std::fclose(stream_);
}

CapturedDescriptor::CapturedDescriptor(int descriptor)
    : descriptor_(descriptor), saved_(-1), file_(std::tmpfile()) {
  // Text buffered before the capture goes to its old destination first; otherwise it would turn up
  // in the file.
  std::fflush(stdout);
  std::fflush(stderr);
  if (file_ == nullptr) return;
  saved_ = dup(descriptor_);
  dup2(fileno(file_), descriptor_);
}

CapturedDescriptor::~CapturedDescriptor() {
  restore();
  if (file_ != nullptr) std::fclose(file_);
}

void CapturedDescriptor::restore() {
  // A negative saved_ means nothing to undo, so text() followed by the destructor restores once.
  if (saved_ < 0) return;
  // Flushed while the descriptor still points at the file, or the last captured text would reach
  // the restored destination instead.
  std::fflush(stdout);
  std::fflush(stderr);
  dup2(saved_, descriptor_);
  close(saved_);
  saved_ = -1;
}

std::string CapturedDescriptor::text() {
  restore();
  return file_ != nullptr ? readAll(file_) : std::string();
}

EphemerisRecord makeRecord(std::int32_t prn, const EpochTime& time, const CircularOrbit& orbit) {
  EphemerisRecord record{};
  record.prn = prn;
  record.year = time.year;
  record.month = time.month;
  record.day = time.day;
  record.hour = time.hour;
  record.minute = time.minute;
  record.second = time.second;
  record.values[kClockBias] = orbit.af0;
  record.values[kClockDrift] = orbit.af1;
  record.values[kDeltaN] = orbit.deltaN;
  record.values[kM0] = orbit.meanAnomaly;
  record.values[kSqrtA] = orbit.sqrtA;
  record.values[kToe] = orbit.toe;
  record.values[kOmega0] = orbit.node;
  record.values[kI0] = orbit.inclination;
  record.values[kOmegaDot] = orbit.nodeRate;
  record.values[kIdot] = orbit.inclinationRate;
  return record;
}

void addRecord(DataStore& store, const EphemerisRecord& record) {
  store.ephemerides[store.ephemerisCount] = record;
  ++store.ephemerisCount;
}

void setEpoch(DataStore& store, int j, const EpochTime& time) {
  ObservationEpoch& epoch = store.epochs[j];
  epoch.year = time.year;
  epoch.month = time.month;
  epoch.day = time.day;
  epoch.hour = time.hour;
  epoch.minute = time.minute;
  epoch.second = time.second;
  epoch.satelliteCount = 0;
}

void addSlot(DataStore& store, int j, std::int32_t prn, double pseudorange) {
  ObservationEpoch& epoch = store.epochs[j];
  epoch.prn[epoch.satelliteCount] = prn;
  epoch.pseudorange[epoch.satelliteCount] = pseudorange;
  ++epoch.satelliteCount;
}

}  // namespace testing_support
