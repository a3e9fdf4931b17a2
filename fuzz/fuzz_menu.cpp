// The whole program behind the keyboard: a fuzzed script typed at the menu and its prompts,
// plus up to three fuzzed files it can name. Input layout: the script, then each file's
// bytes, the parts separated by kSeparator. The files are written as "o", "n" and "x" in a
// private folder, and every '/' of the script becomes '_', so no other file is ever named.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/menu.h"
#include "console/console.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr char kSeparator[] = "\n~~~\n";
constexpr const char* kFileNames[] = {"o", "n", "x"};

// Thrown by the end handler: the end of input or option 0 ends one run, not the process.
struct RunEnded {};

[[noreturn]] void endRun() { throw RunEnded{}; }

std::string workFolder;
int startFolder = -1;  // the fuzzer's own working folder: corpora and artifacts live there

void removeFolderEntries() {
  DIR* folder = opendir(".");
  if (folder == nullptr) return;
  while (dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      unlink(entry->d_name);
    }
  }
  closedir(folder);
}

void removeWorkFolder() {
  if (chdir(workFolder.c_str()) == 0) removeFolderEntries();
  if (fchdir(startFolder) == 0) rmdir(workFolder.c_str());
}

// Crash inputs are written where the fuzzer was started, not in the work folder, which
// the run is inside of when it fails.
void addArtifactPrefix(int* argc, char*** argv) {
  static std::vector<std::string> text;
  static std::vector<char*> arguments;
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0) return;
  }
  std::vector<char> here(4096);
  if (getcwd(here.data(), here.size()) == nullptr) return;
  text.assign(*argv, *argv + *argc);
  text.push_back(std::string("-artifact_prefix=") + here.data() + "/");
  for (std::string& argument : text) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  *argc = static_cast<int>(text.size());
  *argv = arguments.data();
}

void writeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(name, "wb");
  fuzzing::require(file != nullptr, "cannot create a fuzzed file");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

struct Part {
  const std::uint8_t* data;
  std::size_t size;
};

// The script and at most one part per file name; the last file takes everything after
// its separator.
std::vector<Part> splitParts(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kSeparatorLength = sizeof kSeparator - 1;
  constexpr std::size_t kMaxParts = 1 + sizeof kFileNames / sizeof kFileNames[0];
  std::vector<Part> parts;
  for (;;) {
    const void* found =
        parts.size() + 1 < kMaxParts ? memmem(data, size, kSeparator, kSeparatorLength) : nullptr;
    if (found == nullptr) {
      parts.push_back({data, size});
      return parts;
    }
    const auto length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - data);
    parts.push_back({data, length});
    data += length + kSeparatorLength;
    size -= length + kSeparatorLength;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  addArtifactPrefix(argc, argv);
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tavorin-fuzz-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  fuzzing::require(mkdtemp(name.data()) != nullptr, "cannot create the work folder");
  workFolder = name.data();
  startFolder = open(".", O_RDONLY | O_DIRECTORY);
  fuzzing::require(startFolder >= 0, "cannot hold the start folder");
  std::atexit(removeWorkFolder);
  // The dialogue is not looked at, and a terminal on standard input would make the key
  // waits block.
  fuzzing::require(std::freopen("/dev/null", "w", stdout) != nullptr, "cannot silence stdout");
  const int null = open("/dev/null", O_RDONLY);
  fuzzing::require(null >= 0 && dup2(null, STDIN_FILENO) == STDIN_FILENO, "cannot detach stdin");
  close(null);
  console::setEndHandler(endRun);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DataStore store;
  fuzzing::resetStore(store);

  fuzzing::require(chdir(workFolder.c_str()) == 0, "cannot enter the work folder");
  const std::vector<Part> parts = splitParts(data, size);
  std::vector<std::uint8_t> script(parts[0].data, parts[0].data + parts[0].size);
  for (std::uint8_t& c : script) {
    if (c == '/') c = '_';
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    writeFile(kFileNames[i - 1], parts[i].data, parts[i].size);
  }

  {
    fuzzing::MemoryFile keyboard(script.data(), script.size());
    console::bindInput(keyboard.get());
    try {
      runMainMenu(store);
    } catch (const RunEnded&) {
    }
    console::bindInput(nullptr);
  }
  std::fflush(stdout);
  removeFolderEntries();
  fuzzing::require(fchdir(startFolder) == 0, "cannot return to the start folder");

  fuzzing::checkEpochs(store);
  fuzzing::require(store.ephemerisCount >= 0 && store.ephemerisCount <= kMaxEphemerides,
                   "ephemerisCount out of range");
  return 0;
}
