#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "lab/corrected_report.h"
#include "lab/epoch_consumer.h"
#include "lab/error_budget.h"
#include "lab/geodesy.h"
#include "lab/lab_report.h"
#include "lab/lab_summary.h"
#include "lab/positioning_model.h"
#include "rinex_std/observation_reader.h"

// The lab's outputs, one consumer each.

// The per-epoch table on standard output: the heading, a line an epoch (with the corrected
// model's exclusions under it), and the blank line before the summary.
class TableConsumer : public EpochConsumer {
 public:
  explicit TableConsumer(std::FILE* out) : out_(out) {}
  void start() override;
  void take(const SolvedEpoch& epoch) override;
  void finish() override;

 private:
  std::FILE* out_;
};

// The corrected model's rows of --detalhe's epoch; at the end a warning when the run had
// fewer epochs.
class DetailConsumer : public EpochConsumer {
 public:
  // channels: for a run of several systems, the GLONASS channels (see writeSatelliteDetail).
  DetailConsumer(std::FILE* out, std::FILE* err, long epoch,
                 std::unique_ptr<GlonassChannels> channels = nullptr)
      : out_(out), err_(err), epoch_(epoch), channels_(std::move(channels)) {}
  void take(const SolvedEpoch& epoch) override;
  void finish() override;

 private:
  std::FILE* out_;
  std::FILE* err_;
  long epoch_;
  std::unique_ptr<GlonassChannels> channels_;
  long epochs_ = 0;
};

// The CSV file; systems: the columns of satellites used per system (0 for none).
class CsvConsumer : public EpochConsumer {
 public:
  explicit CsvConsumer(std::FILE* file, unsigned systems = 0) : file_(file), systems_(systems) {}
  void start() override;
  void take(const SolvedEpoch& epoch) override;

 private:
  std::FILE* file_;
  unsigned systems_;
};

class SummaryConsumer;

// The KML file: a placemark per ok epoch as they come, then the reference, the mean position
// and the track, drawn from the summary's points (so nothing grows in memory).
class KmlConsumer : public EpochConsumer {
 public:
  KmlConsumer(std::FILE* file, std::string name, const Reference& reference,
              const SummaryConsumer& summary)
      : file_(file), name_(std::move(name)), reference_(reference), summary_(summary) {}
  void start() override;
  void take(const SolvedEpoch& epoch) override;
  void finish() override;

 private:
  std::FILE* file_;
  std::string name_;
  Reference reference_;
  const SummaryConsumer& summary_;
  PositionSums sums_;
};

// What the corrected model's summary says besides the statistics: how it was set, what RAIM
// and the screening of records and epochs left out.
struct CorrectedSummary {
  bool tested = false;      // the solutions are tested: rejeitada is counted
  std::string description;  // how the model was set, one line
  bool raim = false;
  const ScreenCounts* screened = nullptr;  // of the run, read at the end
  long impossibleRecords = 0;
  // The systems' lines, for a run of several systems or of one other than GPS; else null.
  std::unique_ptr<SystemLines> systems;
};

// Every epoch's point (kept in a temporary file) and the sums of the positions; at the end
// the summary and what the reader left out, on standard output.
class SummaryConsumer : public EpochConsumer {
 public:
  // corrected: what the corrected model's summary adds (none for the teaching model).
  SummaryConsumer(std::FILE* out, const Reference& reference, const char* modelName,
                  const ObservationReader& reader,
                  std::unique_ptr<CorrectedSummary> corrected = nullptr)
      : out_(out),
        reference_(reference),
        modelName_(modelName),
        reader_(reader),
        corrected_(std::move(corrected)) {}
  void take(const SolvedEpoch& epoch) override;
  bool good() const override { return points_.good(); }
  void finish() override;

  const EpochLog& points() const { return points_; }
  const LabSummary& summary() const { return summary_; }  // after finish
  const SystemTotals& systemTotals() const { return systemTotals_; }
  // The systems' lines of the corrected model's summary, or null.
  const SystemLines* systemLines() const {
    return corrected_ ? corrected_->systems.get() : nullptr;
  }

 private:
  std::FILE* out_;
  Reference reference_;
  const char* modelName_;
  const ObservationReader& reader_;
  std::unique_ptr<CorrectedSummary> corrected_;
  long raimEpochs_ = 0;      // epochs RAIM left a satellite out of
  long raimSatellites_ = 0;  // satellites it left out
  EpochLog points_;
  PositionSums sums_;
  LabSummary summary_;
  SystemTotals systemTotals_;
};

// The picture, from the summary's points; its finish must come after the summary's.
class SvgConsumer : public EpochConsumer {
 public:
  // options: how the run was set, after the epochs' dates in the title block.
  SvgConsumer(std::FILE* file, const SummaryConsumer& summary, std::string title,
              const Reference& reference, std::string options = std::string())
      : file_(file),
        summary_(summary),
        title_(std::move(title)),
        reference_(reference),
        options_(std::move(options)) {}
  void take(const SolvedEpoch& epoch) override;
  void finish() override;

 private:
  std::FILE* file_;
  const SummaryConsumer& summary_;
  std::string title_;
  Reference reference_;
  std::string options_;
  long epochs_ = 0;
  EpochCalendar first_{}, last_{};
};

// The error budget of --orcamento, after the summary.
class BudgetConsumer : public EpochConsumer {
 public:
  BudgetConsumer(std::FILE* out, const CorrectedSettings& settings, ModelRuns& runs,
                 const Reference& reference, bool modelIsTeaching);
  void take(const SolvedEpoch& epoch) override;
  bool good() const override { return budgetGood(budget_); }
  void finish() override;
  const ErrorBudget& budget() const { return budget_; }
  // Systems the constellation rows leave out for want of any record, said under them.
  void setSystemsWithoutRecords(unsigned systems) { budget_.withoutRecords = systems; }

 private:
  std::FILE* out_;
  ModelRuns& runs_;
  Reference reference_;
  bool modelIsTeaching_;
  ErrorBudget budget_;
};
