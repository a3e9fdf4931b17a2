#include "console/console.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstddef>
#include <cstdlib>

namespace console {
namespace {

std::FILE* input = nullptr;
std::FILE* problemStream = nullptr;  // null: standard error
void (*endHandler)() = nullptr;

// Terminal state to put back; written before it is marked valid, so the signal handler
// never sees a half-written copy.
struct termios savedMode;
volatile sig_atomic_t modeChanged = 0;
volatile sig_atomic_t coloursChanged = 0;

constexpr std::size_t kMaxWordLength = std::size_t{1} << 24;

constexpr char kScreenSetup[] = "\x1b[30;107m\x1b[2J\x1b[H";
constexpr char kColourReset[] = "\x1b[0m";

std::FILE* source() { return input != nullptr ? input : stdin; }

// Returns the first character that is not white space, or EOF.
int skipWhiteSpace(std::FILE* in) {
  int c = std::getc(in);
  while (c != EOF && std::isspace(static_cast<unsigned char>(c))) {
    c = std::getc(in);
  }
  return c;
}

// Signal-safe: only tcsetattr and write.
void restoreTerminalRaw() {
  if (modeChanged) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    modeChanged = 0;
  }
  if (coloursChanged) {
    ssize_t ignored = write(STDOUT_FILENO, kColourReset, sizeof kColourReset - 1);
    (void)ignored;
    coloursChanged = 0;
  }
}

void restoreAtExit() {
  // stdout still holds buffered dialogue here; it must reach the screen before the reset.
  std::fflush(stdout);
  restoreTerminalRaw();
}

void restoreOnSignal(int signalNumber) {
  restoreTerminalRaw();
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

[[noreturn]] void endOfInput() { endProcess(); }

}  // namespace

void bindInput(std::FILE* in) { input = in; }

int readIntInRange(int low, int high) {
  std::FILE* in = source();
  for (;;) {
    std::fflush(stdout);
    int c = skipWhiteSpace(in);
    if (c == EOF) endOfInput();
    bool negative = false;
    if (c == '+' || c == '-') {
      negative = (c == '-');
      c = std::getc(in);
    }
    if (c == EOF || !std::isdigit(static_cast<unsigned char>(c))) {
      // Not a number: drop the text up to the next white space and read again.
      while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) c = std::getc(in);
      continue;
    }
    long long magnitude = 0;
    bool tooLarge = false;
    while (c != EOF && std::isdigit(static_cast<unsigned char>(c))) {
      if (magnitude <= INT_MAX) magnitude = magnitude * 10 + (c - '0');
      if (magnitude > static_cast<long long>(INT_MAX) + 1) tooLarge = true;
      c = std::getc(in);
    }
    if (c != EOF) std::ungetc(c, in);
    long long value = negative ? -magnitude : magnitude;
    if (tooLarge || value < INT_MIN || value > INT_MAX) continue;
    if (value < low || value > high) continue;
    return static_cast<int>(value);
  }
}

std::string readWord() {
  std::FILE* in = source();
  std::fflush(stdout);
  int c = skipWhiteSpace(in);
  if (c == EOF) endOfInput();
  std::string word;
  while (c != EOF && !std::isspace(static_cast<unsigned char>(c))) {
    // No name comes near this; the rest of an endless word is read but not kept.
    if (word.size() < kMaxWordLength) word.push_back(static_cast<char>(c));
    c = std::getc(in);
  }
  if (c != EOF) std::ungetc(c, in);
  return word;
}

void prepareScreen() {
  if (!isatty(STDOUT_FILENO)) return;
  std::fputs(kScreenSetup, stdout);
  std::fflush(stdout);
  coloursChanged = 1;
}

void waitForKey() {
  std::fflush(stdout);
  if (!isatty(STDIN_FILENO)) return;
  struct termios mode;
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  savedMode = mode;
  modeChanged = 1;
  mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  mode.c_cc[VMIN] = 1;
  mode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &mode) == 0) {
    // Read the device itself: the key press is not part of the token stream.
    char key;
    ssize_t ignored = read(STDIN_FILENO, &key, 1);
    (void)ignored;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
  modeChanged = 0;
}

void endProcess() {
  // A transcript lost on the way (a full disk, a closed output) is a failure, said where it
  // can still be read.
  const bool shown = std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
  if (endHandler != nullptr) endHandler();
  if (!shown) {
    reportProblem("\nFalha ao gravar a saida padrao: o dialogo foi perdido.\n");
    std::exit(1);
  }
  std::exit(0);
}

void setEndHandler(void (*handler)()) { endHandler = handler; }

void installExitHandlers() {
  // A closed standard stream is taken by /dev/null, read-only so that writes still fail, so
  // that the results file never lands on descriptor 1 or 2.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null = open("/dev/null", O_RDONLY);
    if (null >= 0 && null != fd) {
      dup2(null, fd);
      close(null);
    }
  }
  // A reader that went away is a failed write, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  std::atexit(restoreAtExit);
  struct sigaction action {};
  action.sa_handler = restoreOnSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void bindProblems(std::FILE* problems) { problemStream = problems; }

void reportProblem(const char* format, ...) {
  std::FILE* problems = problemStream != nullptr ? problemStream : stderr;
  std::fflush(stdout);
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(problems, format, arguments);
  va_end(arguments);
  std::fflush(problems);
}

}  // namespace console
