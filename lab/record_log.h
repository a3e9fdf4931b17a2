#pragma once

#include <cstddef>
#include <cstdio>

// Records kept in a temporary file, read back in order; a day at 1 s stays out of memory.
template <typename Record>
class RecordLog {
 public:
  RecordLog() : file_(std::tmpfile()) {}
  ~RecordLog() {
    if (file_ != nullptr) std::fclose(file_);
  }
  RecordLog(const RecordLog&) = delete;
  RecordLog& operator=(const RecordLog&) = delete;
  bool good() const { return file_ != nullptr && !failed_; }
  long size() const { return count_; }
  // False, and the log no longer good, when the record could not be written.
  bool append(const Record& record) {
    if (file_ == nullptr || std::fwrite(&record, sizeof record, 1, file_) != 1) {
      failed_ = true;
      return false;
    }
    ++count_;
    return true;
  }
  // Calls visit(record) for every record in order.
  template <typename Visit>
  void forEach(Visit visit) const {
    if (file_ == nullptr) return;
    std::fflush(file_);
    std::rewind(file_);
    Record block[512];
    std::size_t read = 0;
    while ((read = std::fread(block, sizeof block[0], 512, file_)) > 0) {
      for (std::size_t k = 0; k < read; ++k) visit(block[k]);
    }
    std::fseek(file_, 0, SEEK_END);
  }

 private:
  std::FILE* file_;
  bool failed_ = false;
  long count_ = 0;
};
