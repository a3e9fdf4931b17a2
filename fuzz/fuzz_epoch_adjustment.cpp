// The epoch adjustment on a store built from the bytes: a converging scene of eight
// satellites (2005-04-06 12:00 GPS time, the receiver near its header position) whose
// every field the bytes may keep, nudge or replace by raw bits or a special value. The
// readers never produce most of these stores; the engine must still neither crash nor
// index outside its tables.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "fuzz/fuzz_support.h"
#include "positioning/epoch_adjustment.h"

namespace {

// One row holds both what the receiver measures and the orbit that explains it: buildEpoch takes
// prn and pseudorange, buildRecord takes prn and the orbital elements. A pseudorange agrees only
// with the elements of its own row, so changing either alone spoils the scene.
struct SceneSatellite {
  int prn;
  double pseudorange;  // m
  double meanAnomaly;  // rad, at toe
  double eccentricity;
  double nodeLongitude;  // rad, OMEGA0
  double inclination;    // rad
  double perigee;        // rad, omega
};

// The angles are whole degrees in radians: every inclination is 55 degrees and the nodes run from
// 10 to 280. Satellites 23 and 24 share node and perigee and are told apart by mean anomaly, as
// are 26 and 27.
constexpr SceneSatellite kScene[] = {
    {1, 23401646.664, 0.0, 4.0e-03, 1.74532925199e-01, 9.59931088597e-01, 0.3},
    {10, 23780408.070, 2.86233997327, 5.0e-03, 1.74532925199, 9.59931088597e-01, 0.5},
    {13, 20640079.098, 1.93731546971, 4.0e-03, 2.53072741539, 9.59931088597e-01, 0.6},
    {20, 21002405.374, 1.01229096616, 7.0e-03, 3.31612557879, 9.59931088597e-01, 0.7},
    {23, 22056994.547, 8.72664625997e-02, 6.0e-03, 4.10152374219, 9.59931088597e-01, 0.8},
    {24, 23597663.582, 1.65806278939, 7.0e-03, 4.10152374219, 9.59931088597e-01, 0.8},
    {26, 22915084.832, -8.37758040957e-01, 5.0e-03, 4.88692190558, 9.59931088597e-01, 0.9},
    {27, 22096023.800, 7.33038285838e-01, 6.0e-03, 4.88692190558, 9.59931088597e-01, 0.9},
};
constexpr int kSceneSize = sizeof kScene / sizeof kScene[0];
constexpr double kSceneToe = 302400.0;  // s of the GPS week: Wednesday 12:00

// Takes values from the bytes; past their end every value is kept as it is.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Gives 0 once the bytes run out, and 0 selects "keep" in real() and integer() and the default
  // counts below. An empty input therefore builds the unchanged scene with one epoch.
  std::uint8_t next() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }

  // The first byte picks the treatment by its remainder modulo 8: 0 to 4 keep the base, so most
  // fields stay plausible and the adjustment gets past its first steps.
  double real(double base) {
    static const double kSpecial[] = {0.0,
                                      -0.0,
                                      std::numeric_limits<double>::quiet_NaN(),
                                      std::numeric_limits<double>::infinity(),
                                      -std::numeric_limits<double>::infinity(),
                                      1e308,
                                      -1e308,
                                      std::numeric_limits<double>::denorm_min(),
                                      1.0,
                                      -1.0};
    const std::uint8_t choice = next();
    switch (choice % 8) {
      case 5:
        // The signed byte scales the base by 0.9872 to 1.0127; a byte of 10 turns 20000000 into
        // 20020000. A base of zero stays zero here, so only the next two cases can change it.
        return base * (1.0 + static_cast<std::int8_t>(next()) * 1e-4);
      case 6:
        return kSpecial[next() % (sizeof kSpecial / sizeof kSpecial[0])];
      case 7: {
        std::uint64_t bits = 0;
        // The first byte becomes the highest. Bytes missing at the end count as zeros: a lone 0x40
        // gives 0x4000000000000000, which is 2.0.
        for (int i = 0; i < 8; ++i) bits = bits << 8 | next();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
      default:
        return base;
    }
  }

  // Remainder 7 keeps the base here, unlike in real(), so only 5 and 6 change it. A nudge byte of
  // 0xFF is -1 and turns month 4 into 3.
  std::int32_t integer(std::int32_t base) {
    const std::uint8_t choice = next();
    switch (choice % 8) {
      case 5:
        return base + static_cast<std::int8_t>(next());
      case 6: {
        std::uint32_t bits = 0;
        for (int i = 0; i < 4; ++i) bits = bits << 8 | next();
        std::int32_t value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
      }
      default:
        return base;
    }
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

void buildEpoch(ByteSource& in, ObservationEpoch& epoch, int index) {
  epoch.year = in.integer(5);
  epoch.month = in.integer(4);
  epoch.day = in.integer(6);
  epoch.hour = in.integer(12);
  epoch.minute = in.integer(0);
  epoch.second = static_cast<float>(in.real(30.0 * index));
  epoch.satelliteCount = kSceneSize;
  const std::uint8_t count = in.next();
  // Only bytes with remainder 3 modulo 4 replace the count: 3 gives three satellites, fewer than
  // the four unknowns need. The second modulo keeps the count within the epoch's arrays.
  if (count % 4 == 3) epoch.satelliteCount = count % (kMaxSatellites + 1);
  for (int k = 0; k < epoch.satelliteCount; ++k) {
    // Counts above eight start the scene again, so the same satellite can appear twice in one
    // epoch.
    const SceneSatellite& s = kScene[k % kSceneSize];
    // The readers take PRNs from two digits.
    epoch.prn[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(in.integer(s.prn)) % 100);
    epoch.pseudorange[k] = in.real(s.pseudorange);
  }
}

// Unlike in buildEpoch, the PRN is not reduced to two digits, so a record may carry a negative or
// huge one.
void buildRecord(ByteSource& in, EphemerisRecord& record, const SceneSatellite& s) {
  record.prn = in.integer(s.prn);
  record.year = in.integer(5);
  record.month = in.integer(4);
  record.day = in.integer(6);
  record.hour = in.integer(12);
  record.minute = in.integer(0);
  record.second = static_cast<float>(in.real(0.0));
  double base[kEphemerisValues] = {};
  base[kIssueOfData] = 1.0;
  base[kM0] = s.meanAnomaly;
  base[kEccentricity] = s.eccentricity;
  base[kSqrtA] = 5153.6;
  base[kToe] = kSceneToe;
  base[kOmega0] = s.nodeLongitude;
  base[kI0] = s.inclination;
  base[kOmega] = s.perigee;
  base[kGpsWeek] = 1316.0;
  base[kTransmissionTime] = kSceneToe - 30.0;
  // Every value passes through real(), those left at zero above included, so no field of the
  // record is beyond the reach of the bytes.
  for (int i = 0; i < kEphemerisValues; ++i) record.values[i] = in.real(base[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataStore store;
  // The store is static and outlives the call; clearing it first makes a run depend on its own
  // bytes alone, so that a failure can be repeated.
  fuzzing::resetStore(store);
  ByteSource in(data, size);
  store.approx.x = in.real(-3976221.0);
  store.approx.y = in.real(3382370.0);
  store.approx.z = in.real(3652515.0);
  store.epochCount = 1 + in.next() % 3;
  for (int e = 0; e < store.epochCount; ++e) buildEpoch(in, store.epochs[e], e);
  store.ephemerisCount = kSceneSize;
  const std::uint8_t records = in.next();
  // The replaced count runs from 0 to 16: byte 255 leaves no records, byte 67 gives 16, two for
  // each satellite of the scene.
  if (records % 4 == 3) store.ephemerisCount = records % (2 * kSceneSize + 1);
  for (int r = 0; r < store.ephemerisCount; ++r) {
    buildRecord(in, store.ephemerides[r], kScene[r % kSceneSize]);
  }

  for (int e = 0; e < store.epochCount; ++e) {
    // All epochs are adjusted on the same store, in order. At least one iteration is demanded even
    // of an epoch with too few satellites or without records.
    const int iterations = adjustEpoch(store, e, fuzzing::nullSink());
    fuzzing::require(iterations >= 1 && iterations <= kMaxIterations,
                     "iterations outside 1 to kMaxIterations");
  }
  return 0;
}
