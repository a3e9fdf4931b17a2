/*
 * Builds Keplerian records from broadcast values, judges which records are usable, and picks the
 * one to serve a satellite at a given time. buildNavigationIndex does the filtering and sorting
 * once, into parallel arrays with a range of slots per satellite. The choosing functions then look
 * only inside that range and return positions in the store, not copies. Those positions and the
 * index's store pointer hold only while the store's vectors stay unchanged, so a changed store
 * needs its index built again.
 */
#include "gnss/navigation_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gnss/broadcast_orbit.h"

namespace {

constexpr double kHalfWeekSeconds = kWeekSeconds / 2.0;
constexpr double kBeidouSecondsBehindGps = 14.0;  // s, BDT = GPS time - 14 s

// Windows of the choice, one per system in GnssSystem order.
constexpr RecordRule kRecordRules[kSystemCount] = {
    {GnssSystem::gps, RecordKind::kepler, 7200.0},
    {GnssSystem::glonass, RecordKind::stateVector, 1800.0},
    {GnssSystem::galileo, RecordKind::kepler, 10800.0},
    {GnssSystem::beidou, RecordKind::kepler, 21600.0},
    {GnssSystem::qzss, RecordKind::kepler, 7200.0},
    {GnssSystem::irnss, RecordKind::kepler, 7200.0},
    {GnssSystem::sbas, RecordKind::stateVector, 360.0},
};

}  // namespace

// The enum value is the row number, so the table's rows must stay in GnssSystem order; the system
// named in a row is not checked.
const RecordRule& recordRuleOf(GnssSystem system) { return kRecordRules[static_cast<int>(system)]; }

GpsTime computeToe(const GpsTime& toc, double toeSecondsOfWeek) {
  GpsTime toe{toc.week, toeSecondsOfWeek};
  // With toc at 597600 s and toe at 0 s the offset is -597600, below minus half a week, so toe
  // belongs to the next week. An offset of exactly half a week keeps toc's week.
  const double offset = toe.secondsOfWeek - toc.secondsOfWeek;
  if (offset > kHalfWeekSeconds) toe.week -= 1;
  if (offset < -kHalfWeekSeconds) toe.week += 1;
  return toe;
}

// Reads v[0] to v[28], so the array must hold at least 29 values; the two spares are not touched.
KeplerRecord keplerRecordOf(SatelliteId satellite, const GpsTime& toc, const double* v) {
  KeplerRecord r;
  r.satellite = satellite;
  r.toc = toc;
  r.af0 = v[0];
  r.af1 = v[1];
  r.af2 = v[2];
  r.iode = v[3];
  r.crs = v[4];
  r.deltaN = v[5];
  r.m0 = v[6];
  r.cuc = v[7];
  r.eccentricity = v[8];
  r.cus = v[9];
  r.sqrtA = v[10];
  // The week is derived from toc; the broadcast week in v[21] is kept in the record but does not
  // date toe.
  r.toe = computeToe(toc, v[11]);
  r.cic = v[12];
  r.omega0 = v[13];
  r.cis = v[14];
  r.i0 = v[15];
  r.crc = v[16];
  r.omega = v[17];
  r.omegaDot = v[18];
  r.idot = v[19];
  r.codesOnL2 = v[20];
  r.toeWeek = v[21];
  r.l2pDataFlag = v[22];
  r.accuracy = v[23];
  r.health = v[24];
  r.tgd = v[25];
  r.iodc = v[26];
  r.transmissionTime = v[27];
  r.fitInterval = v[28];
  return r;
}

