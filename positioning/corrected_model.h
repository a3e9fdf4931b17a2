#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "gnss/navigation_store.h"
#include "positioning/corrections.h"
#include "positioning/epoch_result.h"

// The corrected single-point model: the broadcast orbit and clock by the standard user
// algorithm, the effects of positioning/corrections switched on or off one by one, and a
// weighted least-squares fit of X, Y, Z and the receiver clock (in metres) linearised about
// the current estimate. Plain records in, a plain record out; nothing is printed.

// The effects a run may leave out, one bit each.
enum Effect : unsigned {
  kEffectEarthRotation = 1u << 0,  // rotation of the Earth during the signal's travel
  kEffectRelativity = 1u << 1,     // relativistic satellite-clock term
  kEffectGroupDelay = 1u << 2,     // TGD of single-frequency L1 code
  kEffectIonosphere = 1u << 3,     // the ionosphere, as CorrectedOptions::ionosphere says
  kEffectTroposphere = 1u << 4,    // Saastamoinen, standard atmosphere
  kEffectGpsConstants = 1u << 5,   // GM and Earth rotation rate of the GPS interface
  kEffectWeights = 1u << 6,        // elevation-dependent weights (equal weights without)
};
constexpr int kEffectCount = 7;
constexpr unsigned kAllEffects = (1u << kEffectCount) - 1u;

// The short name a user types for each effect, and a line saying what it is.
struct EffectName {
  unsigned effect;
  const char* name;
  const char* description;
};
extern const EffectName kEffectNames[kEffectCount];

// The effect of a name ("sagnac", "relatividade", ...), or 0 when there is none.
unsigned findEffect(const char* name);

enum class IonosphereMode {
  klobuchar,       // broadcast model of the navigation header
  ionosphereFree,  // L1 code with P2; satellites without P2 are left out
  none,
};

// Broadcast ionosphere coefficients of a navigation header.
struct IonosphereCoefficients {
  bool present = false;
  double alpha[4] = {0.0, 0.0, 0.0, 0.0};  // s, s/semicircle, s/semicircle^2, s/semicircle^3
  double beta[4] = {0.0, 0.0, 0.0, 0.0};   // s, s/semicircle, s/semicircle^2, s/semicircle^3
};

// The coefficients a navigation header without them is given: the GPS broadcast set of
// 2004-01-01, which GNSS tools commonly take as a default. Far better than none (a mean
// ionosphere for a mean solar activity), far worse than the day's own.
IonosphereCoefficients defaultIonosphereCoefficients();

// Why no satellite of its system could have broadcast this record, or nullptr when one could.
// GPS, QZSS, NavIC: sqrt A outside 4000 to 7000 m^1/2, eccentricity 0.1 or more, a position
// outside 15 000 to 50 000 km from the Earth's centre within 2 h of toe; Galileo: sqrt A
// outside 5000 to 5700, e 0.2 or more (E14 and E18 fly at 0.16), positions outside 20 000 to
// 36 000 km; BeiDou: sqrt A outside 5000 to 6700 (MEO 5282, IGSO and GEO 6493), e 0.1 or
// more, positions outside 20 000 to 45 000 km; and for every system a clock term past any
// broadcast range. Records isUsableKeplerRecord refuses are not looked at.
const char* findImpossibleRecord(const KeplerRecord& record);

// The same for a GLONASS state vector (the store already bounds its radius, speed and
// channel): a clock bias past 2 ms or a relative frequency past 1e-8. nullptr for SBAS.
const char* findImpossibleStateVector(const StateVectorRecord& record);

// The systems the corrected model solves with: every one but SBAS.
constexpr unsigned kSolvableSystems = kAllSystems & ~systemBit(GnssSystem::sbas);

// The broadcast accuracy taken where a record gives none (GLONASS: its messages carry no URA
// in RINEX) or a floor for orbits known to be worse (BeiDou's GEO satellites), in m; the GEO
// satellites also weigh less in proportion to their variance. GLONASS is weighted by its whole
// variance with the accuracy its orbit and clock show (the orbit check's 3.4 m RMS and a clock
// of a few metres), nearly flat above the horizon; the test keeps the tighter figure, which
// finds a wrong range of 30 m where the weighted one would let it through.
constexpr double kGlonassAccuracy = 3.0;        // m
constexpr double kGlonassWeightAccuracy = 5.0;  // m
constexpr double kBeidouGeoAccuracy = 5.0;      // m
// Galileo's SISA is taken at half: the 3.12 m its records give is an overbound, the
// satellites' ranges scatter by 0.2 to 0.5 m about their system's clock (ESBC, 2020), and at
// the full value a range 30 m wrong at 15 to 25 degrees passes the test.
constexpr double kGalileoAccuracyShare = 0.5;

