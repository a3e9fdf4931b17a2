#pragma once

#include <string>

#include "gnss/measurement_epoch.h"
#include "rinex_std/line_reader.h"
#include "rinex_std/observation_reader.h"

// Values asked for beside the code and the second code (ObservationOptions::fourthType
// P2): each of the code's frequency (L1, D1, S1 of C1; L1C, D1C, S1C of C1C). The reader
// carries at most kMaxSlots values a satellite, the code among them.
struct MeasurementChoice {
  bool phase = false;
  bool doppler = false;
  bool strength = false;
};

// The lab's epoch source: the shared standard-layout reader's header, then its epochs one at
// a time in the lab's data model.
struct EpochSource {
  ObservationReader reader;
  bool hasApprox = false;
  double approx[3] = {0.0, 0.0, 0.0};  // m, ECEF, the header's (0 without one)
  bool hasSecondCode = false;          // ObservationOptions::fourthType (P2) is in the file
  // The reader's slot of each value, -1 where the file lacks it or it was not asked for.
  int secondCodeSlot = -1;
  int civilL2Slot = -1;  // the L2 civil code (C2), the second code where P2 is blank
  int phaseSlot = -1;
  int dopplerSlot = -1;
  int strengthSlot = -1;
  // By GnssSystem, for the summary: the code each system's satellites give, and the second
  // code (fourthType P2) with the one taken where it is blank (GPS: P2, then the L2 civil
  // code). Empty for a system not asked, one whose code the file lacks, or none asked.
  std::string codeType[kSystemCount];
  std::string secondType[kSystemCount];
  std::string fallbackType[kSystemCount];
  // Slots of systems other than GPS (GPS: the fields above), -1 as there.
  struct Slots {
    int second = -1;
    int fallback = -1;
    int phase = -1;
    int doppler = -1;
    int strength = -1;
  };
  Slots systemSlots[kSystemCount];
};

// Reads an observation file's header from in (which must outlive the source), taking at
// most capacity satellites with their system's code per epoch (0 for any number), of the
// systems options.systems asks for, and the values choice asks for. False with error on a refused
// input, or a choice of more values than the reader carries.
bool openEpochSource(LineReader& in, const ObservationOptions& options, int capacity,
                     EpochSource& source, ConversionError& error,
                     const MeasurementChoice& choice = MeasurementChoice{});

// The next epoch of the window; false at the end (error.message empty; the reader's counts
// say why) or with error. Values the file does not have are NaN.
bool readEpoch(EpochSource& source, MeasurementEpoch& epoch, ConversionError& error);
