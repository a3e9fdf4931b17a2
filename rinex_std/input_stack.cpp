#include "rinex_std/input_stack.h"

#include <archive.h>
#include <archive_entry.h>
#include <sys/types.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "rinex_std/hatanaka.h"
#include "rinex_std/rinex_fields.h"

bool ByteSource::read(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) {
  if (pendingBegin_ < pending_.size()) {
    got = std::min(capacity, pending_.size() - pendingBegin_);
    std::memcpy(data, pending_.data() + pendingBegin_, got);
    pendingBegin_ += got;
    if (pendingBegin_ == pending_.size()) {
      pending_.clear();
      pendingBegin_ = 0;
    }
    return true;
  }
  return fill(data, capacity, got, error);
}

bool ByteSource::peek(std::size_t size, std::string_view& held, ConversionError& error) {
  if (pendingBegin_ > 0) {
    pending_.erase(0, pendingBegin_);
    pendingBegin_ = 0;
  }
  while (pending_.size() < size) {
    const std::size_t before = pending_.size();
    pending_.resize(size);
    std::size_t got = 0;
    const bool ok = fill(&pending_[before], size - before, got, error);
    pending_.resize(before + (ok ? got : 0));
    if (!ok) return false;
    if (got == 0) break;
  }
  held = std::string_view(pending_).substr(0, std::min(size, pending_.size()));
  return true;
}

void ByteSource::pushBack(std::string_view bytes) {
  pending_.insert(pendingBegin_, bytes.data(), bytes.size());
}

namespace {

constexpr std::size_t kCompressedBlock = std::size_t{1} << 18;
// Compressed Hatanaka lines carry differences, flags and padding: longer than a RINEX line
// can be, though not much.
constexpr std::size_t kMaxCompressedLine = 4 * kMaxLineLength;
// Layers of compression one inside another, at most (gzip inside a zip, say).
constexpr int kMaxCodecLayers = 3;

ConversionError fault(std::string message) { return ConversionError{0, std::move(message)}; }

ConversionError readFault() { return fault("erro de leitura do arquivo de entrada"); }

// Text from the input (a zip member's name, a field the decoder quotes) as a message may
// hold it: printable ASCII, other bytes as '?', and no longer than a line.
std::string printable(std::string_view text, std::size_t longest = 120) {
  std::string out;
  for (const char c : text.substr(0, longest)) {
    out.push_back(c >= ' ' && c <= '~' ? c : '?');
  }
  if (text.size() > longest) out += "...";
  return out;
}

// A fault of the input as a whole (its zip's members, a bomb), at no line of the text.
ConversionError wholeFault(std::string message) {
  return ConversionError{kNoTextLine, std::move(message)};
}

// What the first bytes say the stream is compressed with; null for none.
const char* codecOf(std::string_view head) {
  if (head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x8b') return "gzip";
  if (head.size() >= 2 && head[0] == '\x1f' && head[1] == '\x9d') return "compress (.Z)";
  if (head.size() >= 4 && head.substr(0, 3) == "BZh" && head[3] >= '1' && head[3] <= '9') {
    return "bzip2";
  }
  return nullptr;
}

bool isZip(std::string_view head) {
  return head.size() >= 4 && (head.substr(0, 4) == std::string_view("PK\x03\x04", 4) ||
                              head.substr(0, 4) == std::string_view("PK\x05\x06", 4));
}

std::string_view firstLine(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// Counts a layer's bytes in and out and refuses a bomb.
struct DecodeLimit {
  unsigned long long in = 0;
  unsigned long long out = 0;
  bool check(const char* layer, ConversionError& error) const {
    if (out > kMaxDecodedBytes) {
      error = wholeFault(std::string(layer) + ": o texto descomprimido passa de " +
                         std::to_string(kMaxDecodedBytes >> 30) +
                         " GiB, muito alem de um dia RINEX: recusado");
      return false;
    }
    if (out > kBombCheckFrom && out > kMaxRatio * in) {
      error = wholeFault(std::string(layer) + ": cada byte comprimido da mais de " +
                         std::to_string(kMaxRatio) +
                         " bytes de texto, o que nenhum RINEX faz: parece uma bomba de "
                         "descompressao, recusado");
      return false;
    }
    return true;
  }
};

// What the caller's thread and the thread that decodes share: the file's bytes read by the
// caller (the stream is only ever touched inside the caller's own reads, so it may close
// it whenever it is not reading) and the text blocks decoded, both bounded.
struct DecodeChannel {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> raw;  // the file's blocks, in order
  std::size_t rawTaken = 0;     // of raw.front()
  std::size_t rawBytes = 0;     // held in raw
  bool rawEnd = false;          // the file ended (rawFault: with a read error)
  bool rawFault = false;
  bool stop = false;  // the input is being closed
  struct Block {
    std::string text;
    bool ok = true;
    ConversionError error;
  };
  std::deque<Block> decoded;
  bool decoderDone = false;
};

class FileSource : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}

  // From here on fill takes the blocks the caller's thread reads into channel.
  void feedFrom(DecodeChannel* channel) { channel_ = channel; }
  // The caller's side: one block of the file into the channel (with the lock not held).
  void readBlock(DecodeChannel& channel) {
    std::string block(kFileBlock, '\0');
    const std::size_t got = std::fread(&block[0], 1, block.size(), file_);
    block.resize(got);
    const bool fault = got == 0 && std::ferror(file_);
    std::lock_guard<std::mutex> lock(channel.mutex);
    if (got > 0) {
      channel.rawBytes += got;
      channel.raw.push_back(std::move(block));
    } else {
      channel.rawEnd = true;
      channel.rawFault = fault;
    }
    channel.changed.notify_all();
  }
  static constexpr std::size_t kFileBlock = 64 * 1024;

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    if (channel_ != nullptr) return fillFromChannel(data, capacity, got, error);
    got = std::fread(data, 1, capacity, file_);
    if (got == 0 && std::ferror(file_)) {
      error = readFault();
      return false;
    }
    return true;
  }

