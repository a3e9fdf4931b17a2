// Runs a fuzz target's entry point once on each file named (or each file of each folder
// named), without libFuzzer: the regression inputs replay in every build, sanitizers or not.
#include <dirent.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// The weak declaration lets a target without this function link; its address is then null, which
// main tests before calling.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

bool readWhole(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  bytes.clear();
  std::uint8_t block[65536];
  std::size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes.insert(bytes.end(), block, block + got);
  }
  // fread returns 0 at the end of the file and on an error alike. ferror tells them apart and must
  // be asked before the stream is closed.
  const bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

void addInputs(const std::string& path, std::vector<std::string>& inputs) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    if (DIR* folder = opendir(path.c_str())) {
      while (dirent* entry = readdir(folder)) {
        // Skipping names with a leading dot leaves out hidden files and also "." and "..", which
        // would make the recursion endless.
        if (entry->d_name[0] != '.') addInputs(path + "/" + entry->d_name, inputs);
      }
      closedir(folder);
    }
    return;
  }
  // A path that stat cannot find is kept as well, so main reports it as unreadable and returns 1.
  inputs.push_back(path);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) addInputs(argv[i], inputs);
  // The inputs are collected first because the initializer may replace argc and argv with its own.
  if (LLVMFuzzerInitialize != nullptr) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<std::uint8_t> bytes;
  for (const std::string& input : inputs) {
    if (!readWhole(input, bytes)) {
      std::fprintf(stderr, "cannot read %s\n", input.c_str());
      return 1;
    }
    // Printed before the run, so that when a check aborts the process the last line names the
    // input at fault.
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::fprintf(stderr, "%zu inputs replayed\n", inputs.size());
  return 0;
}
