#include "rinex_std/hatanaka.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Choices where the format leaves room: an event line (flags 2 to 5) is rebuilt like any
// epoch line and is the one the next line differs from, its special records follow with no
// clock line, and the chains of the satellites carry across it; flag 6 (cycle slips) has
// data like 0 and 1. A blank field or clock ends its chain, a satellite absent from the last
// data epoch starts with no chain and blank flags, and a blank field prints 16 blanks
// whatever its flags hold. In CRINEX 3 a line beginning with '&' where an epoch line is due
// is passed on without the '&'.

namespace {

enum class Phase { Version, Program, Header, Epoch, Clock, Data, Special, Broken };

constexpr int kSystems = 27;  // 'A' to 'Z', and blank (RINEX 2's GPS without a letter)
constexpr int kSlots = kSystems * 100;
constexpr int kOrders = kMaxHatanakaOrder + 1;
// The CRINEX 3 epoch line: 41 columns, then three per satellite.
constexpr std::size_t kMaxEpochLine = 41 + 3 * kMaxHatanakaSatellites;

// The digit paths read and write eight characters as one 64-bit word, first character in
// the lowest byte; elsewhere they fall back to one character at a time.
constexpr bool kLittleEndian = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;

constexpr std::string_view kVersionLabel = "CRINEX VERS   / TYPE";
constexpr std::string_view kProgramLabel = "CRINEX PROG / DATE";

// One difference chain: y[k] is the k-th difference at the last epoch, y[0] the value.
struct Arc {
  std::int64_t y[kOrders] = {};
  std::int8_t declared = -1;  // order given by "N&"; -1 when the field is blank or not started
  std::int8_t reached = 0;    // order of the differences now coming in, rising to declared
};

struct Satellite {
  std::uint32_t arcs = 0;   // its first arc in HatanakaState::arcs
  std::uint32_t flags = 0;  // its 2 * types flag characters (LLI, strength) in ::flags
  int types = 0;
  long lastEpoch = -2;  // number of the last data epoch it was in
};

}  // namespace

struct HatanakaState {
  Phase phase = Phase::Version;
  int version = 0;  // CRINEX 1 or 3
  bool sawRinexVersion = false;
  bool sawTypes = false;
  int types2 = 0;                 // RINEX 2: one count for every satellite
  int typesOf[kSystems] = {};     // RINEX 3: by system letter
  char epoch[kMaxEpochLine + 1];  // the epoch line as rebuilt; blank past epochLength
  std::size_t epochLength = 0;
  bool haveEpoch = false;
  int flag = 0;
  int count = 0;  // satellites of the epoch, or its special records
  int next = 0;   // satellites, or special records, read so far
  long dataEpochs = 0;
  Arc clock{};
  bool clockGiven = false;
  std::int32_t current[kMaxHatanakaSatellites];  // the epoch's satellites, in ::satellites
  std::int32_t slotOf[kSlots];                   // satellite of each system and PRN, or -1
  std::vector<Satellite> satellites;
  std::vector<Arc> arcs;
  std::vector<char> flags;
  std::string pending;  // the epoch's RINEX text, given out once whole
  std::size_t used = 0;
  std::string brokenMessage;
};

void HatanakaStateDeleter::operator()(HatanakaState* state) const { delete state; }

HatanakaDecoder makeHatanakaDecoder() {
  HatanakaDecoder decoder;
  decoder.state.reset(new HatanakaState);
  HatanakaState& s = *decoder.state;
  std::memset(s.epoch, ' ', sizeof s.epoch);
  std::fill(std::begin(s.slotOf), std::end(s.slotOf), -1);
  return decoder;
}

bool isCrinexFirstLine(std::string_view line) {
  return line.size() >= 60 + kVersionLabel.size() &&
         line.substr(60, kVersionLabel.size()) == kVersionLabel;
}

