// The line reader's layers, told by content: every codec, zip and Hatanaka, stacked, read
// back as the text they hold; and every way each layer can be broken, refused with its
// message. The compressed inputs are made here with libarchive's and zlib's writers; the
// Hatanaka fixture was made by tests/fixtures/archives/make_crinex1.py from the example's
// observation file, so it decodes to that file.

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "rinex_std/line_reader.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string readWhole(const std::string& path) {
  FilePointer file(std::fopen(path.c_str(), "rb"), &std::fclose);
  std::string text;
  if (!file) return text;
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file.get())) > 0;) {
    text.append(block, got);
  }
  return text;
}

const std::string kCrinex = readWhole(TAVORIN_FIXTURES_DIR "/archives/exem1371.23d");
const std::string kPlain = readWhole(TAVORIN_EXAMPLES_DIR "/exem1370.23o");

FilePointer fileWith(const std::string& bytes) {
  FilePointer file(std::tmpfile(), &std::fclose);
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  std::rewind(file.get());
  return file;
}

std::string gzipped(const std::string& text) {
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The text through one of libarchive's write filters ("bzip2" or "compress").
std::string filtered(const char* filter, const std::string& text) {
  archive* a = archive_write_new();
  if (std::string(filter) == "bzip2") {
    archive_write_add_filter_bzip2(a);
  } else {
    archive_write_add_filter_compress(a);
  }
  archive_write_set_format_raw(a);
  std::vector<char> out(text.size() * 2 + 65536);
  std::size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  archive_entry* entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_write_header(a, entry);
  archive_write_data(a, text.data(), text.size());
  archive_entry_free(entry);
  archive_write_close(a);
  archive_write_free(a);
  return std::string(out.data(), used);
}

struct Member {
  std::string name;
  std::string content;
  unsigned type = AE_IFREG;  // AE_IFDIR, AE_IFLNK
};

// A zip of the members, each stored or deflated; encrypted with a password when asked.
std::string zipped(const std::vector<Member>& members, bool deflate = true,
                   bool encrypted = false) {
  archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_format_option(a, "zip", "compression", deflate ? "deflate" : "store");
  if (encrypted) {
    archive_write_set_format_option(a, "zip", "encryption", "zipcrypt");
    archive_write_set_passphrase(a, "senha");
  }
  std::size_t total = 65536;
  for (const Member& member : members) total += member.content.size() + 1024;
  std::vector<char> out(total);
  std::size_t used = 0;
  archive_write_open_memory(a, out.data(), out.size(), &used);
  for (const Member& member : members) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, member.name.c_str());
    archive_entry_set_filetype(entry, member.type);
    archive_entry_set_perm(entry, 0644);
    if (member.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, member.content.c_str());
    } else if (member.type == AE_IFREG) {
      archive_entry_set_size(entry, static_cast<la_int64_t>(member.content.size()));
    }
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << archive_error_string(a);
    if (member.type == AE_IFREG)
      archive_write_data(a, member.content.data(), member.content.size());
    archive_entry_free(entry);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(out.data(), used);
}

struct Reading {
  std::string text;  // the lines read, each ended by '\n'
  ConversionError error;
  std::string layers;
};

Reading readThrough(const std::string& bytes, InputChoice choice = InputChoice()) {
  FilePointer file = fileWith(bytes);
  LineReader reader = makeLineReader(file.get(), choice);
  Reading reading;
  std::string_view line;
  while (readNextLine(reader, line, reading.error)) {
    reading.text.append(line);
    reading.text.push_back('\n');
  }
  reading.layers = inputLayers(reader);
  return reading;
}

const std::string kNavigation =
    "     2.11           N: GPS NAV DATA                         RINEX VERSION / TYPE\n"
    "                                                            END OF HEADER\n";