 private:
  bool fillFromChannel(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) {
    DecodeChannel& c = *channel_;
    std::unique_lock<std::mutex> lock(c.mutex);
    c.changed.wait(lock, [&c] { return c.stop || !c.raw.empty() || c.rawEnd; });
    got = 0;
    if (c.stop) {
      error = wholeFault("leitura interrompida");
      return false;
    }
    if (c.raw.empty()) {
      if (!c.rawFault) return true;
      error = readFault();
      return false;
    }
    const std::string& front = c.raw.front();
    got = std::min(capacity, front.size() - c.rawTaken);
    std::memcpy(data, front.data() + c.rawTaken, got);
    c.rawTaken += got;
    c.rawBytes -= got;
    if (c.rawTaken == front.size()) {
      c.raw.pop_front();
      c.rawTaken = 0;
    }
    c.changed.notify_all();
    return true;
  }

  std::FILE* file_;
  DecodeChannel* channel_ = nullptr;
};

// The layers above a file decoded in a thread of their own while the caller works on the
// text before: the caller reads the file's blocks when the decoder runs short of them and
// takes the decoded blocks in order, so the text, and any refusal at the place it comes,
// are what the layers give read in one thread.
class ThreadedSource : public ByteSource {
 public:
  ThreadedSource(std::unique_ptr<ByteSource> layers, FileSource* file)
      : layers_(std::move(layers)), file_(file) {}
  ~ThreadedSource() override {
    if (!worker_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(channel_.mutex);
      channel_.stop = true;
      channel_.changed.notify_all();
    }
    worker_.join();
  }

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    got = 0;
    if (!started_) {
      started_ = true;
      file_->feedFrom(&channel_);
      try {
        worker_ = std::thread([this] { decode(); });
      } catch (const std::system_error&) {
        // No thread to be had: the layers run here, the file read as they ask.
        file_->feedFrom(nullptr);
        synchronous_ = true;
      }
    }
    if (synchronous_) return layers_->read(data, capacity, got, error);
    if (held_.text.size() == heldTaken_) {
      if (finished_) return ending(error);
      std::unique_lock<std::mutex> lock(channel_.mutex);
      while (channel_.decoded.empty()) {
        if (!channel_.rawEnd && channel_.rawBytes < kRawAhead) {
          lock.unlock();
          file_->readBlock(channel_);
          lock.lock();
          continue;
        }
        channel_.changed.wait(lock, [this] {
          return !channel_.decoded.empty() || (!channel_.rawEnd && channel_.rawBytes < kRawAhead);
        });
      }
      held_ = std::move(channel_.decoded.front());
      channel_.decoded.pop_front();
      heldTaken_ = 0;
      channel_.changed.notify_all();
      lock.unlock();
      // Keeps the decoder fed while the caller works on this block.
      while (topUp()) {
      }
      if (held_.text.empty()) {
        finished_ = true;
        return ending(error);
      }
    }
    got = std::min(capacity, held_.text.size() - heldTaken_);
    std::memcpy(data, held_.text.data() + heldTaken_, got);
    heldTaken_ += got;
    return true;
  }

 private:
  static constexpr std::size_t kRawAhead = 512 * 1024;  // file bytes read ahead, at most
  static constexpr std::size_t kDecodedAhead = 4;       // blocks of text decoded ahead
  static constexpr std::size_t kTextBlock = 128 * 1024;

  // One more block of the file for the decoder while it holds less than kRawAhead.
  bool topUp() {
    {
      std::lock_guard<std::mutex> lock(channel_.mutex);
      if (channel_.rawEnd || channel_.rawBytes >= kRawAhead) return false;
    }
    file_->readBlock(channel_);
    return true;
  }
  // The layers' end (true, nothing more) or their fault.
  bool ending(ConversionError& error) const {
    if (held_.ok) return true;
    error = held_.error;
    return false;
  }

  // The decoder's thread: blocks of text, then one empty block with the end or the fault.
  void decode() {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(channel_.mutex);
        channel_.changed.wait(
            lock, [this] { return channel_.stop || channel_.decoded.size() < kDecodedAhead; });
        if (channel_.stop) return;
      }
      DecodeChannel::Block block;
      block.text.resize(kTextBlock);
      DecodeChannel::Block end;
      std::size_t filled = 0;
      bool last = false;
      while (filled < kTextBlock) {
        std::size_t got = 0;
        if (!layers_->read(&block.text[filled], kTextBlock - filled, got, end.error)) {
          end.ok = false;
          last = true;
          break;
        }
        if (got == 0) {
          last = true;
          break;
        }
        filled += got;
      }
      block.text.resize(filled);
      std::lock_guard<std::mutex> lock(channel_.mutex);
      if (channel_.stop) return;
      if (filled > 0) channel_.decoded.push_back(std::move(block));
      if (last) channel_.decoded.push_back(std::move(end));
      channel_.changed.notify_all();
      if (last) return;
    }
  }

  std::unique_ptr<ByteSource> layers_;
  FileSource* file_;  // the lowest layer, owned through layers_
  DecodeChannel channel_;
  std::thread worker_;
  bool started_ = false;
  bool synchronous_ = false;
  bool finished_ = false;
  DecodeChannel::Block held_;
  std::size_t heldTaken_ = 0;
};

