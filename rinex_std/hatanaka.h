#pragma once

#include <memory>
#include <string>
#include <string_view>

// Decoder of Hatanaka's compact RINEX (CRINEX 1.0 for RINEX 2, 3.0 for RINEX 3 and 4), line
// by line: it holds one epoch and the difference state of the satellites of the last one,
// never the file.

// Limits past which the input is refused rather than held: types per system (the header's
// count), difference order (the digit before '&') and satellites in one epoch (the epoch
// line's three-digit count).
constexpr int kMaxHatanakaTypes = 99;
constexpr int kMaxHatanakaOrder = 9;
constexpr int kMaxHatanakaSatellites = 999;

// True when line is the first line of a Hatanaka-compressed file: "CRINEX VERS   / TYPE" label
// from column 61 (versions 1.0 and 3.0; another version is refused by the decoder, with its
// number, rather than read as plain RINEX).
bool isCrinexFirstLine(std::string_view line);

struct HatanakaState;  // defined in hatanaka.cpp
struct HatanakaStateDeleter {
  void operator()(HatanakaState*) const;
};
struct HatanakaDecoder {
  std::unique_ptr<HatanakaState, HatanakaStateDeleter> state;
};
HatanakaDecoder makeHatanakaDecoder();

// Takes the next line of the compressed text, without its line end (the first call gets the
// CRINEX VERS line), and appends to out the RINEX lines it yields, each ended by '\n' (none for
// the two CRINEX header lines; the header lines; all lines of an epoch once its data is in).
// False with message (Portuguese, ASCII, no line number: the caller adds the file and line)
// when the line breaks the format; the decoder is then unusable.
bool decodeHatanakaLine(HatanakaDecoder& decoder, std::string_view line, std::string& out,
                        std::string& message);

// After the last line: false with message when the input ended where more was due (inside the
// header, or inside an epoch whose satellites are not all given).
bool finishHatanaka(HatanakaDecoder& decoder, std::string& message);
