#pragma once

#include <cstdio>
#include <string>

// Everything that touches the terminal lives here: the keyboard token stream shared by
// every prompt, the screen set-up, the key read without echo and the restoring of the
// terminal on every way out.
namespace console {

// Rebinds the keyboard token stream (standard input by default). Tests bind a memory
// stream; nullptr restores standard input.
void bindInput(std::FILE* in);

// Reads an integer like "%d": white space (line breaks included) is skipped, an optional
// sign and the digits are consumed and whatever follows stays in the stream ("3abc" gives
// 3 and leaves "abc"). Text that is not a number is dropped up to the next white space,
// and values outside [low, high] (or too large for an int) are dropped too; the read then
// repeats in silence. End of input ends the process with status 0.
int readIntInRange(int low, int high);

// Reads one white-space delimited word like "%s"; the white space after it stays in the
// stream. A word is kept whole up to 16 MiB (any real name); beyond that the rest is read
// and dropped, so an endless word cannot fill the memory. End of input ends the process
// with status 0.
std::string readWord();

// Black text on a bright white background and an empty screen, when standard output is a
// terminal; nothing otherwise.
void prepareScreen();

// Waits for one key, read without echo, when standard input is a terminal. Otherwise it
// waits for nothing and consumes nothing, so that scripted runs keep their token stream.
void waitForKey();

// Restores the terminal mode and colours and ends the process with status 0, or with 1 and
// a message when standard output lost what was written to it.
[[noreturn]] void endProcess();

// Test hook: a function run instead of ending the process (end of input, option 0). It
// must not return (a harness throws or jumps); nullptr restores the normal end.
void setEndHandler(void (*handler)());

// Restores the terminal on normal exit, SIGINT and SIGTERM; puts /dev/null (read-only) on a
// closed standard stream and ignores SIGPIPE, so that a lost output is a failed write.
// Called once at start.
void installExitHandlers();

// Rebinds the stream that problems are reported to (standard error by default). Tests bind
// a memory stream; nullptr restores standard error.
void bindProblems(std::FILE* problems);

// Writes a message to the problems stream after flushing standard output, so that messages
// and the dialogue keep their order on a shared console.
void reportProblem(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

}  // namespace console
