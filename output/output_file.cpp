#include "output/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The temporaries that have a name, for the signal handler: their folder and name, so that
// unlinkat needs nothing the handler could not touch. A slot is filled while unused and only
// then marked used.
struct Slot {
  volatile sig_atomic_t used;
  int folder;
  char name[256];
};
constexpr int kSlots = 16;
Slot slots[kSlots];
const char* programName = "tavorin";
bool unnamedAllowed = true;

constexpr std::size_t kBaseKept = 200;  // of the target's name in the temporary's, within 255

void setSlotName(int slot, const std::string& name) {
  slots[slot].used = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(slots[slot].name, name.c_str(), name.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  slots[slot].used = 1;
}

int claimSlot(int folder, const std::string& name) {
  for (int k = 0; k < kSlots; ++k) {
    if (slots[k].used) continue;
    slots[k].folder = folder;
    setSlotName(k, name);
    return k;
  }
  return -1;
}

void releaseSlot(OutputFile& output) {
  if (output.slot >= 0) slots[output.slot].used = 0;
  output.slot = -1;
}

// A name of the target's own that no other run picks: NAME.XXXXXX.parcial.
std::string temporaryName(const std::string& base) {
  static unsigned long long counter = 0;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  unsigned long long state = static_cast<unsigned long long>(now) ^
                             (static_cast<unsigned long long>(getpid()) << 32) ^
                             (++counter * 0x9E3779B97F4A7C15ull);
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string name = base.substr(0, kBaseKept) + ".";
  for (int k = 0; k < 6; ++k) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    name.push_back(kLetters[(state >> 33) % (sizeof kLetters - 1)]);
  }
  return name + ".parcial";
}

// Creates a fresh named temporary in the folder, its name in the signal table first so
// that no moment leaves it unlisted. Returns the descriptor, or -1.
int createNamed(OutputFile& output, std::string& name) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName(output.base);
    if (output.slot < 0) {
      output.slot = claimSlot(output.folder, name);
      if (output.slot < 0) {
        output.refusal = "saidas demais abertas ao mesmo tempo";
        return -1;
      }
    } else {
      setSlotName(output.slot, name);
    }
    const int fd = openat(output.folder, name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  releaseSlot(output);
  return -1;
}

// The path with its folder resolved and "." and ".." taken out, the last name kept as
// written: a link at the end stays the link.
fs::path folderResolved(const std::string& name) {
  std::error_code ignored;
  fs::path whole = fs::absolute(name, ignored).lexically_normal();
  fs::path last = whole.filename();
  if (last.empty()) {
    whole = whole.parent_path();
    last = whole.filename();
  }
  const fs::path folder = fs::canonical(whole.parent_path(), ignored);
  if (ignored || last.empty()) return whole;
  return folder / last;
}

bool hasPrefix(const std::string& path, const char* folder) {
  const std::size_t n = std::strlen(folder);
  return path.compare(0, n, folder) == 0 && (path.size() == n || path[n] == '/');
}

bool openInPlace(const std::string& target, OutputFile& output, bool link) {
  output.inPlace = true;
  output.written = target;
  int fd = -1;
  struct stat reached {};
  if (stat(target.c_str(), &reached) == 0) {
    // Standard output or error named again (/dev/stdout over a redirected file) shares its
    // descriptor: reopening would truncate the file and write over what it already took.
    for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
      struct stat own {};
      if (fstat(standard, &own) == 0 && own.st_dev == reached.st_dev &&
          own.st_ino == reached.st_ino && (fcntl(standard, F_GETFL) & O_ACCMODE) != O_RDONLY) {
        fd = fcntl(standard, F_DUPFD_CLOEXEC, 3);
        break;
      }
    }
  } else if (errno == ENOENT) {
    output.refusal = link ? "e um link para um arquivo que nao existe"
                          : "nenhum arquivo e criado em /dev nem em /proc";
    return false;
  }
  if (fd < 0) fd = open(target.c_str(), O_WRONLY | O_TRUNC | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  output.file = fdopen(fd, "wb");
  if (output.file == nullptr) close(fd);
  return output.file != nullptr;
}

bool copyAll(int from, int to) {
  char block[1 << 16];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(from, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, block + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      done += put;
    }
    at += got;
  }
}

