/*
 * Turns parsed navigation records into Keplerian or state vector entries of the store, with their
 * times moved to GPS time. readBroadcastRecords pulls the records one by one, and
 * storeNavigationRecord picks the conversion by the rule of the system. Each conversion appends
 * only after its last check, so a refusal, told by a non-empty text, adds nothing. A refused
 * record costs a warning and reading goes on; an error of the file takes back what it had
 * appended.
 */
#include "rinex_std/broadcast_records.h"

#include <cmath>

namespace {

constexpr double kBeidouSecondsBehindGps = 14.0;  // s, BDT = GPS time - 14 s

// Seconds of the week back into [0, 604800), the week moved to match; a toe no week can
// hold (beyond a few hundred weeks) is left as it is, for the record checks to refuse.
GpsTime normalized(GpsTime time) {
  // floor also serves times before the week: 604804 s gives 1 and leaves 4 s of the next week, -10
  // s gives -1 and leaves 604790 s of the week before.
  const double weeks = std::floor(time.secondsOfWeek / kWeekSeconds);
  // Written as a negated comparison so that NaN returns here too; the bound also keeps the cast to
  // int in range.
  if (weeks == 0.0 || !(std::fabs(weeks) < 1000.0)) return time;
  time.secondsOfWeek -= weeks * kWeekSeconds;
  time.week += static_cast<int>(weeks);
  return time;
}

GpsTime recordTime(const NavigationRecord& r) {
  return computeGpsTime(r.year, r.month, r.day, r.hour, r.minute, r.second);
}

bool allFinite(const double* values, int count) {
  for (int k = 0; k < count; ++k) {
    if (!std::isfinite(values[k])) return false;
  }
  return true;
}

std::string storeKepler(const NavigationRecord& r, SatelliteId satellite, NavigationStore& store) {
  if (!allFinite(r.values, 29)) return "valor nao finito";
  // 4000 to 7500 m^(1/2): semi-major axes of 16 000 to 56 000 km, from the MEOs to the GEOs.
  const double sqrtA = r.values[10];
  if (!(sqrtA >= 4000.0 && sqrtA <= 7500.0)) return "raiz do semieixo fora de 4000 a 7500 m^(1/2)";
  // Tested on the toe as the file has it, before the 14 s are added, which may carry it past the
  // end of the week.
  if (!(r.values[11] >= 0.0 && r.values[11] < kWeekSeconds)) return "toe fora da semana";
  const double e = r.values[8];
  if (!(e >= 0.0 && e < 0.3)) return "excentricidade fora de 0 a 0.3";
  GpsTime toc = recordTime(r);
  double values[kEphemerisValues];
  for (int k = 0; k < kEphemerisValues; ++k) values[k] = r.values[k];
  // toc and toe cross the end of the week independently, so each is normalized by itself, the toe
  // once it is paired with its week in the record.
  if (satellite.system == GnssSystem::beidou) {
    toc.secondsOfWeek += kBeidouSecondsBehindGps;
    toc = normalized(toc);
    values[11] += kBeidouSecondsBehindGps;
  }
  KeplerRecord record = keplerRecordOf(satellite, toc, values);
  record.toe = normalized(record.toe);
  store.kepler.push_back(record);
  return std::string();
}

std::string storeStateVector(const NavigationRecord& r, SatelliteId satellite,
                             NavigationStore& store) {
  if (!allFinite(r.values, 15)) return "valor nao finito";
  StateVectorRecord record{};
  record.satellite = satellite;
  GpsTime time = recordTime(r);
  const bool glonass = satellite.system == GnssSystem::glonass;
  // GLONASS records are written in UTC (UTC(SU) less its 3 h): GPS time is ahead by the leap
  // seconds.
  if (glonass) time.secondsOfWeek += gpsMinusUtcSeconds(r.year, r.month, r.day);
  record.time = normalized(time);
  record.clockBias = r.values[0];
  record.frequencyBias = r.values[1];
  double radius = 0.0;
  double speed = 0.0;
  for (int k = 0; k < 3; ++k) {
    // Each axis takes four values, so x, y and z positions are values 3, 7 and 11, in km; the
    // fourth of each group is not part of the motion.
    record.position[k] = r.values[3 + 4 * k] * 1000.0;
    record.velocity[k] = r.values[4 + 4 * k] * 1000.0;
    record.acceleration[k] = r.values[5 + 4 * k] * 1000.0;
    radius += record.position[k] * record.position[k];
    speed += record.velocity[k] * record.velocity[k];
  }
  radius = std::sqrt(radius);
  speed = std::sqrt(speed);
  record.health = r.values[6];
  // GLONASS orbits at 25 500 km; SBAS satellites are geostationary (42 164 km).
  const double low = glonass ? 24.0e6 : 40.0e6;
  const double high = glonass ? 27.5e6 : 44.0e6;
  // Finite values can still overflow to infinity when squared; the upper limits here and on the
  // speed refuse that as well.
  if (!(radius >= low && radius <= high)) return "raio da orbita impossivel para o sistema";
  if (!(speed < 10000.0)) return "velocidade acima de 10 km/s";
  if (glonass) {
    const double channel = r.values[10];
    // The range comes first, so the cast below is exact; a channel such as 1.5 fails the floor
    // test.
    if (!(channel >= -7.0 && channel <= 13.0) || channel != std::floor(channel)) {
      return "canal de frequencia fora de -7 a 13";
    }
    record.frequencyChannel = static_cast<int>(channel);
    // t_k is counted in the UTC week of the record.
    record.frameTime =
        std::fmod(r.values[2] + gpsMinusUtcSeconds(r.year, r.month, r.day), kWeekSeconds);
  } else {
    record.frameTime = r.values[2];
  }
  store.stateVectors.push_back(record);
  return std::string();
}

}  // namespace

std::string storeNavigationRecord(const NavigationRecord& record, NavigationStore& store) {
  GnssSystem system = GnssSystem::gps;
  if (!systemOfLetter(record.system, system)) return "sistema desconhecido";
  const SatelliteId satellite{system, record.prn};
  if (satelliteIndex(satellite) < 0) return "numero de satelite fora de 1 a 99";
  if (recordRuleOf(system).kind == RecordKind::kepler) {
    if (record.valueCount < 27) return "registro kepleriano incompleto";
    return storeKepler(record, satellite, store);
  }
  return storeStateVector(record, satellite, store);
}

bool readBroadcastRecords(LineReader& in, NavigationReader& reader, NavigationStore& store,
                          BroadcastReading& reading, ConversionError& error) {
  // The store may already hold records of other files, so a failure cuts back to these sizes
  // instead of clearing it.
  const std::size_t keplerBefore = store.kepler.size();
  const std::size_t vectorsBefore = store.stateVectors.size();
  reader.everySystem = true;
  bool ok = openNavigation(in, reader, error);
  while (ok && nextNavigationRecord(reader, error)) {
    const NavigationRecord& record = reader.record;
    const std::string why = storeNavigationRecord(record, store);
    if (why.empty()) {
      GnssSystem system = GnssSystem::gps;
      systemOfLetter(record.system, system);
      ++reading.stored[static_cast<int>(system)];
      continue;
    }
    ++reading.leftOut;
    addWarning(reading.warnings, reading.warningCount, record.line,
               std::string("registro de ") + record.system + std::to_string(record.prn) +
                   " deixado de fora: " + why);
  }
  // The loop ends in the same way at the end of the file and on an error; only the message tells
  // them apart.
  if (!error.message.empty()) {
    store.kepler.resize(keplerBefore);
    store.stateVectors.resize(vectorsBefore);
    return false;
  }
  return true;
}
