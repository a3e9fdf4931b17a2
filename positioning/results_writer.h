#pragma once

#include <cstdio>

#include "store/data_store.h"

// Asks for a file name on the keyboard stream and writes the solutions of the epochs in
// use to it, printing the dialogue to out. When the file cannot be created, written or
// closed, or is the observation or navigation file loaded, it prints
// "\nArquivo Inexistente!" and asks again; end of input ends the process with status 0.
void saveResults(const DataStore& store, std::FILE* out);

// Writes the results text (CR LF line ends, ISO 8859-1) to file. Returns false when a
// write fails.
bool writeResults(const DataStore& store, std::FILE* file);