// Gives the unnamed temporary a name beside the target: a link to it, or, where the system
// cannot link it, a named copy.
bool nameAnonymous(OutputFile& output, std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(output.anonymous);
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = temporaryName(output.base);
    if (output.slot < 0) {
      output.slot = claimSlot(output.folder, name);
      if (output.slot < 0) return false;
    } else {
      setSlotName(output.slot, name);
    }
    if (linkat(AT_FDCWD, self.c_str(), output.folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno == EEXIST) continue;
#ifdef AT_EMPTY_PATH
    if (linkat(output.anonymous, "", output.folder, name.c_str(), AT_EMPTY_PATH) == 0) {
      return true;
    }
    if (errno == EEXIST) continue;
#endif
    break;
  }
  const int copy = createNamed(output, name);
  if (copy < 0) return false;
  const bool copied = copyAll(output.anonymous, copy);
  if (output.mode != 0) fchmod(copy, output.mode);
  if (close(copy) == 0 && copied) return true;
  unlinkat(output.folder, name.c_str(), 0);
  releaseSlot(output);
  return false;
}

void closeFolder(OutputFile& output) {
  if (output.anonymous >= 0) close(output.anonymous);
  output.anonymous = -1;
  if (output.folder >= 0) close(output.folder);
  output.folder = -1;
}

std::size_t textLength(const char* text) {
  std::size_t n = 0;
  while (text[n] != '\0') ++n;
  return n;
}

void say(const char* text) {
  const ssize_t ignored = write(STDERR_FILENO, text, textLength(text));
  (void)ignored;
}

// Async-signal-safe: unlinkat, write and _exit only.
void onSignal(int number) {
  for (Slot& slot : slots) {
    if (slot.used) unlinkat(slot.folder, slot.name, 0);
  }
  say(programName);
  switch (number) {
    case SIGINT:
      say(": interrompido (SIGINT)\n");
      _exit(130);
    case SIGTERM:
      say(": terminado (SIGTERM)\n");
      _exit(143);
    case SIGHUP:
      say(": terminal fechado (SIGHUP)\n");
      _exit(129);
    default:
      say(": erro ao gravar: o pipe de saida foi fechado (SIGPIPE)\n");
      _exit(1);
  }
}

}  // namespace

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code ignored;
  return a == b || fs::equivalent(a, b, ignored) || folderResolved(a) == folderResolved(b);
}

bool outputsCollide(const std::string& a, const std::string& b) {
  if (!sameFile(a, b)) return false;
  if (isSystemPath(a) && isSystemPath(b)) return false;
  struct stat reached {};
  return stat(a.c_str(), &reached) != 0 || S_ISREG(reached.st_mode) || S_ISDIR(reached.st_mode);
}

bool isSystemPath(const std::string& target) {
  const std::string path = folderResolved(target).string();
  return hasPrefix(path, "/dev") || hasPrefix(path, "/proc");
}

namespace {

bool openBeside(const std::string& file, OutputFile& output);

// The regular file a link leads to when no step of the way is under /dev or /proc: its
// path, "" otherwise.
std::string userFileBehind(const std::string& link) {
  std::string path = link;
  for (int step = 0; step < 40; ++step) {
    struct stat found {};
    if (lstat(path.c_str(), &found) != 0) return "";
    if (S_ISREG(found.st_mode)) return path;
    if (!S_ISLNK(found.st_mode)) return "";
    char next[4096];
    const ssize_t length = readlink(path.c_str(), next, sizeof next);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof next) return "";
    std::string leads(next, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (leads[0] != '/' && slash != std::string::npos) leads = path.substr(0, slash + 1) + leads;
    if (isSystemPath(leads)) return "";
    path = leads;
  }
  return "";
}

bool isStandardStream(const std::string& path) {
  struct stat reached {};
  if (stat(path.c_str(), &reached) != 0) return false;
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat own {};
    if (fstat(standard, &own) == 0 && own.st_dev == reached.st_dev &&
        own.st_ino == reached.st_ino) {
      return true;
    }
  }
  return false;
}

