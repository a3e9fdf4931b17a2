/*
 * Gives the reading and listing functions empty bodies and makes the label test answer 1 for any
 * text.
 */
#include "rinex/navigation_listing.h"
#include "rinex/navigation_reader.h"
#include "rinex/observation_listing.h"
#include "rinex/observation_reader.h"

int matchesLabel(const char*, const char*) { return 1; }
void readObservationFile(DataStore&) {}
void readNavigationFile(DataStore&) {}
void listObservations(const DataStore&, std::FILE*) {}
void listEphemerides(const DataStore&, std::FILE*) {}