// A pseudorange some receiver can measure of a satellite of the systems broadcast orbits
// serve: 10 000 to 60 000 km, room for the highest orbit and a receiver clock 20 ms off.
bool isPossiblePseudorange(double code);

struct CorrectedOptions {
  unsigned effects = kAllEffects;
  unsigned systems = systemBit(GnssSystem::gps);  // systemBit of each system solved with
  IonosphereMode ionosphere = IonosphereMode::klobuchar;
  IonosphereCoefficients coefficients;  // without them the Klobuchar mode corrects nothing
  // BeiDou's own broadcast coefficients (BDSA, BDSB): with them BeiDou's satellites take the
  // BDS form of the model; without, GPS's coefficients scaled to their frequency.
  IonosphereCoefficients beidouCoefficients;
  double elevationMask = 0.0;  // deg
  bool raim = false;           // leave out the worst satellite when its residual fails
  double convergence = 1e-4;   // m, size of the last update that ends the iteration
  int maxIterations = 10;
  bool quality = true;  // PDOP, residual RMS and sigma; without, they are NaN
  // The solution test of an ok epoch: its weighted residuals' chi-square against the
  // a-priori variances at this probability of a false alarm (0 leaves it out), and its PDOP
  // at most pdopLimit (0 leaves it out). Without quality figures there is no test.
  bool solutionTest = true;
  double testProbability = 1e-3;
  double pdopLimit = 10.0;
  // Four satellites fit any four ranges: such a solution passes only within
  // kUntestedDistance of this known position (a header's; x NaN for none).
  EcefPosition knownPosition{std::numeric_limits<double>::quiet_NaN(), 0.0, 0.0};
};
constexpr double kUntestedDistance = 100.0;  // m

enum class CorrectedStatus {
  ok,
  underdetermined,  // fewer than 4 satellites with the code (and P2 where needed) above the mask
  noEphemeris,      // fewer than 4 with a usable record near the epoch
  notConverged,     // maxIterations reached
  invalid,          // singular geometry or no finite solution
  rejected,         // converged, but failed the solution test
};

// loneSystem: the only satellite of its system in the fit, which would add one clock and
// nothing to the position; left out.
enum class SatelliteUse { used, noCode, noEphemeris, noP2, belowMask, excluded, loneSystem };

// One satellite at one iteration, for a detailed listing. Range terms are in metres with
// the sign they take in the modelled pseudorange (range + clock terms + delays).
struct SatelliteDetail {
  int iteration;  // from 1
  SatelliteId satellite;
  SatelliteUse use;
  double elevation;       // deg
  double azimuth;         // deg
  double range;           // m, geometric, after the Earth rotation when applied
  double satelliteClock;  // m, -c times the clock polynomial
  double relativity;      // m, -c times the relativistic term
  double groupDelay;      // m, +c TGD
  double ionosphere;      // m
  double troposphere;     // m
  double earthRotation;   // m, change of the range by the rotation
  double residual;        // m, observed minus modelled at the iteration's estimate
  double weight;
  double frequency;        // MHz, of the code (NaN where the band is unknown)
  double ionosphereScale;  // (f_L1 / f)^2: the code's share of the ionosphere at L1
};

constexpr int kMaxExcluded = 8;

// One system's share of an epoch's solution.
struct SystemFigures {
  int used = 0;                                                   // satellites
  double clock = std::numeric_limits<double>::quiet_NaN();        // s, its receiver clock
  double residualRms = std::numeric_limits<double>::quiet_NaN();  // m, unweighted
};

struct CorrectedOutcome {
  CorrectedStatus status = CorrectedStatus::invalid;
  double x = 0.0;                       // m, ECEF; NaN without a position
  double y = 0.0;                       // m
  double z = 0.0;                       // m
  double receiverClock = 0.0;           // s, ahead of GPS time when positive (the first system's)
  int unknowns = 4;                     // 3 coordinates and one receiver clock per system used
  SystemFigures systems[kSystemCount];  // by GnssSystem
  int satellitesObserved = 0;
  int satellitesUsed = 0;
  double pdop = 0.0;
  double gdop = 0.0;         // with the clock
  double hdop = 0.0;         // east and north at the solution
  double vdop = 0.0;         // up
  double residualRms = 0.0;  // m, unweighted
  double sigma = 0.0;        // m, a posteriori, of a zenith observation; NaN with 4
  int iterations = 0;
  int excludedCount = 0;  // left out by the residual check
  SatelliteId excluded[kMaxExcluded] = {};
  Rejection rejection = Rejection::none;
  double testStatistic = 0.0;    // sum of v^2 / variance; NaN when not tested
  double testLimit = 0.0;        // its critical value; infinity without redundancy
  double undetectedShift = 0.0;  // m, the largest shift an undetected range error leaves; NaN
                                 // when not worked out
};