// gzip through zlib, member after member: zlib checks each member's CRC-32 and length, so a
// cut or damaged member is refused rather than read as its start.
class GzipSource : public ByteSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> lower) : lower_(std::move(lower)) {
    compressed_.resize(kCompressedBlock);
  }
  ~GzipSource() override {
    if (ready_) inflateEnd(&z_);
  }
  bool open(ConversionError& error) {
    // 16 + 15: a gzip wrapper around a window of up to 32 KiB.
    if (inflateInit2(&z_, 16 + MAX_WBITS) != Z_OK) {
      error = fault("arquivo gzip que o zlib nao consegue abrir");
      return false;
    }
    ready_ = true;
    return true;
  }

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    got = 0;
    if (done_) return true;
    z_.next_out = reinterpret_cast<unsigned char*>(data);
    z_.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, 1u << 30));
    const uInt wanted = z_.avail_out;
    while (z_.avail_out == wanted) {
      if (z_.avail_in == 0) {
        std::size_t read = 0;
        if (!lower_->read(reinterpret_cast<char*>(compressed_.data()), compressed_.size(), read,
                          error)) {
          return false;
        }
        if (read == 0) {
          if (!memberDone_) return refuse(error, "truncado (termina no meio dos dados)");
          done_ = true;
          return true;
        }
        limit_.in += read;
        z_.next_in = compressed_.data();
        z_.avail_in = static_cast<uInt>(read);
      }
      if (memberDone_) {
        // Another member follows (gzip files may be concatenated).
        if (inflateReset(&z_) != Z_OK) return refuse(error, "corrompido");
        memberDone_ = false;
      }
      const int status = inflate(&z_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        memberDone_ = true;
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        return refuse(error, "corrompido");
      }
    }
    got = wanted - z_.avail_out;
    limit_.out += got;
    return limit_.check("arquivo gzip", error);
  }

 private:
  bool refuse(ConversionError& error, const char* what) {
    error = fault(std::string("arquivo gzip ") + what);
    return false;
  }
  std::unique_ptr<ByteSource> lower_;
  std::vector<unsigned char> compressed_;
  z_stream z_{};
  bool ready_ = false;
  bool memberDone_ = false;
  bool done_ = false;
  DecodeLimit limit_;
};

