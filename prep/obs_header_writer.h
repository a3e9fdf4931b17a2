#pragma once

#include <string>
#include <vector>

#include "rinex_std/obs_header.h"

// Appends a RINEX 2.11 GPS observation header: the source's marker, observer, receiver,
// antenna and position records, the four output types, the comments, the interval when
// known and first as TIME OF FIRST OBS. Text copied from the source is cleared of any word
// the program's reader would take for a label (APPROX..., HEADER...).
void appendObservationHeader(std::string& out, const ObservationHeader& header,
                             const std::vector<std::string>& outputTypes,
                             const std::vector<std::string>& comments, double interval,
                             const EpochStamp& first);
