#pragma once

#include <vector>

#include "gnss/gnss_time.h"
#include "gnss/satellite.h"

// Broadcast navigation records of any number of files and systems, by kind: the Keplerian
// elements of GPS, Galileo, BeiDou, QZSS and NavIC, and the state vectors of GLONASS and
// SBAS. Each system's kind and choice window are in one table (recordRuleOf).

// One Keplerian broadcast record (ephemeris and clock), as the message gives it.
struct KeplerRecord {
  SatelliteId satellite;
  GpsTime toc;           // clock reference time
  GpsTime toe;           // ephemeris reference time, its week the one within half a week of toc
  double af0, af1, af2;  // s, s/s, s/s^2
  double iode;
  double crs;           // m
  double deltaN;        // rad/s
  double m0;            // rad
  double cuc;           // rad
  double eccentricity;  //
  double cus;           // rad
  double sqrtA;         // m^(1/2)
  double cic;           // rad
  double omega0;        // rad
  double cis;           // rad
  double i0;            // rad
  double crc;           // m
  double omega;         // rad
  double omegaDot;      // rad/s
  double idot;          // rad/s
  double codesOnL2;
  double toeWeek;  // the week as broadcast
  double l2pDataFlag;
  double accuracy;  // m
  double health;    // 0 is healthy
  double tgd;       // s
  double iodc;
  double transmissionTime;  // s of the week
  double fitInterval;       // h
};

// One state-vector broadcast record (GLONASS, SBAS), its time in GPS time.
struct StateVectorRecord {
  SatelliteId satellite;
  GpsTime time;            // reference time (GLONASS t_b, SBAS t0)
  double clockBias;        // s (GLONASS -tau_n, SBAS a_Gf0)
  double frequencyBias;    // relative (GLONASS gamma_n), s/s (SBAS a_Gf1)
  double position[3];      // m, Earth-fixed (GLONASS PZ-90, SBAS WGS-84)
  double velocity[3];      // m/s
  double acceleration[3];  // m/s^2 (GLONASS: the luni-solar acceleration of the message)
  double health;
  int frequencyChannel;  // GLONASS: -7 to 13 (0 for SBAS)
  double frameTime;      // s of the GPS week the message was sent (GLONASS t_k)
};

// A GLONASS record's motion at every minute from t_b - 15 min to t_b + 15 min
// (computeStateVectorNodes, beside the orbits).
constexpr int kStateVectorNodes = 31;
struct StateVectorNodes {
  double motion[kStateVectorNodes][6];  // m and m/s, Earth-fixed
};

enum class RecordKind { kepler, stateVector };

// How a system's records are chosen: their kind, and how far from its reference time a
// record is still taken (either side).
struct RecordRule {
  GnssSystem system;
  RecordKind kind;
  double window;  // s
};
const RecordRule& recordRuleOf(GnssSystem system);

struct NavigationStore {
  std::vector<KeplerRecord> kepler;             // in file order, the files one after another
  std::vector<StateVectorRecord> stateVectors;  // in file order
};

// The Keplerian record of the 31 broadcast values in the message's (and RINEX's) order:
// af0, af1, af2, then four per orbit line (IODE, Crs, delta n, M0; Cuc, e, Cus, sqrt A; toe,
// Cic, Omega0, Cis; i0, Crc, omega, OmegaDot; IDOT, codes on L2, week, L2 P flag; accuracy,
// health, TGD, IODC; transmission time, fit interval, two spares), with toc given.
KeplerRecord keplerRecordOf(SatelliteId satellite, const GpsTime& toc, const double* values);

// The week of toe: toc's week, moved by one when that puts toe more than half a week from toc.
GpsTime computeToe(const GpsTime& toc, double toeSecondsOfWeek);

// Where a Galileo record's message came from (the data-source field, kept in codesOnL2):
// I/NAV (bit 0, E1-B, or bit 2, E5b), F/NAV (bit 1, E5a), or neither said.
enum class GalileoMessage { inav, fnav, unknown };
GalileoMessage galileoMessageOf(const KeplerRecord& record);

// The health bits of a Galileo record that must be clear: for I/NAV the E1-B data validity
// and signal health (bits 0 to 2) and the E5b signal health (bits 7, 8); for F/NAV the E5a
// data validity and signal health (bits 3 to 5); every bit where the source is not said.
unsigned galileoHealthMask(GalileoMessage message);

// True when the record can be evaluated: every orbit and clock value finite, sqrt A > 0,
// 0 <= e < 1, and healthy: health 0, for Galileo its message's bits of galileoHealthMask clear.
bool isUsableKeplerRecord(const KeplerRecord& record);

// The group delays each system's Keplerian record broadcasts, in s (0 where none is given):
// GPS and QZSS TGD (L1 C/A against the L1/L2 clock), Galileo BGD E1-E5a (tgd) and E1-E5b
// (iodc's place), BeiDou TGD1 (B1I, tgd) and TGD2 (B2I, iodc's place) against its B3I clock.
double groupDelayOf(const KeplerRecord& record);        // TGD, BGD E1-E5a, TGD1
double secondGroupDelayOf(const KeplerRecord& record);  // BGD E1-E5b, TGD2; 0 for GPS, QZSS

// When the record was first sent, in s from the GPS origin (BeiDou's BDT seconds turned into
// GPS time, the week the one nearest toe); NaN where the file does not say (beyond a day
// from toe, as 0.9999e9 writes an unknown time).
double transmissionSecondsOf(const KeplerRecord& record);

// True when the state vector can be used: health 0 and every value finite.
bool isUsableStateVector(const StateVectorRecord& record);

// The usable Keplerian records ordered by satellite and toe, and the usable state vectors by
// satellite and reference time, built once per store.
struct NavigationIndex {
  const NavigationStore* store = nullptr;
  std::vector<int> records;         // by satellite index, then toe, then store order
  std::vector<double> toeSeconds;   // s from the GPS origin, of each of records
  std::vector<int> first;           // satellite i's: records[first[i]] to records[first[i + 1] - 1]
  std::vector<double> sentSeconds;  // transmissionSecondsOf each of records
  std::vector<GalileoMessage> messages;  // galileoMessageOf each of records
  std::vector<int> vectors;              // store.stateVectors positions, as records
  std::vector<double> vectorSeconds;
  std::vector<int> vectorFirst;
  std::vector<StateVectorNodes> vectorNodes;  // of each of vectors (GLONASS; unset for SBAS)
};

// Indexes the store, which must outlive the index.
void buildNavigationIndex(const NavigationStore& store, NavigationIndex& index);

// The usable Keplerian record of the satellite whose toe is nearest the time, at most its
// system's window away (ties to the later toe, then to the later record in store order),
// as its position in store.kepler; -1 if none. For every system but GPS (whose choice stays
// the nearest toe alone) a record sent after the time is taken only when no record sent by
// then is within the window; Galileo's records of the preferred message first, the other's
// only when none is within the window.
int chooseKeplerRecord(const NavigationIndex& index, SatelliteId satellite, const GpsTime& time,
                       GalileoMessage preferred = GalileoMessage::inav);

// The usable state vector of the satellite whose reference time is nearest the time, at
// most its system's window and kMaxStateVectorSpan away (ties to the later), as its
// position in store.stateVectors; -1 if none. With slot, its place in index.vectors too.
int chooseStateVector(const NavigationIndex& index, SatelliteId satellite, const GpsTime& time,
                      int* slot = nullptr);
