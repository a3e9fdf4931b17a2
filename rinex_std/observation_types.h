#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gnss/satellite.h"

// RINEX 2.11 name of a RINEX 3 GPS observation type: C1C -> C1, C1W -> P1, C2W -> P2,
// C2L -> C2, C5Q -> C5, L1C -> L1, S2W -> S2, ... Empty when 2.11 has no name for it
// (bands other than 1, 2 and 5, or not a C, L, D or S type).
std::string rinex2Name(std::string_view rinex3Type);

// True for a code pseudorange as the user may name it: C1, P1, C2, P2, C5, or a RINEX 3
// GPS code type (C, then band 1, 2 or 5, then an attribute letter).
bool isCodeName(std::string_view code);

// Column of the chosen code among a file's GPS types, -1 when the file lacks it. In a
// RINEX 2 file a RINEX 3 name is looked up by its 2.11 name (C1W as P1). In a RINEX 3 file
// a 2.11 name takes the first present of its usual RINEX 3 types (C1: C1C; P1: C1W, C1P,
// C1Y; P2: C2W, C2P, C2Y, C2D; ...), and a RINEX 3 type must be present as written.
int findCodeColumn(std::string_view code, const std::vector<std::string>& types, bool rinex3);

// A system's choice of codes other than GPS's (GPS: findCodeColumn and the P2/C2 slots).
// beidouBand1 says the file writes BeiDou B1I in band 1 (RINEX 3.02 and before, against
// band 2 from 3.03 on, where band 1 is B1C).
struct SystemCodes {
  int code = -1;      // column of the code, -1 when the file lacks it
  int second = -1;    // column of the second code, -1 when none
  int fallback = -1;  // column of a second code taken where the second one is blank, -1
};

// code empty: the system's usual code, the first present of its list (Galileo C1C, C1X, C1B;
// BeiDou C2I, C2X, and in old files C1I, C1X; GLONASS C1C, C1P; QZSS C1C, C1X; NavIC C5A,
// C5X; SBAS C1C; RINEX 2: C1, GLONASS P1 after it, NavIC C5). Otherwise the type named: in
// a RINEX 3 file as written (a two-letter name: the first type of that band, C1 or P1 as
// C1C or C1P), in a RINEX 2 file by its two letters. Second codes: GLONASS C2P then C2C (P2
// then C2), Galileo E5a C5Q, C5X, C5I (C5), BeiDou B3I C6I, C6X, QZSS L2C C2L, C2X, C2S then
// C5Q, C5X, C5I (C2 then C5), SBAS C5I, C5Q, C5X (C5); none for NavIC.
SystemCodes findSystemCodes(GnssSystem system, std::string_view code,
                            const std::vector<std::string>& types, bool rinex3, bool beidouBand1);

// The RINEX 3 band digit of a type of the system: its second character, BeiDou's band 1 of
// old files made 2 (B1I), so that the model sees one convention.
char bandOfType(GnssSystem system, std::string_view type, bool beidouBand1);