bool isUsableKeplerRecord(const KeplerRecord& r) {
  // Health is judged separately below. Group delays and transmission time are left out because a
  // non-finite one does not stop the orbit: their own functions turn it into 0 or NaN.
  const double values[] = {r.af0,      r.af1,    r.af2,
                           r.iode,     r.crs,    r.deltaN,
                           r.m0,       r.cuc,    r.eccentricity,
                           r.cus,      r.sqrtA,  r.toe.secondsOfWeek,
                           r.cic,      r.omega0, r.cis,
                           r.i0,       r.crc,    r.omega,
                           r.omegaDot, r.idot,   r.toc.secondsOfWeek};
  for (const double value : values) {
    if (!std::isfinite(value)) return false;
  }
  if (!(r.sqrtA > 0.0 && r.eccentricity >= 0.0 && r.eccentricity < 1.0)) return false;
  if (r.satellite.system != GnssSystem::galileo) return r.health == 0.0;
  // The range test also fails for NaN, and it must come before the cast, which is undefined for
  // values an unsigned cannot hold.
  if (!(r.health >= 0.0 && r.health < 65536.0)) return false;
  const unsigned bits = static_cast<unsigned>(r.health);
  // The round trip through the integer rejects fractional health. An I/NAV record with health 56
  // (bits 3 to 5) passes, since 56 & 0x187 is 0; the same value on F/NAV fails.
  return static_cast<double>(bits) == r.health &&
         (bits & galileoHealthMask(galileoMessageOf(r))) == 0u;
}

GalileoMessage galileoMessageOf(const KeplerRecord& r) {
  const double source = r.codesOnL2;
  if (!(source >= 0.0 && source < 65536.0)) return GalileoMessage::unknown;
  const unsigned bits = static_cast<unsigned>(source);
  // I/NAV is tested first, so a source with both kinds of bit set counts as I/NAV. For example 517
  // (bits 0, 2, 9) is I/NAV and 258 (bits 1, 8) is F/NAV.
  if (bits & 0x5u) return GalileoMessage::inav;
  if (bits & 0x2u) return GalileoMessage::fnav;
  return GalileoMessage::unknown;
}

unsigned galileoHealthMask(GalileoMessage message) {
  switch (message) {
    case GalileoMessage::inav:
      return 0x187u;  // bits 0, 1, 2, 7, 8
    case GalileoMessage::fnav:
      return 0x38u;  // bits 3, 4, 5
    case GalileoMessage::unknown:
      break;
  }
  return 0x1FFu;
}

double groupDelayOf(const KeplerRecord& r) { return std::isfinite(r.tgd) ? r.tgd : 0.0; }

double secondGroupDelayOf(const KeplerRecord& r) {
  const GnssSystem system = r.satellite.system;
  // For the other systems this field holds an issue number, which must not be taken for a delay in
  // seconds.
  if (system != GnssSystem::galileo && system != GnssSystem::beidou) return 0.0;
  return std::isfinite(r.iodc) ? r.iodc : 0.0;
}

double transmissionSecondsOf(const KeplerRecord& r) {
  double sent = r.transmissionTime;
  if (!std::isfinite(sent)) return std::numeric_limits<double>::quiet_NaN();
  // The sum may pass the end of the week; the half-week correction below settles that too.
  if (r.satellite.system == GnssSystem::beidou) sent += kBeidouSecondsBehindGps;
  const double toe = computeGpsSeconds(r.toe);
  double seconds = static_cast<double>(r.toe.week) * kWeekSeconds + sent;
  // A record with toe at 0 s of its week and sent at 597618 s first lands almost a week late;
  // taking a week off puts it 7182 s before toe.
  if (seconds - toe > kHalfWeekSeconds) seconds -= kWeekSeconds;
  if (seconds - toe < -kHalfWeekSeconds) seconds += kWeekSeconds;
  // Only one week was added or removed, so a filler such as 0.9999e9 is still far beyond a day
  // here. The negated form also turns a NaN difference into NaN.
  if (!(std::fabs(seconds - toe) <= kDaySeconds)) return std::numeric_limits<double>::quiet_NaN();
  return seconds;
}

bool isUsableStateVector(const StateVectorRecord& r) {
  const double values[] = {r.clockBias,       r.frequencyBias,   r.position[0],    r.position[1],
                           r.position[2],     r.velocity[0],     r.velocity[1],    r.velocity[2],
                           r.acceleration[0], r.acceleration[1], r.acceleration[2]};
  for (const double value : values) {
    if (!std::isfinite(value)) return false;
  }
  return r.health == 0.0;
}

