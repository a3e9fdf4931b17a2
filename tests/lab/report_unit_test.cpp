#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "lab/html_report.h"
#include "lab/run_table.h"

namespace {

TEST(ReportDilutions, HandWorkedGeometries) {
  struct Case {
    const char* name;
    std::vector<double> elevations, azimuths;
    double pdop, hdop, vdop;
  };
  // The zenith and three on the horizon 120 degrees apart: N = diag(1.5, 1.5) beside
  // [[1, 1], [1, 4]] for up and clock, so qe = qn = 2/3 and qu = 4/3.
  // Four on the horizon at 90 degrees and the zenith: qe = qn = 1/2, and up and clock
  // [[1, 1], [1, 5]] give qu = 5/4.
  const Case cases[] = {
      {"zenith and three on the horizon",
       {90, 0, 0, 0},
       {0, 0, 120, 240},
       std::sqrt(8.0 / 3.0),
       std::sqrt(4.0 / 3.0),
       std::sqrt(4.0 / 3.0)},
      {"zenith and four on the horizon",
       {90, 0, 0, 0, 0},
       {0, 0, 90, 180, 270},
       std::sqrt(1.0 + 1.25),
       1.0,
       std::sqrt(1.25)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Dilutions d = computeDilutions(c.elevations, c.azimuths);
    EXPECT_NEAR(d.pdop, c.pdop, 1e-12);
    EXPECT_NEAR(d.hdop, c.hdop, 1e-12);
    EXPECT_NEAR(d.vdop, c.vdop, 1e-12);
  }
  // Three satellites, or four all on one elevation (up and clock inseparable): no DOP.
  EXPECT_TRUE(std::isnan(computeDilutions({10, 20, 30}, {0, 90, 180}).pdop));
  EXPECT_TRUE(std::isnan(computeDilutions({30, 30, 30, 30}, {0, 90, 180, 270}).pdop));
}

TEST(RunTable, FieldsQuotedWhereTheyMustBe) {
  LabOptions options;
  options.observation.maxEpochs = 0;  // all, as the command line leaves it
  options.observationPath = "dir/a,b.23o";
  options.navigationPaths = {"x/n1.23n", "n2.23n"};
  options.model = "completo";
  options.corrected.raim = true;
  options.corrected.effects &= ~kEffectTroposphere;
  EpochLog log;
  log.append(EpochPoint{1316 * 604800.0 + 518400.0, 1.0, 0.0, 0.0, 8, EpochStatus::ok});
  log.append(
      EpochPoint{1316 * 604800.0 + 518430.0, NAN, NAN, NAN, 3, EpochStatus::underdetermined});
  LabSummary summary;
  summary.epochs = 2;
  summary.byStatus[0] = 1;
  summary.byStatus[1] = 1;
  summary.spatial.count = 1;
  summary.spatial.median = 1.0;
  summary.spatial.p95 = 1.0;
  const std::string row = tableRow(options, "SAO \"1\"", log, summary, "completo");
  EXPECT_EQ(row,
            "\"a,b.23o\",\"n1.23n n2.23n\",\"SAO \"\"1\"\"\",2005-04-02,00:00:00,00:00:30,"
            "completo,2,1,1,0,0,0,0,1.000,1.000,\"--modelo completo --sem troposfera --raim\"\n");
  const std::string header = tableHeader();
  EXPECT_EQ(std::count(header.begin(), header.end(), ','),
            std::count(row.begin(), row.end(), ',') - 1);  // one inside a name
}

}  // namespace
