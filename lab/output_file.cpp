/*
 * Manages the FILE the caller writes to between openOutputFile and one of two endings,
 * commitOutputFile or discardOutputFile. Both endings set file to null and do nothing when it is
 * null already, so a discard that follows a commit has no effect.
 */
#include "lab/output_file.h"

#include <filesystem>
#include <system_error>

bool openOutputFile(const std::string& target, OutputFile& output, std::string& message) {
  std::error_code statusError;
  const auto status = std::filesystem::status(target, statusError);
  output.target = target;
  output.inPlace = std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  output.written = output.inPlace ? target : target + ".parcial";
  output.file = std::fopen(output.written.c_str(), "wb");
  if (output.file == nullptr) {
    message = "nao foi possivel criar " + output.written;
    return false;
  }
  return true;
}

bool commitOutputFile(OutputFile& output, std::string& message) {
  if (output.file == nullptr) return true;
  const bool written = std::ferror(output.file) == 0;
  // Closing flushes the last buffered bytes, so a full disk may show only here. The error flag has
  // to be read first, since the stream is gone afterwards.
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  if (!written || !closed) {
    if (!output.inPlace) std::remove(output.written.c_str());
    message = "erro ao gravar " + output.target;
    return false;
  }
  if (output.inPlace) return true;
  std::error_code renameError;
  std::filesystem::rename(output.written, output.target, renameError);
  if (renameError) {
    std::remove(output.written.c_str());
    message = "nao foi possivel gravar " + output.target;
    return false;
  }
  return true;
}

void discardOutputFile(OutputFile& output) {
  if (output.file == nullptr) return;
  std::fclose(output.file);
  output.file = nullptr;
  if (!output.inPlace) std::remove(output.written.c_str());
}
