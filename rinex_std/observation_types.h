#pragma once

#include <string>
#include <string_view>
#include <vector>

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
