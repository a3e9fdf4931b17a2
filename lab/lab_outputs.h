#pragma once

#include <cstdio>

#include "lab/command_line.h"
#include "output/output_file.h"

// The files the options ask for (--csv, --grafico, --kml, --relatorio), each written beside
// its name and placed only when the whole run succeeds. (--tabela is appended to in place.)
struct LabOutputs {
  OutputFile csv, svg, kml, html;
};

// False, with the message on err, when an output names an input or two outputs one file.
bool checkOutputTargets(const LabOptions& options, std::FILE* err);

// Opens the outputs asked for; false, with none left behind and the message on err, when one
// cannot be created.
bool openLabOutputs(const LabOptions& options, LabOutputs& outputs, std::FILE* err);

// Closes every output, then places them all; false, with the message on err, when one could
// not be written (then none is placed) or placed.
bool placeLabOutputs(LabOutputs& outputs, std::FILE* err);

// Removes whatever was written; the targets are left as they were.
void discardLabOutputs(LabOutputs& outputs);
