#pragma once

#include <cstdio>

// Writes a RINEX 2.11 GPS observation file of consecutive 1 s epochs from 00:00:00, each
// with the given number of satellites (1 to 12) and the types L1 C1 L2 P2, blank-padded
// PRNs and LLI/SSI digits, as receivers write them. False when a write fails.
bool writeSyntheticDay(std::FILE* out, int epochs, int satellites);
