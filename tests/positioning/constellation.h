#pragma once

#include "store/data_store.h"
#include "tests/positioning/test_support.h"

namespace testing_support {

struct Vector3 {
  double x;
  double y;
  double z;
};

// A satellite of the test constellation and its circular orbit.
struct ConstellationSatellite {
  std::int32_t prn;
  CircularOrbit orbit;
};

// Six satellites on circular orbits at 55 degrees, all above 25 degrees elevation from
// kStation on Thursday 15 March 2007 around 10:15 GPS time; toe 10:00 (381600 s).
constexpr int kConstellationSize = 6;
extern const ConstellationSatellite kConstellation[kConstellationSize];
extern const Vector3 kStation;  // m, ECEF

// ECEF position at GPS time t (s of the week), from orbital mechanics: the orbit's
// inertial position rotated into the Earth-fixed frame by the Earth's turn since week start.
Vector3 orbitPosition(const CircularOrbit& orbit, double t);

// Satellite clock offset at t, in s.
double satelliteClock(const CircularOrbit& orbit, double t);

// Signal travel time from the satellite to the receiver at receiveTime, solving the
// light-time equation in the Earth-fixed frame (no rotation during the travel, as the
// positioning model assumes).
double lightTime(const CircularOrbit& orbit, const Vector3& receiver, double receiveTime);

// Code pseudorange at the receiver, in m: geometric range plus c times (receiver clock
// minus satellite clock at transmit time).
double pseudorange(const CircularOrbit& orbit, const Vector3& receiver, double receiveTime,
                   double receiverClock);

// Fills the store with the constellation's records (plus decoys at 08:00 and 12:00 with
// other orbits), the approximate position and `epochs` epochs from 10:15:00 every 30 s
// with one slot per satellite, the pseudoranges formed for a receiver at `receiver` with
// clock `receiverClock` (s).
void loadConstellation(DataStore& store, int epochs, const Vector3& receiver,
                       const ApproxPosition& approx, double receiverClock);

// GPS seconds of the week of epoch j of loadConstellation.
double constellationReceiveTime(int j);

}  // namespace testing_support

namespace testing_support {

// An epoch whose clock correction cannot repeat exactly within kMaxIterations: the
// receiver sits at the Earth's centre (1 m off) and every satellite runs the same fast
// eccentric orbit, turned in its own plane, so all ranges change together at half the
// speed of light and each iteration moves the clock correction by half of the last change.
void loadRunawayEpoch(DataStore& store, int satellites);

}  // namespace testing_support
