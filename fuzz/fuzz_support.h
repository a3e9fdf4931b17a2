#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "store/data_store.h"

// Shared pieces of the fuzz targets: fuzzed bytes as an open stream, a sink for the
// printing, and the checks every target makes on the store.
namespace fuzzing {

// The bytes as a stream open for reading; owns a private copy so that nothing the reader
// does can touch the fuzzer's buffer. Closed on destruction.
class MemoryFile {
 public:
  MemoryFile(const std::uint8_t* data, std::size_t size);
  ~MemoryFile();
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::vector<char> bytes_;
  std::FILE* file_;
};

// /dev/null open for writing, opened once for the life of the process.
std::FILE* nullSink();

// Ends the run as a finding (the fuzzer records the input) when the condition fails.
void require(bool condition, const char* what);

// A fresh, zero-filled store, as the program has at start.
void resetStore(DataStore& store);

// Marks the members that the observation reader must leave alone (the ephemeris count and
// the solutions) and, separately, those of the navigation reader (the approximate position,
// the epochs and the solutions). The checks fail the run when a reader wrote past its own.
void markForObservationReader(DataStore& store);
void checkAfterObservationReader(const DataStore& store);
void markForNavigationReader(DataStore& store);
void checkAfterNavigationReader(const DataStore& store);

// The invariants of the observation members: epochCount within 0 to kMaxEpochs, every
// epoch in use within kMaxSatellites slots and two-digit PRNs.
void checkEpochs(const DataStore& store);

// Marks the ephemeris count and the records below it, so that a run that must leave the
// table alone can be checked.
void markEphemerides(DataStore& store);
bool ephemeridesAsMarked(const DataStore& store);

// True when the text occurs anywhere in the bytes.
bool contains(const std::uint8_t* data, std::size_t size, const char* text);

}  // namespace fuzzing
