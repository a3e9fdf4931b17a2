/*
 * Gives the fuzz targets their input as a stdio stream and catches readers that write to store
 * members they do not own. Such members are filled with a seeded byte pattern before the reader
 * runs and compared with it afterwards. The order is resetStore, then a mark function, the reader,
 * and the matching check, because a later reset would wipe the patterns. Every failed check goes
 * through require, which aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <cstring>

namespace fuzzing {
namespace {

// A byte pattern that no reader writes by chance: each member marked gets its own seed.
void plant(void* where, std::size_t size, unsigned seed) {
  auto* bytes = static_cast<unsigned char*>(where);
  // The conversion keeps the low eight bits: with seed 11 the bytes run 11, 42, 73, and byte 8 is
  // 11 + 248 = 259, stored as 3. As 31 is odd, the pattern repeats only after 256 bytes.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<unsigned char>(seed + 31 * i);
}

bool planted(const void* where, std::size_t size, unsigned seed) {
  const auto* bytes = static_cast<const unsigned char*>(where);
  for (std::size_t i = 0; i < size; ++i) {
    if (bytes[i] != static_cast<unsigned char>(seed + 31 * i)) return false;
  }
  return true;
}

}  // namespace

MemoryFile::MemoryFile(const std::uint8_t* data, std::size_t size)
    : bytes_(data, data + size), file_(nullptr) {
  // An empty buffer still needs a valid address for fmemopen.
  bytes_.push_back('\0');
  // The stream gets size and not bytes_.size(), so the added zero byte is not part of the input.
  // Nothing may grow bytes_ after this call: a reallocation would leave the stream on a freed
  // buffer.
  file_ = fmemopen(bytes_.data(), size, "r");
  require(file_ != nullptr, "fmemopen failed");
}

// The destructor body runs before the members are destroyed, so the stream is closed while its
// buffer still exists.
MemoryFile::~MemoryFile() { std::fclose(file_); }

std::FILE* nullSink() {
  static std::FILE* sink = std::fopen("/dev/null", "w");
  require(sink != nullptr, "cannot open /dev/null");
  return sink;
}

void require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "fuzz check failed: %s\n", what);
  std::abort();
}

// Clearing by bytes demands that DataStore stay plain data; a member such as std::string would be
// broken by it.
void resetStore(DataStore& store) { std::memset(&store, 0, sizeof store); }

// Address, size and seed of each mark are repeated in checkAfterObservationReader, so the two
// functions must be changed together.
void markForObservationReader(DataStore& store) {
  plant(&store.ephemerisCount, sizeof store.ephemerisCount, 11);
  plant(&store.ephemerides[0], sizeof store.ephemerides[0], 13);
  plant(store.solutions, sizeof store.solutions, 17);
}

void checkAfterObservationReader(const DataStore& store) {
  require(planted(&store.ephemerisCount, sizeof store.ephemerisCount, 11),
          "observation reader changed ephemerisCount");
  require(planted(&store.ephemerides[0], sizeof store.ephemerides[0], 13),
          "observation reader changed the ephemeris table");
  require(planted(store.solutions, sizeof store.solutions, 17),
          "observation reader changed the solutions");
}

void markForNavigationReader(DataStore& store) {
  plant(&store.approx, sizeof store.approx, 19);
  // From here epochCount holds pattern bytes and not a count, so checkEpochs cannot be used on the
  // store until it is reset.
  plant(&store.epochCount, sizeof store.epochCount, 23);
  plant(store.epochs, sizeof store.epochs, 29);
  plant(store.solutions, sizeof store.solutions, 37);
}

void checkAfterNavigationReader(const DataStore& store) {
  require(planted(&store.approx, sizeof store.approx, 19),
          "navigation reader changed the approximate position");
  require(planted(&store.epochCount, sizeof store.epochCount, 23),
          "navigation reader changed epochCount");
  require(planted(store.epochs, sizeof store.epochs, 29), "navigation reader changed the epochs");
  require(planted(store.solutions, sizeof store.solutions, 37),
          "navigation reader changed the solutions");
}

void checkEpochs(const DataStore& store) {
  // The count is checked first because it bounds the index into epochs below; satelliteCount does
  // the same for prn.
  require(store.epochCount >= 0 && store.epochCount <= kMaxEpochs, "epochCount out of range");
  for (int e = 0; e < store.epochCount; ++e) {
    const ObservationEpoch& epoch = store.epochs[e];
    require(epoch.satelliteCount >= 0 && epoch.satelliteCount <= kMaxSatellites,
            "satelliteCount out of range");
    for (int k = 0; k < epoch.satelliteCount; ++k) {
      // PRNs come from two digits of the satellite list.
      require(epoch.prn[k] >= 0 && epoch.prn[k] <= 99, "PRN outside two digits");
    }
  }
}

namespace {
constexpr int kMarkedEphemerides = 5;
}  // namespace

void markEphemerides(DataStore& store) {
  // This replaces a pattern planted on the count with a usable value, 5. A reader that resets the
  // count or alters one of the first five records is then noticed.
  store.ephemerisCount = kMarkedEphemerides;
  plant(store.ephemerides, kMarkedEphemerides * sizeof store.ephemerides[0], 41);
}

bool ephemeridesAsMarked(const DataStore& store) {
  return store.ephemerisCount == kMarkedEphemerides &&
         planted(store.ephemerides, kMarkedEphemerides * sizeof store.ephemerides[0], 41);
}

bool contains(const std::uint8_t* data, std::size_t size, const char* text) {
  // The search is by length, so zero bytes inside the fuzzed data do not end it.
  return memmem(data, size, text, std::strlen(text)) != nullptr;
}

}  // namespace fuzzing
