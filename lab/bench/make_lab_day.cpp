// Writes the lab benchmark's synthetic day: a RINEX 2.11 observation file of 1 s epochs
// for a receiver standing still at a given ECEF point, with the C1 pseudoranges of every
// GPS satellite above 10 degrees (at most 12) that the navigation file's records give, so
// that every epoch solves as a real one does. Usage:
//   make_lab_day NAV OUT YEAR MONTH DAY X Y Z [EPOCHS]
// The ranges come from the engine's own orbit and clock, so they check nothing: they only
// make work of the size a real day at 1 s makes.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lab/navigation_input.h"
#include "positioning/epoch_adjustment.h"
#include "positioning/satellite_orbit.h"
#include "rinex_std/line_reader.h"

namespace {

constexpr int kMaxVisible = 12;
constexpr double kSinMask = 0.17364817766693033;  // sin 10 deg

struct Receiver {
  double x, y, z;
};

// Pseudorange and elevation sine of one PRN at the epoch; false without a record.
bool rangeOf(DataStore& store, int prn, const Receiver& rx, double& range, double& sinElevation) {
  ObservationEpoch& e = store.epochs[0];
  e.satelliteCount = 1;
  e.prn[0] = prn;
  e.pseudorange[0] = 2.2e7;
  for (int pass = 0; pass < 3; ++pass) {
    if (!computeSatellite(store, 0, 0, 0.0, nullptr)) return false;
    const SatelliteWork& w = store.satelliteWork[0][0];
    const double dx = w.satX - rx.x, dy = w.satY - rx.y, dz = w.satZ - rx.z;
    const double rho = std::sqrt(dx * dx + dy * dy + dz * dz);
    e.pseudorange[0] = rho - kSpeedOfLight * w.satClockOffset;
    const double norm = std::sqrt(rx.x * rx.x + rx.y * rx.y + rx.z * rx.z);
    sinElevation = (dx * rx.x + dy * rx.y + dz * rx.z) / (rho * norm);
  }
  range = e.pseudorange[0];
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 9) {
    std::fprintf(stderr, "uso: make_lab_day NAV SAIDA ANO MES DIA X Y Z [EPOCAS]\n");
    return 2;
  }
  const int year = std::atoi(argv[3]), month = std::atoi(argv[4]), day = std::atoi(argv[5]);
  const Receiver rx{std::atof(argv[6]), std::atof(argv[7]), std::atof(argv[8])};
  const int epochs = argc > 9 ? std::atoi(argv[9]) : 86400;
  auto store = std::make_unique<DataStore>();
  std::FILE* navFile = std::fopen(argv[1], "rb");
  if (navFile == nullptr) {
    std::fprintf(stderr, "make_lab_day: nao foi possivel abrir %s\n", argv[1]);
    return 1;
  }
  LineReader reader = makeLineReader(navFile);
  ConversionError error;
  LabNavigation navigation;
  const bool loaded = loadNavigationFile(reader, navigation, store.get(), error);
  std::fclose(navFile);
  if (!loaded) {
    std::fprintf(stderr, "make_lab_day: %s\n", error.message.c_str());
    return 1;
  }
  std::FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out,
               "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n"
               "make_lab_day        tavorin                                 PGM / RUN BY / DATE\n"
               "SINTETICO                                                   MARKER NAME\n"
               "%14.4f%14.4f%14.4f                  APPROX POSITION XYZ\n"
               "     1    C1                                                # / TYPES OF OBSERV\n"
               "     1.000                                                  INTERVAL\n"
               "                                                            END OF HEADER\n",
               rx.x + 1.0, rx.y - 1.0, rx.z + 1.0);
  int visible[32] = {};
  int visibleCount = 0;
  for (int k = 0; k < epochs; ++k) {
    ObservationEpoch& e = store->epochs[0];
    e.year = year % 100;
    e.month = month;
    e.day = day + k / 86400;
    e.hour = k % 86400 / 3600;
    e.minute = k % 3600 / 60;
    e.second = static_cast<float>(k % 60);
    if (k % 60 == 0) {  // the sky changes slowly: choose the satellites once a minute
      visibleCount = 0;
      for (int prn = 1; prn <= 32 && visibleCount < kMaxVisible; ++prn) {
        double range = 0.0, sinElevation = 0.0;
        if (rangeOf(*store, prn, rx, range, sinElevation) && sinElevation > kSinMask) {
          visible[visibleCount++] = prn;
        }
      }
    }
    double ranges[kMaxVisible];
    int count = 0;
    int prns[kMaxVisible];
    for (int v = 0; v < visibleCount; ++v) {
      double sinElevation = 0.0;
      if (rangeOf(*store, visible[v], rx, ranges[count], sinElevation)) prns[count++] = visible[v];
    }
    std::fprintf(out, " %02d %2d %2d %2d %2d %10.7f  0%3d", e.year, e.month, e.day, e.hour,
                 e.minute, static_cast<double>(e.second), count);
    for (int v = 0; v < count; ++v) std::fprintf(out, "G%02d", prns[v]);
    std::fputs("\n", out);
    for (int v = 0; v < count; ++v) std::fprintf(out, "%14.3f  \n", ranges[v]);
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