// Words for libarchive's complaint about a stream (its own are English).
std::string brokenStream(const char* layer, archive* a) {
  const char* said = archive_error_string(a);
  const bool cut = said != nullptr && (std::strstr(said, "runcated") != nullptr ||
                                       std::strstr(said, "remature") != nullptr);
  return std::string(layer) + (cut ? " truncado (termina no meio dos dados)" : " corrompido");
}

// libarchive's data blocks of one stream or member, handed out in pieces of any size.
struct ArchiveData {
  const char* block = nullptr;
  std::size_t left = 0;
  bool done = false;
};

// Copies the next piece of the data into data: got 0 at its end. False when libarchive
// reports anything but data (a warning there is a CRC-32 or length mismatch: refused too).
bool takeArchiveData(archive* a, ArchiveData& d, char* data, std::size_t capacity,
                     std::size_t& got) {
  got = 0;
  while (d.left == 0) {
    if (d.done) return true;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(a, &block, &size, &offset);
    if (status == ARCHIVE_EOF) {
      d.done = true;
      return true;
    }
    if (status != ARCHIVE_OK) return false;
    d.block = static_cast<const char*>(block);
    d.left = size;
  }
  got = std::min(capacity, d.left);
  std::memcpy(data, d.block, got);
  d.block += got;
  d.left -= got;
  return true;
}

// bzip2 and compress's LZW through libarchive's filters, over any lower layer.
class FilterSource : public ByteSource {
 public:
  FilterSource(std::unique_ptr<ByteSource> lower, const char* name)
      : lower_(std::move(lower)), name_(std::string("arquivo ") + name) {
    compressed_.resize(kCompressedBlock);
  }
  ~FilterSource() override {
    if (archive_ != nullptr) archive_read_free(archive_);
  }
  bool open(ConversionError& error) {
    archive_ = archive_read_new();
    if (archive_ == nullptr) {
      error = fault("sem memoria para abrir " + name_);
      return false;
    }
    archive_read_support_filter_bzip2(archive_);
    archive_read_support_filter_compress(archive_);
    archive_read_support_format_raw(archive_);
    archive_read_set_read_callback(archive_, &FilterSource::pull);
    archive_read_set_callback_data(archive_, this);
    archive_entry* entry = nullptr;
    if (archive_read_open1(archive_) != ARCHIVE_OK ||
        archive_read_next_header(archive_, &entry) != ARCHIVE_OK) {
      return refuse(error);
    }
    return true;
  }

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    if (!takeArchiveData(archive_, data_, data, capacity, got)) return refuse(error);
    if (got == 0) return true;
    limit_.out += got;
    return limit_.check(name_.c_str(), error);
  }

 private:
  static la_ssize_t pull(archive*, void* self, const void** buffer) {
    auto* source = static_cast<FilterSource*>(self);
    std::size_t got = 0;
    if (!source->lower_->read(source->compressed_.data(), source->compressed_.size(), got,
                              source->lowerError_)) {
      source->lowerFailed_ = true;
      return -1;
    }
    source->limit_.in += got;
    *buffer = source->compressed_.data();
    return static_cast<la_ssize_t>(got);
  }
  bool refuse(ConversionError& error) {
    error = lowerFailed_ ? lowerError_ : fault(brokenStream(name_.c_str(), archive_));
    return false;
  }
  std::unique_ptr<ByteSource> lower_;
  std::string name_;
  std::vector<char> compressed_;
  archive* archive_ = nullptr;
  ArchiveData data_;
  bool lowerFailed_ = false;
  ConversionError lowerError_;
  DecodeLimit limit_;
};

