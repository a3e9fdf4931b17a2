#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "lab/command_line.h"
#include "lab/lab_summary.h"

// The summary row of --tabela: one line per run, appended, so that runs of many
// station-days (under GNU parallel, xargs -P or a Slurm array) gather into one CSV.

// The options that change a run's figures, as one line ("--modelo completo --raim"); the
// outputs' names left out. systems: written as --sistemas after --modelo (0: not written).
std::string runOptionsText(const LabOptions& options, unsigned systems = 0);

// The header line and a run's row, each ending in a newline; fields with a comma, a quote or
// a blank quoted.
std::string tableHeader();
// systems: those the run used, written in the options (0: not written).
std::string tableRow(const LabOptions& options, const std::string& station, const EpochLog& log,
                     const LabSummary& summary, const char* modelName, unsigned systems = 0);

// Appends the row to path in one write(2) on a descriptor opened with O_APPEND, so that
// concurrent runs never interleave; the header goes in the same write when the file is
// empty, decided under an exclusive lock (flock) that every run takes, so that exactly one
// run writes it. False with the reason on err.
bool appendTableRow(const std::string& path, const std::string& header, const std::string& row,
                    std::FILE* err);