void buildNavigationIndex(const NavigationStore& store, NavigationIndex& index) {
  index.store = &store;
  index.records.clear();
  index.toeSeconds.clear();
  // Indexed by store position, because the sort below compares store positions; -1 marks records
  // left out of the index.
  std::vector<int> satelliteOf(store.kepler.size(), -1);
  for (std::size_t k = 0; k < store.kepler.size(); ++k) {
    const KeplerRecord& record = store.kepler[k];
    const int satellite = satelliteIndex(record.satellite);
    // The choosing functions do not test usability again, so whatever passes here can be chosen.
    if (satellite < 0 || !isUsableKeplerRecord(record)) continue;
    satelliteOf[k] = satellite;
    index.records.push_back(static_cast<int>(k));
  }
  const std::vector<KeplerRecord>& records = store.kepler;
  // Ties of satellite and toe keep store order through the record's position.
  std::sort(index.records.begin(), index.records.end(), [&](int a, int b) {
    if (satelliteOf[a] != satelliteOf[b]) return satelliteOf[a] < satelliteOf[b];
    const double ta = computeGpsSeconds(records[a].toe);
    const double tb = computeGpsSeconds(records[b].toe);
    if (ta != tb) return ta < tb;
    return a < b;
  });
  index.toeSeconds.clear();
  for (const int k : index.records) index.toeSeconds.push_back(computeGpsSeconds(records[k].toe));
  index.first.assign(kSatelliteIndexCount + 1, 0);
  // Counts go one place up, so that the running sum leaves each satellite's start at s and its end
  // at s + 1. Counts of 2, 0 and 3 give 0, 2, 2, 5: the middle satellite has an empty range.
  for (const int k : index.records) ++index.first[satelliteOf[k] + 1];
  for (int s = 1; s <= kSatelliteIndexCount; ++s) index.first[s] += index.first[s - 1];
  index.sentSeconds.clear();
  // Filled in the sorted order, as toeSeconds is, so one slot number k addresses the same record
  // in every one of these arrays.
  for (const int k : index.records) index.sentSeconds.push_back(transmissionSecondsOf(records[k]));
  index.messages.clear();
  for (const int k : index.records) index.messages.push_back(galileoMessageOf(records[k]));

  index.vectors.clear();
  index.vectorSeconds.clear();
  std::vector<int> vectorSatellite(store.stateVectors.size(), -1);
  for (std::size_t k = 0; k < store.stateVectors.size(); ++k) {
    const StateVectorRecord& record = store.stateVectors[k];
    const int satellite = satelliteIndex(record.satellite);
    if (satellite < 0 || !isUsableStateVector(record)) continue;
    vectorSatellite[k] = satellite;
    index.vectors.push_back(static_cast<int>(k));
  }
  const std::vector<StateVectorRecord>& vectors = store.stateVectors;
  std::sort(index.vectors.begin(), index.vectors.end(), [&](int a, int b) {
    if (vectorSatellite[a] != vectorSatellite[b]) return vectorSatellite[a] < vectorSatellite[b];
    const double ta = computeGpsSeconds(vectors[a].time);
    const double tb = computeGpsSeconds(vectors[b].time);
    if (ta != tb) return ta < tb;
    return a < b;
  });
  for (const int k : index.vectors)
    index.vectorSeconds.push_back(computeGpsSeconds(vectors[k].time));
  // SBAS vectors get a slot as well, though it is not filled, so that the slot reported by
  // chooseStateVector fits both vectors and vectorNodes.
  index.vectorNodes.resize(index.vectors.size());
  for (std::size_t k = 0; k < index.vectors.size(); ++k) {
    const StateVectorRecord& record = vectors[static_cast<std::size_t>(index.vectors[k])];
    if (record.satellite.system == GnssSystem::glonass) {
      computeStateVectorNodes(record, index.vectorNodes[k]);
    }
  }
  index.vectorFirst.assign(kSatelliteIndexCount + 1, 0);
  for (const int k : index.vectors) ++index.vectorFirst[vectorSatellite[k] + 1];
  for (int s = 1; s <= kSatelliteIndexCount; ++s) index.vectorFirst[s] += index.vectorFirst[s - 1];
}

