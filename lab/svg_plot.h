#pragma once

#include <cstdio>
#include <string>

#include "lab/lab_summary.h"

// One self-contained SVG: east, north and up against GPS time, the satellites used against
// time, and the horizontal scatter about the reference, each with its axes, ticks and
// units. Past 2000 epochs a time panel draws the least and greatest value of each pixel
// column and the scatter every k-th epoch, so the file stays small for a day at 1 s.
// The title block: the title, the reference line and, when given, the epochs' dates (right of
// the title) and a line of the run's options.
void writeSvgPlot(std::FILE* out, const EpochLog& log, const std::string& title,
                  const std::string& referenceText, const std::string& datesText = std::string(),
                  const std::string& optionsText = std::string());

// A step of 1, 2 or 5 times a power of ten giving at most about maxTicks intervals.
double chooseTickStep(double span, int maxTicks);