// Wraps top in the codecs its first bytes name, one inside another.
bool wrapCodecs(std::unique_ptr<ByteSource>& top, std::string& description,
                ConversionError& error) {
  for (int depth = 0;; ++depth) {
    std::string_view head;
    if (!top->peek(4, head, error)) return false;
    const char* codec = codecOf(head);
    if (codec == nullptr) {
      if (isZip(head)) {
        error =
            wholeFault("arquivo zip dentro de um arquivo comprimido: descomprima o de fora antes");
        return false;
      }
      return true;
    }
    if (depth == kMaxCodecLayers) {
      error = wholeFault("mais de " + std::to_string(kMaxCodecLayers) +
                         " camadas de compressao uma dentro da outra: recusado");
      return false;
    }
    if (!description.empty()) description += " > ";
    description += codec;
    if (std::strcmp(codec, "gzip") == 0) {
      auto gzip = std::make_unique<GzipSource>(std::move(top));
      if (!gzip->open(error)) return false;
      top = std::move(gzip);
    } else {
      auto filter = std::make_unique<FilterSource>(std::move(top), codec);
      if (!filter->open(error)) return false;
      top = std::move(filter);
    }
  }
}

// Hatanaka's CRINEX decoded line by line; the readers see the RINEX text it encodes.
class HatanakaSource : public ByteSource {
 public:
  explicit HatanakaSource(std::unique_ptr<ByteSource> lower)
      : lower_(std::move(lower)), decoder_(makeHatanakaDecoder()) {
    input_.resize(kCompressedBlock + kMaxCompressedLine + 2);
  }

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    got = 0;
    while (outBegin_ == out_.size()) {
      if (finished_) return true;
      out_.clear();
      outBegin_ = 0;
      while (out_.size() < kCompressedBlock) {
        std::string_view line;
        bool more = false;
        if (!nextLine(line, more, error)) return false;
        if (!more) {
          finished_ = true;
          std::string message;
          if (!finishHatanaka(decoder_, message)) return refuse(error, lineNumber_ + 1, message);
          break;
        }
        ++lineNumber_;
        std::string message;
        if (!decodeHatanakaLine(decoder_, line, out_, message)) {
          return refuse(error, lineNumber_, message);
        }
      }
      decoded_ += out_.size();
      if (decoded_ > kMaxDecodedBytes) {
        error = wholeFault("Hatanaka (CRINEX): o texto decodificado passa de " +
                           std::to_string(kMaxDecodedBytes >> 30) +
                           " GiB, muito alem de um dia RINEX: recusado");
        return false;
      }
    }
    got = std::min(capacity, out_.size() - outBegin_);
    std::memcpy(data, out_.data() + outBegin_, got);
    outBegin_ += got;
    return true;
  }

 private:
  static bool refuse(ConversionError& error, long line, const std::string& message) {
    error = ConversionError{kNoTextLine, "Hatanaka (CRINEX), linha " + std::to_string(line) +
                                             " do texto compactado: " + printable(message, 400)};
    return false;
  }
  // The next compressed line without its line end; more is false at the end.
  bool nextLine(std::string_view& line, bool& more, ConversionError& error) {
    for (;;) {
      const char* start = input_.data() + begin_;
      const std::size_t pending = end_ - begin_;
      const void* newline = std::memchr(start, '\n', pending);
      std::size_t length = pending;
      if (newline != nullptr) {
        length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
      } else if (!lowerDone_ && pending <= kMaxCompressedLine + 1) {
        if (!refill(error)) return false;
        continue;
      }
      if (newline == nullptr && pending == 0) {
        more = false;
        return true;
      }
      line = std::string_view(start, length);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (line.size() > kMaxCompressedLine) {
        error = ConversionError{
            kNoTextLine, "Hatanaka (CRINEX), linha " + std::to_string(lineNumber_ + 1) +
                             " do texto compactado: mais de " + std::to_string(kMaxCompressedLine) +
                             " caracteres"};
        return false;
      }
      begin_ += newline != nullptr ? length + 1 : length;
      more = true;
      return true;
    }
  }
  bool refill(ConversionError& error) {
    const std::size_t kept = end_ - begin_;
    if (begin_ > 0 && kept > 0) std::memmove(input_.data(), input_.data() + begin_, kept);
    begin_ = 0;
    end_ = kept;
    std::size_t got = 0;
    if (!lower_->read(input_.data() + end_, input_.size() - end_, got, error)) return false;
    if (got == 0) lowerDone_ = true;
    end_ += got;
    return true;
  }

  std::unique_ptr<ByteSource> lower_;
  HatanakaDecoder decoder_;
  std::vector<char> input_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  bool lowerDone_ = false;
  long lineNumber_ = 0;
  std::string out_;
  std::size_t outBegin_ = 0;
  bool finished_ = false;
  unsigned long long decoded_ = 0;
};

