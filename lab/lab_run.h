#pragma once

#include <cstdio>

#include "lab/command_line.h"

// Exit statuses of the program.
constexpr int kExitSuccess = 0;
constexpr int kExitRefused = 1;  // an input was refused or an output could not be written
constexpr int kExitUsage = 2;

// Processes the two files as the options ask: the epoch table (unless --resumo) and the
// summary on out, warnings, errors and progress on err, the files of --csv, --grafico and
// --kml written only when the whole run succeeds. Returns the exit status.
int runLab(const LabOptions& options, std::FILE* out, std::FILE* err);
