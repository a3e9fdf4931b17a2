/*
 * Builds a DataStore piece by piece so a test can control exactly what it contains. A fresh store
 * starts with zero counts, and the append helpers use those counts as the next free index. For an
 * epoch, setEpoch comes before addSlot, because it resets the slot count that addSlot advances.
 */
#include "tests/support/store_builder.h"

namespace support {

// make_unique value-initialises the object, which is where the zero fill comes from.
std::unique_ptr<DataStore> makeStore() { return std::make_unique<DataStore>(); }

// Slots not assigned here keep the zero from the braces, which is what makes the orbit circular.
// The clock epoch comes from time and toe from orbit, with no conversion between them, so the
// caller must keep the two consistent.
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

EphemerisRecord workedRecord() {
  EphemerisRecord record{};
  record.prn = 1;
  record.year = 5;
  record.month = 4;
  record.day = 2;
  record.hour = 2;
  record.minute = 0;
  record.second = 0.0f;
  // One row per line of the file: the epoch line's clock terms, then the seven orbit lines.
  // clang-format off
  const double values[kEphemerisValues] = {
      3.966595977540e-04,  1.705302565820e-12,  0.0,
      1.400000000000e+02,  -5.218750000000e+01, 4.026596389650e-09,  2.871534990340e+00,
      -2.676621079440e-06, 5.957618006510e-03,  4.174187779430e-06,  5.153636478420e+03,
      5.256000000000e+05,  1.061707735060e-07,  -2.493184817740e+00, -9.313225746150e-08,
      9.833919144490e-01,  3.093750000000e+02,  -1.650496813270e+00, -7.889971342930e-09,
      -8.571785642400e-12, 1.0,                 1316.0,              0.0,
      1.0,                 0.0,                 -3.259629011150e-09, 396.0,
      519576.0,            0.0,                 0.0,                 0.0};
  // clang-format on
  for (int slot = 0; slot < kEphemerisValues; ++slot) record.values[slot] = values[slot];
  return record;
}

// Duplicate PRNs are kept as separate records, in call order.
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
  // Only the count is reset; old slot values stay in the arrays until addSlot overwrites them.
  epoch.satelliteCount = 0;
}

void addSlot(DataStore& store, int j, std::int32_t prn, double pseudorange) {
  ObservationEpoch& epoch = store.epochs[j];
  // The PRN and pseudorange share one index, so the count moves only after both writes: two calls
  // after setEpoch fill indices 0 and 1 and leave the count at 2.
  epoch.prn[epoch.satelliteCount] = prn;
  epoch.pseudorange[epoch.satelliteCount] = pseudorange;
  ++epoch.satelliteCount;
}

}  // namespace support