// An epoch's satellites with everything that does not depend on the receiver estimate:
// the record chosen, the transmit time, the satellite clock terms and the position at
// transmit time for each set of constants asked for. Shared by every variant of a run.
struct PreparedSatellite {
  SatelliteId satellite;
  SatelliteUse use;            // used, noCode, noEphemeris or noP2 here
  double code;                 // m, L1 code
  double ionosphereFree;       // m, NaN without P2
  double clockPolynomial;      // s
  double relativity;           // s
  double groupDelay;           // s, the code's delay against the broadcast clock (GPS: TGD)
  double freeGroupDelay;       // s, the ionosphere-free combination's (0 for GPS L1/L2)
  double accuracy;             // m, the record's URA or SISA (or kGlonassAccuracy)
  double weightScale;          // 1, less for the systems of worse orbits (see kGlonassAccuracy)
  double frequency;            // Hz, of the code; NaN where the band is unknown
  double ionosphereScale;      // (f_L1 / f)^2; 1 where the band is unknown
  EcefPosition gpsOrbit;       // m, the system's own constants (GPS's for GPS)
  EcefPosition teachingOrbit;  // m, the teaching model's constants
  // The transmit time is reckoned by the receiver clock of the epoch's first system, so
  // another system's satellite is moved by the difference of its system's clock: its
  // velocity (m/s, Earth-fixed; GLONASS's from the integration, NaN otherwise) or its
  // Keplerian record and transmit time to work one out (null for GPS, never moved).
  EcefPosition velocity;
  const KeplerRecord* record;
  GpsTime transmit;
};
struct PreparedEpoch {
  GpsTime time;
  int satelliteCount = 0;  // observed
  int satellitesWithEphemeris = 0;
  std::vector<PreparedSatellite> satellites;
};

// Which orbits prepareEpoch evaluates.
enum OrbitSet : unsigned { kGpsOrbit = 1u, kTeachingOrbit = 2u };

// The epoch's code (and second code) of every satellite of the systems asked for, each with
// its record chosen from the index (Keplerian, or a GLONASS state vector integrated to the
// transmit time); a code or second code of 0 or less is taken as missing. Satellites of
// other systems are left out of prepared altogether.
void prepareEpoch(const MeasurementEpoch& epoch, const NavigationIndex& index, unsigned orbits,
                  PreparedEpoch& prepared, unsigned systems = systemBit(GnssSystem::gps));

// Elevation, azimuth, Klobuchar delay, troposphere and weight of each satellite seen from
// one receiver position: what the geometry of an iteration takes from the sky.
struct SatelliteTerms {
  double elevation;    // rad
  double azimuth;      // rad
  double klobuchar;    // m, 0 without coefficients
  double troposphere;  // m
  double weight;
};
struct EpochTerms {
  bool valid = false;
  bool onEarth = false;  // the position is a place on the Earth; else no terms
  EcefPosition at{0.0, 0.0, 0.0};
  std::vector<SatelliteTerms> satellites;  // as the prepared epoch's
};
// The estimate may move this far before the terms are worked out again: 100 m turns a
// satellite's direction by at most 5e-6 rad, which changes the troposphere at 5 degrees of
// elevation by 1.5 mm and everything else by less.
constexpr double kTermsRefreshDistance = 100.0;  // m

// klobuchar is the delay at L1's frequency (BeiDou's, with beidou's coefficients present,
// from the BDS form on B1I turned to L1), for the solution to scale to each code.
void computeEpochTerms(const PreparedEpoch& prepared, const IonosphereCoefficients& coefficients,
                       const EcefPosition& receiver, double receiverClock, EpochTerms& terms,
                       const IonosphereCoefficients* beidou = nullptr);

// Solves a prepared epoch, its satellites of options.systems, for X, Y, Z and one receiver
// clock per system with satellites in the fit, from the a-priori position and clock (m, taken
// for every system's clock). With detail, one row
// per satellite and iteration is appended. With shared, the terms are taken from it while
// the estimate stays near where they were computed, and filled on first use: variants of
// one epoch started at one place share them.
CorrectedOutcome solvePreparedEpoch(const PreparedEpoch& prepared, const CorrectedOptions& options,
                                    const EcefPosition& apriori,
                                    std::vector<SatelliteDetail>* detail = nullptr,
                                    double aprioriClock = 0.0, EpochTerms* shared = nullptr);

// prepareEpoch and solvePreparedEpoch in one call.
CorrectedOutcome solveCorrectedEpoch(const MeasurementEpoch& epoch, const NavigationIndex& index,
                                     const CorrectedOptions& options, const EcefPosition& apriori,
                                     std::vector<SatelliteDetail>* detail = nullptr,
                                     double aprioriClock = 0.0);

// Two-sided 0.1% critical value of Student's t with the given degrees of freedom (1 or more).
double computeStudentCritical(int degreesOfFreedom);
