#pragma once

#include <string>
#include <string_view>

// What a file is when its first line shows it is none of the RINEX files read here: a
// meteorological or clock file, another system's navigation file (compressed, archived and
// Hatanaka-compressed files are decoded by the line reader before any reader sees them). Empty when
// the line does not say (an observation or GPS navigation version line, or no RINEX line at all).
std::string describeOtherFile(std::string_view firstLine);

// What is said after describeOtherFile's words in a refusal.
constexpr const char* kOnlyGpsFiles =
    "so arquivos RINEX de observacao ou de navegacao GPS sao convertidos";

// Name of a system letter (G GPS, R GLONASS, E Galileo, ...), the letter itself when unknown.
std::string systemName(char letter);
