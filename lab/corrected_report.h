#pragma once

#include <cstdio>
#include <vector>

#include "gnss/measurement_epoch.h"
#include "gnss/navigation_store.h"
#include "positioning/corrected_model.h"

// The corrected model's own lines of the epoch table.

// How a satellite took part, as the listings write it ("usado", "abaixo da mascara", ...).
const char* useName(SatelliteUse use);

// The GLONASS frequency channel of each slot (by number, 1 to kMaxSatelliteNumber), as the
// navigation records give it; kNoChannel where none does.
constexpr int kNoChannel = 99;
struct GlonassChannels {
  int channel[kMaxSatelliteNumber + 1];
};
GlonassChannels glonassChannelsOf(const NavigationStore& store);

// The name of the broadcast group delay a system's code is corrected with: TGD (GPS, QZSS,
// NavIC), BGD (Galileo), TGD1 of BeiDou B1I, TGD2 of B2I, none ("-") for B3I, GLONASS and
// SBAS. band: the code's RINEX 3 band digit.
const char* groupDelayName(GnssSystem system, char band);

// The band digit of a satellite's code in the epoch ('1' when it is not there).
char codeBandOf(const MeasurementEpoch& epoch, const SatelliteId& satellite);

// The detail rows of one epoch: every satellite at every iteration. channels, for a run of
// several systems (or of one other than GPS): each satellite named with its system, the group
// delay with its name, the ionosphere's scale to the code's frequency, the GLONASS channel,
// and each system's receiver clock; null keeps the GPS layout.
void writeSatelliteDetail(std::FILE* out, long epochNumber, const MeasurementEpoch& epoch,
                          const std::vector<SatelliteDetail>& detail,
                          const CorrectedOutcome& outcome,
                          const GlonassChannels* channels = nullptr);

// Under an epoch's line, the satellites the residual check left out, when there are any.
void writeExclusions(std::FILE* out, const CorrectedOutcome& outcome);