namespace {

bool hasLabel(std::string_view line, std::string_view label) {
  return line.size() > 60 && line.substr(60, label.size()) == label;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A right-justified count of at most three digits; blank reads 0.
bool readCount(std::string_view field, int& value) {
  field = trimmed(field);
  value = 0;
  if (field.size() > 3) return false;
  for (char c : field) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

bool fail(HatanakaState& s, std::string& message, std::string text) {
  s.phase = Phase::Broken;
  s.brokenMessage = text;
  message = std::move(text);
  return false;
}

void resetSatellites(HatanakaState& s) {
  std::fill(std::begin(s.slotOf), std::end(s.slotOf), -1);
  s.satellites.clear();
  s.arcs.clear();
  s.flags.clear();
}

// "# / TYPES OF OBSERV" (RINEX 2) or "SYS / # / OBS TYPES" (RINEX 3), in the header or in
// the header records of an event; continuation lines leave the counts alone.
bool takeTypesRecord(HatanakaState& s, std::string_view line, bool& changed, std::string& why) {
  changed = false;
  int count = 0;
  if (s.version == 1 && hasLabel(line, "# / TYPES OF OBSERV")) {
    if (trimmed(line.substr(0, 6)).empty()) return true;
    if (!readCount(line.substr(0, 6), count)) {
      why = "numero de tipos de observacao ilegivel";
      return false;
    }
    changed = s.sawTypes;
    s.types2 = count;
  } else if (s.version == 3 && hasLabel(line, "SYS / # / OBS TYPES")) {
    const char system = line[0];
    if (system == ' ') return true;
    if (system < 'A' || system > 'Z' || !readCount(line.substr(3, 3), count)) {
      why = "sistema ou numero de tipos ilegivel em SYS / # / OBS TYPES";
      return false;
    }
    changed = s.sawTypes;
    s.typesOf[system - 'A'] = count;
  } else {
    return true;
  }
  if (count > kMaxHatanakaTypes) {
    why = std::to_string(count) + " tipos de observacao (no maximo " +
          std::to_string(kMaxHatanakaTypes) + ")";
    return false;
  }
  s.sawTypes = true;
  return true;
}

bool takeHeaderLine(HatanakaState& s, std::string_view line, std::string& out,
                    std::string& message) {
  if (hasLabel(line, "RINEX VERSION / TYPE")) {
    const std::string_view number = trimmed(line.substr(0, 9));
    const char major = number.empty() ? ' ' : number[0];
    const bool fits = s.version == 1 ? major == '2' : (major == '3' || major == '4');
    if (!fits) {
      return fail(s, message,
                  "RINEX versao '" + std::string(number) + "' num CRINEX " +
                      (s.version == 1 ? "1.0 (que codifica RINEX 2)" : "3.0 (RINEX 3 ou 4)"));
    }
    if (line.size() <= 20 || line[20] != 'O') {
      return fail(s, message, "CRINEX de um arquivo que nao e de observacoes");
    }
    s.sawRinexVersion = true;
  }
  bool changed = false;
  std::string why;
  if (!takeTypesRecord(s, line, changed, why)) return fail(s, message, why);
  if (hasLabel(line, "END OF HEADER")) {
    if (!s.sawRinexVersion) return fail(s, message, "cabecalho sem RINEX VERSION / TYPE");
    if (!s.sawTypes) return fail(s, message, "cabecalho sem os tipos de observacao");
    s.phase = Phase::Epoch;
  }
  out.append(line.data(), line.size());
  out.push_back('\n');
  return true;
}

// Room for n more characters of pending text.
char* room(HatanakaState& s, std::size_t n) {
  if (s.used + n > s.pending.size()) s.pending.resize(std::max(s.used + n, 2 * s.pending.size()));
  return &s.pending[s.used];
}

void wrote(HatanakaState& s, const char* end) {
  s.used = static_cast<std::size_t>(end - s.pending.data());
}

// Ends a line begun at start, without its trailing blanks.
char* endLine(const char* start, char* p) {
  while (p > start && p[-1] == ' ') --p;
  *p++ = '\n';
  return p;
}

void flushEpoch(HatanakaState& s, std::string& out) {
  out.append(s.pending.data(), s.used);
  s.used = 0;
}

// The value, in units of the last of its decimals, right-justified in width columns (wider
// when it does not fit, as printf would write it).
char* putFixed(char* p, std::int64_t value, int decimals, int width) {
  char digits[32];
  char* end = digits + sizeof digits;
  char* b = end;
  std::uint64_t u =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  for (int k = 0; k < decimals; ++k) {
    *--b = static_cast<char>('0' + u % 10);
    u /= 10;
  }
  *--b = '.';
  do {
    *--b = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  if (value < 0) *--b = '-';
  const int length = static_cast<int>(end - b);
  for (int k = length; k < width; ++k) *p++ = ' ';
  std::memcpy(p, b, static_cast<std::size_t>(length));
  return p + length;
}

struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// The eight decimal digits of v < 10^8 as text, the first digit in the lowest byte: halves,
// quarters and digits split in parallel lanes by multiplications exact in those ranges.
inline std::uint64_t eightDigits(std::uint32_t v) {
  std::uint64_t x = (v / 10000) | (static_cast<std::uint64_t>(v % 10000) << 32);
  const std::uint64_t hundreds = ((x * 5243) >> 19) & 0x0000007F0000007Fu;
  x = hundreds | ((x - hundreds * 100) << 16);
  const std::uint64_t tens = ((x * 103) >> 10) & 0x000F000F000F000Fu;
  x = tens | ((x - tens * 10) << 8);
  return x | 0x3030303030303030u;
}

// An observation (thousandths) as F14.3, the path of every value: written whole, sign
// slot, nine digits of the integer part, point and fraction, with the leading zeros then
// blanked by a mask, so that no branch depends on the number of digits.
char* putObservation(char* p, std::int64_t value) {
  const std::uint64_t u =
      value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  if (!kLittleEndian || u >= 1000000000000u) return putFixed(p, value, 3, 14);  // 13 digits+
  const std::uint64_t whole = u / 1000;
  const unsigned fraction = static_cast<unsigned>(u % 1000);
  const int digits = 1 + (whole >= 10) + (whole >= 100) + (whole >= 1000) + (whole >= 10000) +
                     (whole >= 100000) + (whole >= 1000000) + (whole >= 10000000) +
                     (whole >= 100000000);
  const int blanks = 9 - digits;  // of the nine digit columns p[1] to p[9]
  std::uint64_t low = eightDigits(static_cast<std::uint32_t>(whole % 100000000));
  const int lowBlanks = blanks > 1 ? blanks - 1 : 0;  // at most 7
  const std::uint64_t mask = (std::uint64_t{1} << (8 * lowBlanks)) - 1;
  low = (low & ~mask) | (0x2020202020202020u & mask);
  p[0] = ' ';
  p[1] = blanks > 0 ? ' ' : static_cast<char>('0' + whole / 100000000);
  std::memcpy(p + 2, &low, 8);
  p[10] = '.';
  p[11] = static_cast<char>('0' + fraction / 100);
  std::memcpy(p + 12, kDigitPairs.text + 2 * (fraction % 100), 2);
  if (value < 0) p[blanks] = '-';
  return p + 14;
}

// Reads the run of digits at q (q moves past it) into v, eight at a time where eight bytes
// are left: the run's length is found from the bytes' high bits and the digits summed by
// three multiplications, with no branch on each digit. A run longer than 18 digits is
// refused by the caller, whatever v then holds.
inline void readDigits(const char*& q, const char* e, std::uint64_t& v) {
  while (kLittleEndian && e - q >= 8) {
    std::uint64_t x;
    std::memcpy(&x, q, 8);
    // Bit 7 of a byte: set by the subtraction below '0', by the addition above '9'; the
    // first byte that is no digit sees neither a borrow nor a carry from the ones before.
    const std::uint64_t high =
        ((x - 0x3030303030303030u) | (x + 0x4646464646464646u) | x) & 0x8080808080808080u;
    const int n = high == 0 ? 8 : __builtin_ctzll(high) / 8;  // bytes read first to last
    if (n == 0) return;
    std::uint64_t t = (x & 0x0F0F0F0F0F0F0F0Fu) << (8 * (8 - n));  // leading zeros below
    t = (t * 10 + (t >> 8)) & 0x00FF00FF00FF00FFu;
    t = (t * 100 + (t >> 16)) & 0x0000FFFF0000FFFFu;
    t = (t * 10000 + (t >> 32)) & 0xFFFFFFFFu;
    static constexpr std::uint64_t kPowers[9] = {1,      10,      100,      1000,     10000,
                                                 100000, 1000000, 10000000, 100000000};
    v = v * kPowers[n] + t;
    q += n;
    if (n < 8) return;
  }
  while (q < e && static_cast<unsigned>(*q - '0') < 10) {
    v = v * 10 + static_cast<unsigned>(*q - '0');
    ++q;
  }
}

enum class Field { Ok, Unreadable, OrderTooHigh, NotStarted, Overflow };

// Reads the non-blank field at c, "N&value" (a chain starting at order N) or "value" (the
// next difference), up to a blank or e, into its chain; c ends on the blank or at e. Values
// have at most 18 digits, so that they and their sums stay within 64 bits or are refused.
__attribute__((always_inline)) inline Field takeField(const char*& c, const char* e, Arc& arc) {
  int start = -1;
  std::int64_t value = 0;
  for (;;) {
    const bool negative = c < e && *c == '-';
    const char* d = c + (negative ? 1 : 0);
    const char* q = d;
    std::uint64_t v = 0;
    readDigits(q, e, v);
    const std::ptrdiff_t digits = q - d;
    if (q < e && *q == '&' && start < 0) {
      if (negative || digits == 0) return Field::Unreadable;
      if (digits != 1) return Field::OrderTooHigh;
      start = static_cast<int>(v);
      c = q + 1;
      continue;
    }
    if (digits == 0 || digits > 18 || (q < e && *q != ' ')) return Field::Unreadable;
    c = q;
    value = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
    break;
  }
  if (start >= 0) {
    arc.declared = static_cast<std::int8_t>(start);
    arc.reached = 0;
    arc.y[0] = value;
    return Field::Ok;
  }
  if (arc.declared < 0) return Field::NotStarted;
  if (arc.reached < arc.declared) ++arc.reached;
  const int k = arc.reached;
  arc.y[k] = value;
  // Each lower difference takes the one above it, carried in a register: reading back the
  // value just stored would wait on the store at every order.
  std::int64_t carry = value;
  for (int i = k - 1; i >= 0; --i) {
    if (__builtin_add_overflow(arc.y[i], carry, &carry)) return Field::Overflow;
    arc.y[i] = carry;
  }
  return Field::Ok;
}

// The digits of the order of a field refused as OrderTooHigh.
std::string orderText(const char* c, const char* e) {
  const char* q = c;
  while (q < e && *q >= '0' && *q <= '9') ++q;
  return std::string(c, static_cast<std::size_t>(q - c));
}

std::string satelliteName(const char* id) { return std::string(id, 3); }

bool takeEpochLine(HatanakaState& s, std::string_view line, std::string& out,
                   std::string& message) {
  if (s.version == 3 && !line.empty() && line[0] == '&') {  // escape: a line as it is
    out.append(line.data() + 1, line.size() - 1);
    out.push_back('\n');
    return true;
  }
  const bool fresh = !line.empty() && line[0] == (s.version == 1 ? '&' : '>');
  if (fresh) {
    std::memset(s.epoch, ' ', s.epochLength);
    s.epochLength = 0;
    s.haveEpoch = true;
  } else if (!s.haveEpoch) {
    return fail(s, message,
                std::string("linha de epoca por diferenca antes da primeira epoca completa ('") +
                    (s.version == 1 ? '&' : '>') + "' na coluna 1)");
  }
  if (line.size() > kMaxEpochLine) return fail(s, message, "linha de epoca longa demais");
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '&') {
      s.epoch[i] = ' ';
    } else if (c != ' ') {
      s.epoch[i] = c;
    }
  }
  s.epochLength = std::max(s.epochLength, line.size());
  while (s.epochLength > 0 && s.epoch[s.epochLength - 1] == ' ') --s.epochLength;

  const std::size_t flagAt = s.version == 1 ? 28 : 31;
  const std::size_t listAt = s.version == 1 ? 32 : 41;
  if (s.version == 3 && s.epoch[0] != '>') {
    return fail(s, message, "linha de epoca sem '>' na coluna 1");
  }
  const char flagChar = s.epoch[flagAt];
  if (flagChar != ' ' && (flagChar < '0' || flagChar > '6')) {
    return fail(s, message, std::string("indicador de evento '") + flagChar + "' invalido");
  }
  s.flag = flagChar == ' ' ? 0 : flagChar - '0';
  if (!readCount(std::string_view(s.epoch + flagAt + 1, 3), s.count)) {
    return fail(s, message, "numero de satelites da epoca ilegivel");
  }
  s.next = 0;
  if (s.flag >= 2 && s.flag <= 5) {  // an event: its special records follow as they are
    char* start = room(s, s.epochLength + 1);
    std::memcpy(start, s.epoch, s.epochLength);
    wrote(s, endLine(start, start + s.epochLength));
    if (s.count == 0) {
      flushEpoch(s, out);
    } else {
      s.phase = Phase::Special;
    }
    return true;
  }

  const std::size_t listEnd = listAt + 3 * static_cast<std::size_t>(s.count);
  if ((s.count > 0 && s.epochLength != listEnd) || (s.count == 0 && s.epochLength > listAt)) {
    const std::size_t columns = s.epochLength > listAt ? s.epochLength - listAt : 0;
    if (columns % 3 != 0) {
      return fail(s, message, "a lista de satelites da epoca termina no meio de um satelite");
    }
    return fail(s, message,
                "a epoca diz " + std::to_string(s.count) + " satelites e a sua lista tem " +
                    std::to_string(columns / 3));
  }
  ++s.dataEpochs;
  for (int i = 0; i < s.count; ++i) {
    const char* id = s.epoch + listAt + 3 * i;
    int system = -1;
    if (id[0] >= 'A' && id[0] <= 'Z') {
      system = id[0] - 'A';
    } else if (id[0] == ' ' && s.version == 1) {
      system = kSystems - 1;
    }
    const bool tens = id[1] == ' ' || (id[1] >= '0' && id[1] <= '9');
    if (system < 0 || !tens || id[2] < '0' || id[2] > '9') {
      return fail(s, message, "satelite '" + satelliteName(id) + "' ilegivel na lista da epoca");
    }
    const int prn = (id[1] == ' ' ? 0 : id[1] - '0') * 10 + (id[2] - '0');
    const int slot = system * 100 + prn;
    if (s.slotOf[slot] < 0) {
      const int types = s.version == 1 ? s.types2 : s.typesOf[system];
      if (s.version == 3 && types == 0) {
        return fail(s, message,
                    "satelite " + satelliteName(id) + " de um sistema sem tipos no cabecalho");
      }
      Satellite satellite;
      satellite.arcs = static_cast<std::uint32_t>(s.arcs.size());
      satellite.flags = static_cast<std::uint32_t>(s.flags.size());
      satellite.types = types;
      s.arcs.resize(s.arcs.size() + static_cast<std::size_t>(types));
      s.flags.resize(s.flags.size() + 2 * static_cast<std::size_t>(types), ' ');
      s.slotOf[slot] = static_cast<std::int32_t>(s.satellites.size());
      s.satellites.push_back(satellite);
    }
    Satellite& satellite = s.satellites[static_cast<std::size_t>(s.slotOf[slot])];
    if (satellite.lastEpoch == s.dataEpochs) {
      return fail(s, message, "satelite " + satelliteName(id) + " repetido na lista da epoca");
    }
    if (satellite.lastEpoch != s.dataEpochs - 1) {  // new in this epoch: starts afresh
      Arc* arcs = s.arcs.data() + satellite.arcs;
      for (int j = 0; j < satellite.types; ++j) arcs[j].declared = -1;
      std::fill_n(s.flags.data() + satellite.flags, 2 * satellite.types, ' ');
    }
    satellite.lastEpoch = s.dataEpochs;
    s.current[i] = s.slotOf[slot];
  }
  s.phase = Phase::Clock;
  return true;
}

void writeEpochLines(HatanakaState& s) {
  const int n = s.count;
  char* p = room(s, kMaxEpochLine + 64 + 40 * static_cast<std::size_t>(n / 12 + 1));
  char* start = p;
  if (s.version == 1) {
    const int first = std::min(n, 12);
    std::memcpy(p, s.epoch, 32 + 3 * static_cast<std::size_t>(first));
    p += 32 + 3 * first;
    if (s.clockGiven) {
      while (p - start < 68) *p++ = ' ';
      p = putFixed(p, s.clock.y[0], 9, 12);
    }
    p = endLine(start, p);
    for (int i = 12; i < n; i += 12) {
      start = p;
      std::memset(p, ' ', 32);
      p += 32;
      const int k = std::min(n - i, 12);
      std::memcpy(p, s.epoch + 32 + 3 * i, 3 * static_cast<std::size_t>(k));
      p = endLine(start, p + 3 * k);
    }
  } else {
    std::memcpy(p, s.epoch, 41);
    p += 41;
    if (s.clockGiven) p = putFixed(p, s.clock.y[0], 12, 15);
    p = endLine(start, p);
  }
  wrote(s, p);
}

bool takeClockLine(HatanakaState& s, std::string_view line, std::string& out,
                   std::string& message) {
  line = trimmed(line);
  if (line.empty()) {
    s.clockGiven = false;
    s.clock.declared = -1;
  } else {
    const char* c = line.data();
    const char* e = c + line.size();
    const Field field = takeField(c, e, s.clock);
    if (field == Field::OrderTooHigh) {
      return fail(s, message,
                  "ordem de diferenca '" + orderText(line.data(), e) + "' alem da maxima (" +
                      std::to_string(kMaxHatanakaOrder) + ") no relogio");
    }
    if (field == Field::Unreadable || c != e) {
      return fail(s, message,
                  "desvio do relogio do receptor ilegivel: '" + std::string(line) + "'");
    }
    if (field == Field::NotStarted) {
      return fail(s, message, "diferenca do relogio do receptor sem inicializacao ('N&')");
    }
    if (field == Field::Overflow) {
      return fail(s, message, "desvio do relogio do receptor fora do alcance");
    }
    s.clockGiven = true;
  }
  writeEpochLines(s);
  if (s.count == 0) {
    flushEpoch(s, out);
    s.phase = Phase::Epoch;
  } else {
    s.phase = Phase::Data;
  }
  return true;
}

bool takeDataLine(HatanakaState& s, std::string_view line, std::string& out, std::string& message) {
  Satellite& satellite = s.satellites[static_cast<std::size_t>(s.current[s.next])];
  const char* id = s.epoch + (s.version == 1 ? 32 : 41) + 3 * s.next;
  const int n = satellite.types;
  Arc* arcs = s.arcs.data() + satellite.arcs;
  char* flags = s.flags.data() + satellite.flags;
  const char* c = line.data();
  const char* e = c + line.size();
  for (int j = 0; j < n; ++j, ++c) {
    Arc& arc = arcs[j];
    if (c >= e || *c == ' ') {
      arc.declared = -1;
      continue;
    }
    const char* fieldStart = c;
    const Field field = takeField(c, e, arc);
    if (field == Field::Ok) continue;
    const std::string which =
        "observacao " + std::to_string(j + 1) + " do satelite " + satelliteName(id);
    switch (field) {
      case Field::OrderTooHigh:
        return fail(s, message,
                    which + ": ordem de diferenca '" + orderText(fieldStart, e) +
                        "' alem da maxima (" + std::to_string(kMaxHatanakaOrder) + ")");
      case Field::NotStarted:
        return fail(s, message, which + ": diferenca sem inicializacao ('N&')");
      case Field::Overflow:
        return fail(s, message, which + " fora do alcance");
      default:
        return fail(s, message, which + " ilegivel");
    }
  }
  if (c < e) {
    const std::string_view text(c, static_cast<std::size_t>(e - c));
    if (text.size() > 2 * static_cast<std::size_t>(n)) {
      return fail(s, message,
                  "satelite " + satelliteName(id) + ": mais indicadores (LLI, sinal) que " +
                      std::to_string(n) + " tipos");
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char f = text[i];
      if (f == '&') {
        flags[i] = ' ';
      } else if (f != ' ') {
        flags[i] = f;
      }
    }
  }

  char* p = room(s, 8 + 24 * static_cast<std::size_t>(n + 1));
  char* start = p;
  if (s.version == 3) {
    std::memcpy(p, id, 3);
    p += 3;
  }
  for (int j = 0; j < n; ++j) {
    if (s.version == 1 && j > 0 && j % 5 == 0) {
      p = endLine(start, p);
      start = p;
    }
    if (arcs[j].declared < 0) {
      std::memset(p, ' ', 16);
      p += 16;
    } else {
      p = putObservation(p, arcs[j].y[0]);
      *p++ = flags[2 * j];
      *p++ = flags[2 * j + 1];
    }
  }
  wrote(s, endLine(start, p));
  if (++s.next == s.count) {
    flushEpoch(s, out);
    s.phase = Phase::Epoch;
  }
  return true;
}

bool takeSpecialLine(HatanakaState& s, std::string_view line, std::string& out,
                     std::string& message) {
  if (s.flag == 4) {  // header records: new types take effect from here
    bool changed = false;
    std::string why;
    if (!takeTypesRecord(s, line, changed, why)) return fail(s, message, why);
    if (changed) resetSatellites(s);
  }
  char* p = room(s, line.size() + 1);
  std::memcpy(p, line.data(), line.size());
  p[line.size()] = '\n';
  wrote(s, p + line.size() + 1);
  if (++s.next == s.count) {
    flushEpoch(s, out);
    s.phase = Phase::Epoch;
  }
  return true;
}

}  // namespace

bool decodeHatanakaLine(HatanakaDecoder& decoder, std::string_view line, std::string& out,
                        std::string& message) {
  HatanakaState& s = *decoder.state;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (s.phase) {
    case Phase::Version: {
      if (!isCrinexFirstLine(line)) {
        return fail(s, message, "primeira linha sem CRINEX VERS   / TYPE na coluna 61");
      }
      const std::string_view number = trimmed(line.substr(0, 20));
      if (number == "1.0") {
        s.version = 1;
      } else if (number == "3.0") {
        s.version = 3;
      } else {
        return fail(s, message,
                    "CRINEX versao '" + std::string(number) + "': so 1.0 e 3.0 sao lidas");
      }
      s.phase = Phase::Program;
      return true;
    }
    case Phase::Program:
      if (!hasLabel(line, kProgramLabel)) {
        return fail(s, message, "segunda linha sem CRINEX PROG / DATE na coluna 61");
      }
      s.phase = Phase::Header;
      return true;
    case Phase::Header:
      return takeHeaderLine(s, line, out, message);
    case Phase::Epoch:
      return takeEpochLine(s, line, out, message);
    case Phase::Clock:
      return takeClockLine(s, line, out, message);
    case Phase::Data:
      return takeDataLine(s, line, out, message);
    case Phase::Special:
      return takeSpecialLine(s, line, out, message);
    case Phase::Broken:
      break;
  }
  message = s.brokenMessage;
  return false;
}

bool finishHatanaka(HatanakaDecoder& decoder, std::string& message) {
  HatanakaState& s = *decoder.state;
  switch (s.phase) {
    case Phase::Epoch:
      return true;
    case Phase::Version:
    case Phase::Program:
    case Phase::Header:
      message = "o arquivo CRINEX termina antes do fim do cabecalho (END OF HEADER)";
      break;
    case Phase::Clock:
      message = "o arquivo CRINEX termina depois de uma linha de epoca, sem a do relogio";
      break;
    case Phase::Data:
      message = "o arquivo CRINEX termina no meio de uma epoca: " + std::to_string(s.next) +
                " de " + std::to_string(s.count) + " satelites";
      break;
    case Phase::Special:
      message = "o arquivo CRINEX termina no meio dos registros especiais de um evento: " +
                std::to_string(s.next) + " de " + std::to_string(s.count);
      break;
    case Phase::Broken:
      message = s.brokenMessage;
      break;
  }
  return false;
}