bool openOutput(const std::string& target, OutputFile& output) {
  output = OutputFile{};
  output.target = target;
  struct stat found {};
  const bool exists = lstat(target.c_str(), &found) == 0;
  const bool link = exists && S_ISLNK(found.st_mode);
  // A link to a user's file replaces that file the same way, and stays the link; a link
  // through /dev or /proc (/dev/stdout) is written in place.
  const std::string file = link ? userFileBehind(target) : target;
  // So is standard output or error by another name (--csv log > log): renaming over it
  // would send what they write to a file no longer there.
  if (isSystemPath(target) || (link && file.empty()) || isStandardStream(file) ||
      (exists && !link && !S_ISREG(found.st_mode))) {
    return openInPlace(target, output, link);
  }
  if (link && lstat(file.c_str(), &found) != 0) return false;
  if (exists) output.mode = found.st_mode & 07777;
  if (openBeside(file, output)) return true;
  if (!link) return false;
  // A link to a file in a folder that takes no temporary: in place, as it always could be.
  discardOutputFile(output);
  output.mode = 0;
  output.refusal.clear();
  return openInPlace(target, output, link);
}

bool openBeside(const std::string& file, OutputFile& output) {
  const std::size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : file.substr(0, slash);
  output.base = slash == std::string::npos ? file : file.substr(slash + 1);
  if (output.base.empty() || output.base == "." || output.base == "..") {
    output.refusal = file.empty() ? "nome vazio" : "e uma pasta";
    return false;
  }
  output.folder = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (output.folder < 0) return false;
  // The name is checked now: the rename at the end would be too late to refuse it.
  const long longest = fpathconf(output.folder, _PC_NAME_MAX);
  if (output.base.size() > static_cast<std::size_t>(longest > 0 ? longest : 255)) {
    output.refusal = "nome longo demais";
    closeFolder(output);
    return false;
  }
  int fd = -1;
#ifdef O_TMPFILE
  if (unnamedAllowed) {
    output.anonymous = openat(output.folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (output.anonymous >= 0) fd = fcntl(output.anonymous, F_DUPFD_CLOEXEC, 3);
    if (output.anonymous >= 0 && fd < 0) {
      closeFolder(output);
      return false;
    }
  }
#endif
  if (fd < 0) {
    fd = createNamed(output, output.written);
    if (fd < 0) {
      closeFolder(output);
      return false;
    }
    output.written = slash == std::string::npos ? output.written : folder + "/" + output.written;
  }
  if (output.mode != 0) fchmod(fd, output.mode);
  output.file = fdopen(fd, "wb");
  if (output.file == nullptr) {
    close(fd);
    discardOutputFile(output);
    return false;
  }
  return true;
}

}  // namespace

bool openOutputFile(const std::string& target, OutputFile& output) {
  if (openOutput(target, output)) return true;
  output.written = target;  // for the message
  return false;
}

std::string openFailureText(const OutputFile& output) {
  std::string text = "nao foi possivel criar " + output.target;
  if (!output.refusal.empty()) text += ": " + output.refusal;
  return text;
}

bool closeOutputFile(OutputFile& output) {
  if (output.file == nullptr) return true;
  const bool written = std::ferror(output.file) == 0;
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  return written && closed;
}

bool placeOutputFile(OutputFile& output) {
  if (output.inPlace || output.folder < 0) return output.inPlace;
  std::string name;
  if (output.anonymous >= 0) {
    if (!nameAnonymous(output, name)) {
      releaseSlot(output);
      closeFolder(output);
      return false;
    }
  } else {
    name = output.slot >= 0 ? slots[output.slot].name : "";
  }
  const bool placed =
      renameat(output.folder, name.c_str(), output.folder, output.base.c_str()) == 0;
  if (!placed) unlinkat(output.folder, name.c_str(), 0);
  releaseSlot(output);
  closeFolder(output);
  return placed;
}

void discardOutputFile(OutputFile& output) {
  if (output.file != nullptr) std::fclose(output.file);
  output.file = nullptr;
  if (output.slot >= 0) unlinkat(output.folder, slots[output.slot].name, 0);
  releaseSlot(output);
  closeFolder(output);
}

void installOutputSignalHandlers(const char* program) {
  programName = program;
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  const int handled[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (const int number : handled) sigaddset(&action.sa_mask, number);
  for (const int number : handled) sigaction(number, &action, nullptr);
}

void reserveStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
}

bool standardOutputWritten() { return std::fflush(stdout) == 0 && std::ferror(stdout) == 0; }

void allowUnnamedTemporaries(bool allowed) { unnamedAllowed = allowed; }