// Puts Hatanaka's decoder on top when the text's first line is CRINEX's.
bool wrapHatanaka(InputStack& stack, ConversionError& error) {
  std::string_view head;
  if (!stack.top->peek(kMaxCompressedLine + 2, head, error)) return false;
  if (!isCrinexFirstLine(firstLine(head))) return true;
  stack.top = std::make_unique<HatanakaSource>(std::move(stack.top));
  if (!stack.description.empty()) stack.description += " > ";
  stack.description += "Hatanaka (CRINEX)";
  stack.hatanaka = true;
  return true;
}

// ---- zip ----

// What a zip member's first lines say it is.
enum class MemberKind { observation, navigation, otherRinex, notRinex };

struct ZipMember {
  long index = 0;
  std::string name;   // as the zip holds it
  std::string shown;  // as messages print it
  MemberKind kind = MemberKind::notRinex;
};

MemberKind kindOfText(std::string_view head) {
  std::string_view line = firstLine(head);
  if (isCrinexFirstLine(line)) return MemberKind::observation;
  if (!hasLabel(line, "RINEX VERSION / TYPE")) return MemberKind::notRinex;
  const std::string_view type = column(line, 21, 1);
  const std::string_view system = column(line, 41, 1);
  if (type == "O") return MemberKind::observation;
  if (type == "N") {
    // RINEX 2 says GPS by the type alone; RINEX 3 and 4 name the system in column 41.
    const std::string_view version = trimBlanks(column(line, 1, 9));
    if (!version.empty() && version[0] == '2') return MemberKind::navigation;
    if (system == "G" || system == "M" || system.empty() || system == " ") {
      return MemberKind::navigation;
    }
  }
  return MemberKind::otherRinex;
}

