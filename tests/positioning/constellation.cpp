/*
 * Builds synthetic positioning data with a known answer and loads it into a DataStore. Each orbit
 * is turned into an Earth-fixed position, the light-time solution finds where the satellite was at
 * transmission, and the clock offsets are added to give the pseudorange stored in a slot. Records
 * and observations come from the same orbit constants, so a solver can be checked against the
 * receiver that was passed in. The runaway epoch skips this chain and stores one fixed range.
 */
#include "tests/positioning/constellation.h"

#include <cmath>

namespace testing_support {
namespace {

constexpr double kGM = 3.98601e14;              // m^3/s^2
constexpr double kOmegaEarth = 7.292115147e-5;  // rad/s
constexpr double kC = 299792458.0;              // m/s
constexpr double kFirstToe = 381600.0;          // Thursday 10:00
constexpr double kOrbitSqrtA = 5153.6;
constexpr double kInclination = 0.9599;

using Rotation = double[3][3];

void rotateX(double angle, Rotation& r) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Rotation m = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

void rotateZ(double angle, Rotation& r) {
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const Rotation m = {{c, -s, 0}, {s, c, 0}, {0, 0, 1}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = m[i][j];
}

Vector3 apply(const Rotation& r, const Vector3& v) {
  return {r[0][0] * v.x + r[0][1] * v.y + r[0][2] * v.z,
          r[1][0] * v.x + r[1][1] * v.y + r[1][2] * v.z,
          r[2][0] * v.x + r[2][1] * v.y + r[2][2] * v.z};
}

double distance(const Vector3& a, const Vector3& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Satellites share size, tilt, toe and rates, so only node, anomaly and clock terms tell them
// apart.
CircularOrbit plane(double node, double meanAnomaly, double af0, double af1) {
  CircularOrbit orbit{kOrbitSqrtA, kInclination, node, meanAnomaly, kFirstToe, af0, af1};
  orbit.deltaN = 4.2e-9;
  orbit.nodeRate = -8.1e-9;
  orbit.inclinationRate = 2.0e-10;
  return orbit;
}

}  // namespace

const ConstellationSatellite kConstellation[kConstellationSize] = {
    {3, plane(1.3472, 2.6180, 1.25e-4, 2.3e-12)},  {7, plane(2.3944, 2.3562, -3.7e-5, -1.1e-11)},
    {12, plane(3.4416, 1.0472, 4.4e-4, 0.0)},      {19, plane(4.4888, 0.2618, -2.1e-4, 6.0e-12)},
    {24, plane(5.5360, 0.7854, 8.0e-6, -4.0e-12)}, {31, plane(2.3944, 3.1416, -6.5e-4, 1.0e-12)},
};

// Near Miura, Japan.
const Vector3 kStation = {-3976219.258, 3382371.435, 3652511.347};

Vector3 orbitPosition(const CircularOrbit& orbit, double t) {
  const double a = orbit.sqrtA * orbit.sqrtA;
  const double motion = std::sqrt(kGM / (a * a * a)) + orbit.deltaN;
  const double sinceToe = t - orbit.toe;
  // On a circular orbit the angle from the node grows linearly, so Kepler's equation needs no
  // solving.
  const double latitude = orbit.meanAnomaly + motion * sinceToe;
  const double inclination = orbit.inclination + orbit.inclinationRate * sinceToe;
  const double inertialNode = orbit.node + orbit.nodeRate * sinceToe;
  const Vector3 inPlane = {a * std::cos(latitude), a * std::sin(latitude), 0.0};
  Rotation tilt;
  Rotation node;
  Rotation earth;
  rotateX(inclination, tilt);
  rotateZ(inertialNode, node);
  // Uses t, not sinceToe: the node is held in a frame that coincides with the Earth-fixed one at
  // week start. The angle is negative because the frame turns, not the satellite.
  rotateZ(-kOmegaEarth * t, earth);
  return apply(earth, apply(node, apply(tilt, inPlane)));
}

double satelliteClock(const CircularOrbit& orbit, double t) {
  return orbit.af0 + orbit.af1 * (t - orbit.toe);
}

double lightTime(const CircularOrbit& orbit, const Vector3& receiver, double receiveTime) {
  double travel = 0.075;
  for (int pass = 0; pass < 10; ++pass) {
    // Each pass shrinks the error by about satellite speed over c, roughly 1e-5 here, so ten
    // passes need no convergence test.
    travel = distance(orbitPosition(orbit, receiveTime - travel), receiver) / kC;
  }
  return travel;
}

double pseudorange(const CircularOrbit& orbit, const Vector3& receiver, double receiveTime,
                   double receiverClock) {
  const double travel = lightTime(orbit, receiver, receiveTime);
  // A receiver clock 1 ms ahead lengthens the range by 299792 m; a satellite clock ahead shortens
  // it.
  return kC * travel + kC * (receiverClock - satelliteClock(orbit, receiveTime - travel));
}

double constellationReceiveTime(int j) { return 382500.0 + 30.0 * j; }

void loadConstellation(DataStore& store, int epochs, const Vector3& receiver,
                       const ApproxPosition& approx, double receiverClock) {
  for (const ConstellationSatellite& satellite : kConstellation) {
    CircularOrbit early = satellite.orbit;
    // Moving toe back 7200 s without adjusting the anomaly advances the satellite about 1.05 rad,
    // on top of the 0.5 below, so choosing this record gives a plainly different position.
    early.toe = kFirstToe - 7200.0;
    early.meanAnomaly += 0.5;
    CircularOrbit late = satellite.orbit;
    late.toe = kFirstToe + 7200.0;
    late.node += 0.3;
    addRecord(store, makeRecord(satellite.prn, {7, 3, 15, 8, 0, 0.0f}, early));
    addRecord(store, makeRecord(satellite.prn, {7, 3, 15, 10, 0, 0.0f}, satellite.orbit));
    addRecord(store, makeRecord(satellite.prn, {7, 3, 15, 12, 0, 0.0f}, late));
  }
  store.approx = approx;
  store.epochCount = epochs;
  for (int j = 0; j < epochs; ++j) {
    // Must name the same instant as constellationReceiveTime: j = 3 gives 10:16:30 and 382590 s.
    // Minutes stay below 60 up to j = 89.
    setEpoch(store, j, {7, 3, 15, 10, 15 + j / 2, (j % 2) * 30.0f});
    for (const ConstellationSatellite& satellite : kConstellation) {
      addSlot(store, j, satellite.prn,
              pseudorange(satellite.orbit, receiver, constellationReceiveTime(j), receiverClock));
    }
  }
}

}  // namespace testing_support

namespace testing_support {

void loadRunawayEpoch(DataStore& store, int satellites) {
  store.approx = {1.0, -1.0, 1.0};
  store.epochCount = 1;
  setEpoch(store, 0, {7, 3, 15, 10, 15, 0.0f});
  for (int i = 0; i < satellites; ++i) {
    // Tilt, node and perigee differ per satellite but leave the distance from the Earth's centre
    // unchanged.
    CircularOrbit orbit{5153.6, 0.3 + 0.37 * i, 0.9 * i, 1.9, 382500.0, 0.0, 0.0};
    // 11.3 rad/s times the 26560 km semi-major axis is about 3.0e8 m/s; eccentricity 0.5 turns
    // half of that into range rate.
    orbit.deltaN = 11.3;
    EphemerisRecord record = makeRecord(i + 1, {7, 3, 15, 10, 15, 0.0f}, orbit);
    record.values[kEccentricity] = 0.5;  // eccentricity
    record.values[kOmega] = 0.45 * i;    // argument of perigee
    addRecord(store, record);
    addSlot(store, 0, i + 1, 22000000.0);
  }
}

}  // namespace testing_support
