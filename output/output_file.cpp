#include "output/output_file.h"

#include <filesystem>
#include <system_error>

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return a == b || std::filesystem::equivalent(a, b, ignored);
}

bool openOutputFile(const std::string& target, OutputFile& output) {
  std::error_code statusError;
  const auto status = std::filesystem::status(target, statusError);
  output.target = target;
  output.inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  output.written = output.inPlace ? target : target + ".parcial";
  output.file = std::fopen(output.written.c_str(), "wb");
  return output.file != nullptr;
}

bool closeOutputFile(OutputFile& output) {
  if (output.file == nullptr) return true;
  const bool written = std::ferror(output.file) == 0;
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  return written && closed;
}

bool placeOutputFile(OutputFile& output) {
  if (output.inPlace) return true;
  std::error_code renameError;
  std::filesystem::rename(output.written, output.target, renameError);
  if (!renameError) return true;
  std::remove(output.written.c_str());
  return false;
}

void discardOutputFile(OutputFile& output) {
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (!output.inPlace && !output.written.empty()) std::remove(output.written.c_str());
}