std::string lastPart(const std::string& name) {
  const std::size_t slash = name.find_last_of('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// A zip read from the stream through libarchive, seeking in it by the central directory.
class ZipSource : public ByteSource {
 public:
  ZipSource(std::FILE* file, long long start) : file_(file), start_(start) {
    buffer_.resize(kCompressedBlock);
  }
  ~ZipSource() override {
    if (archive_ != nullptr) archive_read_free(archive_);
  }
  bool open(ConversionError& error) {
    if (fseeko(file_, static_cast<off_t>(start_), SEEK_SET) != 0) {
      error = fault("arquivo zip lido de um fluxo que nao volta ao inicio: de o arquivo");
      return false;
    }
    archive_ = archive_read_new();
    if (archive_ == nullptr) {
      error = fault("sem memoria para abrir o arquivo zip");
      return false;
    }
    archive_read_support_format_zip(archive_);
    archive_read_set_read_callback(archive_, &ZipSource::pull);
    archive_read_set_seek_callback(archive_, &ZipSource::seek);
    archive_read_set_skip_callback(archive_, &ZipSource::skip);
    archive_read_set_callback_data(archive_, this);
    if (archive_read_open1(archive_) != ARCHIVE_OK) return refuse(error, "");
    return true;
  }
  // The next member's header; false at the end (error empty) or on a fault.
  bool next(archive_entry*& entry, ConversionError& error) {
    const int status = archive_read_next_header(archive_, &entry);
    if (status == ARCHIVE_EOF) return false;
    if (status < ARCHIVE_WARN) {
      refuse(error, "");
      if (error.message.empty()) error = fault("arquivo zip corrompido");
      return false;
    }
    member_ = printable(archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry)
                                                                 : "(sem nome)");
    data_ = ArchiveData();
    limit_ = DecodeLimit();
    return true;
  }

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    if (!takeArchiveData(archive_, data_, data, capacity, got)) {
      return refuse(error, member_);
    }
    if (got == 0) return true;
    limit_.out += got;
    return limit_.check(("membro " + member_ + " do zip").c_str(), error);
  }

 private:
  static la_ssize_t pull(archive*, void* self, const void** buffer) {
    auto* zip = static_cast<ZipSource*>(self);
    const std::size_t got = std::fread(zip->buffer_.data(), 1, zip->buffer_.size(), zip->file_);
    if (got == 0 && std::ferror(zip->file_)) {
      zip->readFailed_ = true;
      return -1;
    }
    zip->limit_.in += got;
    *buffer = zip->buffer_.data();
    return static_cast<la_ssize_t>(got);
  }
  static la_int64_t seek(archive*, void* self, la_int64_t offset, int whence) {
    auto* zip = static_cast<ZipSource*>(self);
    const off_t base = whence == SEEK_SET ? static_cast<off_t>(zip->start_) : 0;
    if (fseeko(zip->file_, base + static_cast<off_t>(offset), whence) != 0) {
      return ARCHIVE_FATAL;
    }
    return static_cast<la_int64_t>(ftello(zip->file_) - zip->start_);
  }
  static la_int64_t skip(archive*, void* self, la_int64_t request) {
    auto* zip = static_cast<ZipSource*>(self);
    if (fseeko(zip->file_, static_cast<off_t>(request), SEEK_CUR) != 0) return 0;
    return request;
  }
  bool refuse(ConversionError& error, const std::string& member) {
    if (readFailed_) {
      error = readFault();
    } else if (member.empty()) {
      error = fault(brokenStream("arquivo zip", archive_));
    } else {
      error = fault(brokenStream(("membro " + member + " do zip:").c_str(), archive_));
    }
    return false;
  }

  std::FILE* file_;
  long long start_;
  std::vector<char> buffer_;
  archive* archive_ = nullptr;
  std::string member_;
  ArchiveData data_;
  bool readFailed_ = false;
  DecodeLimit limit_;
};

// Reads a zip member's first bytes through a zip already at that member, without taking the
// zip's ownership.
class BorrowedSource : public ByteSource {
 public:
  explicit BorrowedSource(ByteSource& source) : source_(source) {}

 protected:
  bool fill(char* data, std::size_t capacity, std::size_t& got, ConversionError& error) override {
    return source_.read(data, capacity, got, error);
  }

 private:
  ByteSource& source_;
};

std::string memberList(const std::vector<ZipMember>& members, MemberKind kind, bool all) {
  std::string list;
  for (const ZipMember& member : members) {
    if (!all && member.kind != kind) continue;
    if (!list.empty()) list += ", ";
    list += member.shown;
  }
  return list.empty() ? std::string("nenhum") : list;
}