TEST(InputLayers, EveryLayerAndStackReadsBackAsItsText) {
  ASSERT_FALSE(kCrinex.empty());
  ASSERT_FALSE(kPlain.empty());
  const std::string text = "uma linha\noutra linha\n";
  struct Case {
    const char* label;
    std::string bytes;
    std::string text;
    const char* layers;
  };
  const Case kCases[] = {
      {"plain", text, text, ""},
      {"gzip", gzipped(text), text, "gzip"},
      {"bzip2", filtered("bzip2", text), text, "bzip2"},
      {"compress (.Z)", filtered("compress", text), text, "compress (.Z)"},
      {"bzip2 of gzip", filtered("bzip2", gzipped(text)), text, "bzip2 > gzip"},
      {"zip, stored", zipped({{"a.txt", text}}, false), text, "zip (membro a.txt)"},
      {"zip, deflated", zipped({{"a.txt", text}}), text, "zip (membro a.txt)"},
      {"zip of a gzip member", zipped({{"a.gz", gzipped(text)}}), text, "zip (membro a.gz) > gzip"},
      {"Hatanaka", kCrinex, kPlain, "Hatanaka (CRINEX)"},
      {"Hatanaka in gzip (.crx.gz)", gzipped(kCrinex), kPlain, "gzip > Hatanaka (CRINEX)"},
      {"Hatanaka in compress (.d.Z)", filtered("compress", kCrinex), kPlain,
       "compress (.Z) > Hatanaka (CRINEX)"},
      {"Hatanaka in bzip2", filtered("bzip2", kCrinex), kPlain, "bzip2 > Hatanaka (CRINEX)"},
      {"zip of a Hatanaka file", zipped({{"exem1371.23d", kCrinex}}), kPlain,
       "zip (membro exem1371.23d) > Hatanaka (CRINEX)"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const Reading reading = readThrough(row.bytes);
    EXPECT_EQ(reading.error.message, "");
    EXPECT_TRUE(reading.text == row.text);
    EXPECT_EQ(reading.layers, row.layers);
  }
}

// A zip read by role: its observation file for OBS, its GPS (or mixed) navigation file for
// NAV, the one named when a name is given; none or two of them refused naming the members.
TEST(InputLayers, ZipMemberIsChosenByItsHeader) {
  const std::string mixedNavigation =
      "     3.04           N: GNSS NAV DATA    M: MIXED            RINEX VERSION / TYPE\n";
  const std::string glonass =
      "     2.11           G: GLONASS NAV DATA                     RINEX VERSION / TYPE\n";
  const std::string observation =
      "     2.11           OBSERVATION DATA    G (GPS)             RINEX VERSION / TYPE\n";
  const std::string station = zipped({{"leia.txt", "notas\n"},
                                      {"exem1371.23d", kCrinex},
                                      {"exem1371.23g", glonass},
                                      {"exem1371.23n", kNavigation}});
  // Built by a function: GCC 12 takes the brace-initialised member for uninitialised here.
  const auto choose = [](InputRole role, const char* member) {
    InputChoice choice;
    choice.role = role;
    choice.member = member;
    return choice;
  };
  struct Case {
    const char* label;
    std::string bytes;
    InputChoice choice;
    std::string text;     // when read
    const char* refusal;  // when refused
  };
  const Case kCases[] = {
      {"observation of a station day", station, choose(InputRole::observation, ""), kPlain, ""},
      {"navigation of a station day", station, choose(InputRole::navigation, ""), kNavigation, ""},
      {"mixed navigation", zipped({{"m.rnx", mixedNavigation}}), choose(InputRole::navigation, ""),
       mixedNavigation, ""},
      {"named member", station, choose(InputRole::navigation, "leia.txt"), "notas\n", ""},
      {"named by its last part", zipped({{"dia/a.o", observation}}), choose(InputRole::any, "a.o"),
       observation, ""},
      {"the only member", zipped({{"a.o", observation}}), choose(InputRole::any, ""), observation,
       ""},
      {"no navigation member", zipped({{"a.o", observation}, {"b.g", glonass}}),
       choose(InputRole::navigation, ""), "",
       "o zip nao tem arquivo de navegacao GPS (ou mista) (membros: a.o, b.g)"},
      {"two observation members", zipped({{"a.o", observation}, {"b.d", kCrinex}}),
       choose(InputRole::observation, ""), "",
       "o zip tem mais de um arquivo de observacao (a.o, b.d): escolha um com --membro NOME"},
      {"several members, none asked", station, choose(InputRole::any, ""), "",
       "o zip tem varios arquivos (leia.txt, exem1371.23d, exem1371.23g, exem1371.23n)"},
      {"named member absent", station, choose(InputRole::any, "x.o"), "",
       "o zip nao tem arquivo de nome x.o"},
      {"empty zip", zipped({}), choose(InputRole::observation, ""), "",
       "o zip nao tem arquivo de observacao (membros: nenhum)"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const Reading reading = readThrough(row.bytes, row.choice);
    if (*row.refusal == '\0') {
      EXPECT_EQ(reading.error.message, "");
      EXPECT_TRUE(reading.text == row.text) << reading.text.substr(0, 200);
    } else {
      EXPECT_NE(reading.error.message.find(row.refusal), std::string::npos)
          << reading.error.message;
      EXPECT_EQ(reading.error.line, 0);
      EXPECT_EQ(reading.text, "");
    }
  }
}

// Lines of 4000 characters, many times over: compresses a thousand to one.
std::string repeatedText(std::size_t bytes) {
  const std::string line = std::string(3999, 'x') + "\n";
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

// Every layer broken as real inputs break: cut, damaged, a bomb, what a zip must not hold,
// a Hatanaka chain that does not hold together. Codec faults name the text line they stop
// at; faults of the whole input (the zip's members, a bomb) and Hatanaka's (which name the
// compressed line in the message) no text line.
TEST(InputLayers, BrokenLayersAreRefusedWithTheirMessage) {
  const std::string text = repeatedText(1 << 20).substr(0, 600000);
  const std::string gzip = gzipped(text);
  std::string bzip2 = filtered("bzip2", text);
  std::string damagedBzip2 = bzip2;
  damagedBzip2[bzip2.size() / 2] = static_cast<char>(damagedBzip2[bzip2.size() / 2] ^ 0x55);
  std::string compress = filtered("compress", text);
  compress[compress.size() / 2] = '\xff';
  compress[compress.size() / 2 + 1] = '\xff';
  const std::string zip = zipped({{"a.o", text}});
  // A stored member with one letter changed: only its CRC-32 tells.
  std::string records;
  for (int k = 0; k < 20000; ++k) records += "registro " + std::to_string(k) + "\n";
  std::string damagedZip = zipped({{"a.o", records}}, false);
  const std::size_t letter = damagedZip.find("registro 12345");
  ASSERT_NE(letter, std::string::npos);
  damagedZip[letter] = 'R';
  // An initialisation ("3&") replaced by a difference, in the second satellite line of the
  // first epoch (G10): line 21 of the compressed text, after the clock's line 19.
  std::string broken = kCrinex;
  const std::size_t first = broken.find("\n3&", broken.find("END OF HEADER"));
  ASSERT_NE(first, std::string::npos);
  const std::size_t line21 = broken.find('\n', broken.find('\n', first + 1) + 1) + 1;
  ASSERT_EQ(broken.compare(line21, 2, "3&"), 0);
  broken.erase(line21, 2);
  const std::string bomb = repeatedText(std::size_t{80} << 20);
  struct Case {
    const char* label;
    std::string bytes;
    const char* message;
    bool textLine;
  };
  const Case kCases[] = {
      {"gzip cut", gzip.substr(0, gzip.size() / 2), "arquivo gzip truncado", true},
      {"bzip2 cut", bzip2.substr(0, bzip2.size() / 2), "arquivo bzip2 truncado", true},
      {"bzip2 damaged", damagedBzip2, "arquivo bzip2 corrompido", true},
      {"compress damaged", compress, "arquivo compress (.Z) corrompido", true},
      {"zip damaged", damagedZip, "membro a.o do zip: corrompido", true},
      {"zip cut", zip.substr(0, zip.size() / 2), "zip", false},
      {"zip encrypted", zipped({{"a.o", text}}, true, true),
       "o membro a.o do zip e cifrado (tem senha)", false},
      {"zip with a folder", zipped({{"dia/", "", AE_IFDIR}, {"dia/a.o", text}}),
       "o zip tem uma pasta (dia/)", false},
      {"zip with a link", zipped({{"a.o", "/etc/passwd", AE_IFLNK}}), "o zip tem um link (a.o)",
       false},
      {"zip inside gzip", gzipped(zip), "arquivo zip dentro de um arquivo comprimido", false},
      {"gzip bomb", gzipped(bomb), "arquivo gzip: cada byte comprimido da mais de 200 bytes",
       false},
      {"zip bomb", zipped({{"a.o", bomb}}), "membro a.o do zip: cada byte comprimido", false},
      {"Hatanaka difference without initialisation", broken,
       "Hatanaka (CRINEX), linha 21 do texto compactado: observacao 1 do satelite G10", false},
      {"Hatanaka cut inside an epoch", kCrinex.substr(0, line21 + 10),
       "Hatanaka (CRINEX), linha 22 do texto compactado: o arquivo CRINEX termina no meio de uma "
       "epoca",
       false},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.label);
    const Reading reading = readThrough(row.bytes);
    EXPECT_NE(reading.error.message.find(row.message), std::string::npos) << reading.error.message;
    if (row.textLine) {
      EXPECT_GT(reading.error.line, 0);
    } else {
      EXPECT_EQ(reading.error.line, 0);
    }
  }
}

}  // namespace

// A compressed input decodes ahead of the caller: past the read-ahead the lines still come
// whole and in order up to a cut near the end, then its refusal; and a caller that stops
// early may close its stream before the reader goes (the stream is read only inside the
// caller's reads; the sanitizer build sees any later use).
TEST(InputLayers, DecodingAheadKeepsTheOrderAndLeavesTheStreamToItsCaller) {
  std::string text;
  for (int k = 0; k < 200000; ++k) text += "linha " + std::to_string(k) + " do texto longo\n";
  const std::string gzip = gzipped(text);
  ASSERT_GT(text.size(), std::size_t{4} << 20);
  {
    SCOPED_TRACE("cut near the end");
    FilePointer file = fileWith(gzip.substr(0, gzip.size() - 64));
    LineReader reader = makeLineReader(file.get());
    std::string_view line;
    ConversionError error;
    long count = 0;
    bool ordered = true;
    while (readNextLine(reader, line, error)) {
      ordered = ordered && line.substr(0, line.find(" do")) == "linha " + std::to_string(count);
      ++count;
    }
    EXPECT_TRUE(ordered);
    EXPECT_GT(count, 199000);
    EXPECT_LT(count, 200000);
    EXPECT_NE(error.message.find("arquivo gzip truncado"), std::string::npos) << error.message;
  }
  {
    SCOPED_TRACE("stopped early, stream closed first");
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    std::fwrite(gzip.data(), 1, gzip.size(), file);
    std::rewind(file);
    auto reader = std::make_unique<LineReader>(makeLineReader(file));
    std::string_view line;
    ConversionError error;
    for (int k = 0; k < 10; ++k) ASSERT_TRUE(readNextLine(*reader, line, error)) << error.message;
    EXPECT_EQ(line, "linha 9 do texto longo");
    std::fclose(file);
    reader.reset();
  }
}
