#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gnss/satellite.h"
#include "lab/corrected_run.h"
#include "lab/epoch_consumer.h"
#include "lab/epoch_consumers.h"
#include "lab/error_budget.h"
#include "lab/record_log.h"

// The lab's report (--relatorio): one self-contained HTML page of the run, in Portuguese,
// everything inline (CSS and SVG), so that it opens offline, projects and prints.

// What the page's header says of the run.
struct ReportHeader {
  std::string observation;  // base names
  std::vector<std::string> navigation;
  std::string station;  // the header's marker name
  std::string model;
  std::string options;    // as the run was asked, one line
  std::string reference;  // the reference and where it comes from
  std::string version;
};

// The dilutions of precision of one epoch's geometry, NaN when it is singular.
struct Dilutions {
  double pdop, hdop, vdop;
};
// Unweighted DOP of satellites seen at these elevations and azimuths (degrees), in the
// receiver's east, north and up.
Dilutions computeDilutions(const std::vector<double>& elevations,
                           const std::vector<double>& azimuths);

struct ReportEpoch {
  double time;  // s, GPS seconds from the origin
  float pdop, hdop, vdop;
  std::uint8_t bySystem[kSystemCount];  // satellites used
  std::uint8_t excluded;                // by RAIM
};

struct ReportSatellite {
  double time;
  std::int16_t index;  // satelliteIndex
  std::uint8_t use;    // SatelliteUse
  float residual;      // m, NaN for a satellite not in the fit
};

// A point of a satellite's track on the skyplot.
struct SkyTrackPoint {
  float x, y;
  std::uint8_t use;
  bool breakBefore;  // a gap in the track
};

// The report's consumer: for the sky, the residuals and the DOP it solves each epoch with a
// corrected run of its own (the run's own model, when it is the corrected one: the same
// solutions), and at the end, after the summary and the budget, writes the page.
class ReportConsumer : public EpochConsumer {
 public:
  ReportConsumer(std::FILE* file, ReportHeader header, const SummaryConsumer& summary,
                 const BudgetConsumer* budget, const CorrectedRun& run, bool modelCorrected,
                 long detailEpoch, bool commonScale);
  void take(const SolvedEpoch& epoch) override;
  bool good() const override { return epochs_.good() && satellites_.good(); }
  void finish() override;

 private:
  std::FILE* out_;
  ReportHeader header_;
  const SummaryConsumer& summary_;
  const BudgetConsumer* budget_;
  CorrectedRun run_;
  bool modelCorrected_;
  long detailEpoch_;
  bool commonScale_;
  std::vector<SatelliteDetail> rows_;
  std::vector<SatelliteDetail> detail_;  // --detalhe's epoch, its last iteration
  std::vector<char> detailBands_;        // the band of each one's code
  bool hasDetail_ = false;
  RecordLog<ReportEpoch> epochs_;
  RecordLog<ReportSatellite> satellites_;
  std::vector<std::vector<SkyTrackPoint>> tracks_;  // by satellite index
  std::vector<double> lastSeen_;                    // by satellite index
  bool systemSeen_[kSystemCount] = {};
  long raimEpochs_ = 0;
  long raimSatellites_ = 0;

  void writePage();
};
