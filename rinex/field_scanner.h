#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// An open text file read field by field like a formatted read: text fields run to the next
// white space, numeric fields stop where their number stops and the next field begins right
// after. Characters a number scan looked at but did not take are read again first.
// The file is read ahead into a block (whole blocks for a regular file, a line at a time
// for a terminal or a pipe, so that nothing waits for text not yet needed).
struct FieldScanner {
  std::FILE* file;
  std::vector<char> block;  // text read ahead of the scan
  std::size_t position;     // next character of block
  std::size_t length;       // characters in block
  bool wholeBlocks;         // a regular file, read in whole blocks
  bool fileEnded;           // the file gave no more text
  std::string pushedBack;   // read again before the block, last character first
  bool lineBreakSkipped;    // the white space before the last word read crossed a line end
  bool atFileStart;         // nothing has been read yet
  std::string scratch;      // number text, reused so that no value allocates
  std::string valueText;    // a value that crossed a block edge, reused
  bool exhausted;           // a field ran past kMaxFieldLength: the rest reads as end of file
};

// No field of a RINEX file comes near this; past it the file is taken as ended (with a
// message), so an endless or corrupt file can neither fill the memory nor hang the reader.
constexpr std::size_t kMaxFieldLength = std::size_t{1} << 24;

// A scanner at the start of an open file; the file stays owned by the caller.
FieldScanner makeFieldScanner(std::FILE* file);

// Puts text back in front of the rest of the file, to be read again first.
void putBackText(FieldScanner& in, std::string_view text);

// Skips white space, line ends included; true when the end of the file follows.
bool atEndOfText(FieldScanner& in);

// Next character without taking it, after nothing is skipped; EOF at the end of the file.
int peekChar(FieldScanner& in);

// Reads a token like "%s" (white space skipped, then everything up to the next white space).
// False at the end of the file. startsLine: a line end, or the file start, came before it.
bool scanWord(FieldScanner& in, std::string& word, bool& startsLine);
bool scanWord(FieldScanner& in, std::string& word);

// Reads an integer like "%d": optional sign and decimal digits. False, with only white space
// taken, when no digit comes or the value does not fit an int.
bool scanInt(FieldScanner& in, int& value);

// Read a real like "%f" / "%lf": sign, digits, point, and an e or E exponent when digits
// follow it. False, with only white space taken, when no digit comes.
bool scanFloat(FieldScanner& in, float& value);
bool scanDouble(FieldScanner& in, double& value);

// Reads one navigation value as text: white space skipped, then up to the next white space
// or up to a sign that directly follows a digit or point (a glued negative neighbour).
// False at the end of the file. text shows the value where it lies in the read-ahead block
// (or in a copy when it crosses the block's edge) and stays valid until the next read from in.
bool scanValueText(FieldScanner& in, std::string_view& text);

// A navigation value that is a plain number, the common case, read and converted in one
// pass: white space, then a sign, digits with a point and a D, E or e exponent, ending at
// white space or a sign glued to it, at most 19 characters, and an exact conversion (a
// mantissa of at most 2^53 and a power of ten of at most 22: one multiplication or division
// rounds as strtod does). It is what scanValueText and the D-for-E conversion of the value give.
// False, with nothing taken, for any other value: the general reads then take it.
bool scanPlainValue(FieldScanner& in, double& value);

// File text for a message, in double quotes: cut after 60 characters, and anything but
// printable ASCII shown as '?'.
std::string quoteText(std::string_view text);

// Why a field could not be read: "falta o campo <field> (fim do arquivo)" at the end of
// the file, else "o campo <field> nao e um numero (<the token there>)". Takes that token.
std::string describeMissingField(FieldScanner& in, const std::string& field);