// Lists the zip's members, refusing the ones no reader should open, and names the one the
// choice takes.
bool chooseMember(std::FILE* file, long long start, const InputChoice& choice, ZipMember& chosen,
                  ConversionError& error) {
  ZipSource zip(file, start);
  if (!zip.open(error)) return false;
  std::vector<ZipMember> members;
  archive_entry* entry = nullptr;
  for (long index = 0; zip.next(entry, error); ++index) {
    ZipMember member;
    member.index = index;
    const char* const path = archive_entry_pathname(entry);
    member.name = path != nullptr ? std::string(path) : std::string();
    member.shown = printable(path != nullptr ? path : "(sem nome)");
    const auto type = archive_entry_filetype(entry);
    if (type == AE_IFDIR) {
      error = wholeFault("o zip tem uma pasta (" + member.shown + "): so arquivos sao lidos dele");
      return false;
    }
    if (type == AE_IFLNK || archive_entry_hardlink(entry) != nullptr) {
      error = wholeFault("o zip tem um link (" + member.shown + "): so arquivos sao lidos dele");
      return false;
    }
    if (type != AE_IFREG && type != 0) {
      error = wholeFault("o zip tem um membro que nao e um arquivo comum (" + member.shown + ")");
      return false;
    }
    if (archive_entry_is_encrypted(entry)) {
      error = wholeFault("o membro " + member.shown +
                         " do zip e cifrado (tem senha): o tavorin nao le arquivos cifrados");
      return false;
    }
    if (archive_entry_size_is_set(entry) &&
        static_cast<unsigned long long>(archive_entry_size(entry)) > kMaxDecodedBytes) {
      error = wholeFault("o membro " + member.shown + " do zip diz ter " +
                         std::to_string(archive_entry_size(entry)) +
                         " bytes, muito alem de um dia RINEX: recusado");
      return false;
    }
    std::unique_ptr<ByteSource> top = std::make_unique<BorrowedSource>(zip);
    std::string codecs;
    std::string_view head;
    if (!wrapCodecs(top, codecs, error) || !top->peek(kMaxCompressedLine + 2, head, error)) {
      error.message = "membro " + member.shown + " do zip: " + error.message;
      return false;
    }
    member.kind = kindOfText(head);
    members.push_back(std::move(member));
  }
  if (!error.message.empty()) return false;

  std::string wanted = choice.role == InputRole::observation  ? "de observacao"
                       : choice.role == InputRole::navigation ? "de navegacao GPS (ou mista)"
                                                              : "";
  if (!choice.member.empty()) wanted = "de nome " + choice.member;
  std::vector<const ZipMember*> fitting;
  for (const ZipMember& member : members) {
    bool fits = choice.role == InputRole::any ||
                (choice.role == InputRole::observation && member.kind == MemberKind::observation) ||
                (choice.role == InputRole::navigation && member.kind == MemberKind::navigation);
    if (!choice.member.empty()) {
      fits = member.name == choice.member || lastPart(member.name) == choice.member;
    }
    if (fits) fitting.push_back(&member);
  }
  if (fitting.size() == 1) {
    chosen = *fitting.front();
    return true;
  }
  const std::string all = memberList(members, MemberKind::notRinex, true);
  if (choice.member.empty() && choice.role == InputRole::any) {
    error = wholeFault(fitting.empty() ? std::string("o zip esta vazio")
                                       : "o zip tem varios arquivos (" + all +
                                             "): escolha um com --membro NOME");
  } else if (fitting.empty()) {
    error = wholeFault("o zip nao tem arquivo " + wanted + " (membros: " + all + ")");
  } else {
    std::string several;
    for (const ZipMember* member : fitting) {
      if (!several.empty()) several += ", ";
      several += member->shown;
    }
    error = wholeFault("o zip tem mais de um arquivo " + wanted + " (" + several +
                       "): escolha um com --membro NOME");
  }
  return false;
}

}  // namespace

bool hasInputLayer(std::string_view firstBytes) {
  return codecOf(firstBytes) != nullptr || isZip(firstBytes) ||
         isCrinexFirstLine(firstLine(firstBytes));
}

bool openInputStack(std::FILE* file, long long startOffset, std::string_view firstBytes,
                    const InputChoice& choice, InputStack& stack, ConversionError& error) {
  if (isZip(firstBytes)) {
    if (startOffset < 0) {
      error = wholeFault("arquivo zip lido de um fluxo que nao volta ao inicio: de o arquivo");
      return false;
    }
    ZipMember chosen;
    // Faults of the zip's structure or of a member's start are at no line of the text.
    auto zip = std::make_unique<ZipSource>(file, startOffset);
    archive_entry* entry = nullptr;
    bool opened = chooseMember(file, startOffset, choice, chosen, error) && zip->open(error);
    for (long index = 0; opened && index <= chosen.index; ++index) {
      opened = zip->next(entry, error);
      if (!opened && error.message.empty()) error.message = "arquivo zip corrompido";
    }
    if (!opened) {
      error.line = kNoTextLine;
      return false;
    }
    stack.top = std::move(zip);
    stack.description = "zip (membro " + chosen.shown + ")";
    return wrapCodecs(stack.top, stack.description, error) &&
           (!choice.decodeHatanaka || wrapHatanaka(stack, error));
  }
  auto source = std::make_unique<FileSource>(file);
  FileSource* lowest = source.get();
  stack.top = std::move(source);
  stack.top->pushBack(firstBytes);
  if (!wrapCodecs(stack.top, stack.description, error) ||
      (choice.decodeHatanaka && !wrapHatanaka(stack, error))) {
    return false;
  }
  if (stack.top.get() != lowest) {
    stack.top = std::make_unique<ThreadedSource>(std::move(stack.top), lowest);
  }
  return true;
}