int chooseKeplerRecord(const NavigationIndex& index, SatelliteId satellite, const GpsTime& time,
                       GalileoMessage preferred) {
  const int s = satelliteIndex(satellite);
  // The offsets are empty until buildNavigationIndex has run; such an index yields no record
  // instead of a read out of range.
  if (s < 0 || index.first.empty()) return -1;
  const double t = computeGpsSeconds(time);
  const double window = recordRuleOf(satellite.system).window;
  // Only the records whose toe is within the window can be chosen: from the first of them
  // to the last.
  const auto begin = index.toeSeconds.begin();
  // Binary search works because toes ascend within one satellite's range. Both limits are
  // inclusive: a toe exactly one window away on either side stays a candidate.
  const int from = static_cast<int>(
      std::lower_bound(begin + index.first[s], begin + index.first[s + 1], t - window) - begin);
  const int to = static_cast<int>(
      std::upper_bound(begin + from, begin + index.first[s + 1], t + window) - begin);
  if (satellite.system == GnssSystem::gps) {
    int chosen = -1;
    double best = window;
    for (int k = from; k < to; ++k) {
      // Starting from the window and accepting equality lets the later slot win a tie: toes 3600 s
      // before and after the time give the later one.
      const double distance = std::fabs(index.toeSeconds[k] - t);
      if (distance <= best) {
        best = distance;
        chosen = index.records[k];
      }
    }
    return chosen;
  }
  // Ranked by the message (Galileo), then whether it was sent by the time, then the distance.
  const bool galileo = satellite.system == GnssSystem::galileo;
  // The messages as the index holds them, without reading every candidate record.
  const bool indexed = index.messages.size() == index.records.size();
  int chosen = -1;
  // Ranks run from 0 to 3, so 4 lets the first candidate within the window win whatever its rank.
  int bestRank = 4;
  double best = window;
  for (int k = from; k < to; ++k) {
    const double distance = std::fabs(index.toeSeconds[k] - t);
    // A NaN time leaves the satellite's whole range between the two searches; this test then
    // rejects each candidate.
    if (!(distance <= window)) continue;
    const int record = index.records[k];
    int rank = 0;
    if (galileo) {
      const GalileoMessage message = indexed ? index.messages[static_cast<std::size_t>(k)]
                                             : galileoMessageOf(index.store->kepler[record]);
      // Weighs 2 against 1 for a late transmission, so the preferred message not yet sent (1)
      // still beats the other message already sent (2). An unknown source is treated as preferred.
      if (message != preferred && message != GalileoMessage::unknown) rank += 2;
    }
    // An unknown transmission time is NaN, compares false and so counts as already sent.
    if (index.sentSeconds[k] > t) rank += 1;
    // Distance decides only within a rank: with I/NAV preferred and both sent, an I/NAV record
    // 3000 s away beats an F/NAV one 600 s away.
    if (rank < bestRank || (rank == bestRank && distance <= best)) {
      bestRank = rank;
      best = distance;
      chosen = record;
    }
  }
  return chosen;
}

int chooseStateVector(const NavigationIndex& index, SatelliteId satellite, const GpsTime& time,
                      int* slot) {
  const int s = satelliteIndex(satellite);
  if (s < 0 || index.vectorFirst.empty()) return -1;
  const double t = computeGpsSeconds(time);
  int chosen = -1;
  // The smaller limit rules: 900 s for GLONASS, whose window is 1800 s, and 360 s for SBAS. A
  // vector chosen here is thus within the span computeStateVectorState accepts.
  double best = std::min(recordRuleOf(satellite.system).window, kMaxStateVectorSpan);
  for (int k = index.vectorFirst[s]; k < index.vectorFirst[s + 1]; ++k) {
    const double distance = std::fabs(index.vectorSeconds[k] - t);
    if (distance <= best) {
      best = distance;
      chosen = index.vectors[k];
      // Written only on a match, so the caller's slot keeps its old value when -1 is returned.
      if (slot != nullptr) *slot = k;
    }
  }
  return chosen;
}
