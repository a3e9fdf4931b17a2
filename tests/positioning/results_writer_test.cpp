/*
 * Checks the text that writeResults puts in a stream and the console dialogue that saveResults
 * runs around it. The WriteResults tests fill a store by hand, write it to a temporary stream and
 * compare the text byte for byte, so padding, signs and line endings are part of what is fixed
 * here. The SaveDialogue tests feed scripted answers to the dialogue, then compare the console
 * text and the bytes of the file that was named.
 */
#include "positioning/results_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "console/console.h"
#include "tests/positioning/test_support.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CapturedProblems;
using testing_support::ScriptedInput;

// The \xF3 escape stops at the g because g is not a hex digit. A letter from a to f in that place
// would be taken into the escape, and the literal would have to be split.
const std::string kHeader = "\r\nCoordenadas Ajustadas e Erro do Rel\xF3gio do Receptor:\r\n";
const std::string kPrompt = "\n Salvar Como (Nome.txt): ";
const std::string kNoFile = "\nArquivo Inexistente!";

// The text is read back before fclose because a tmpfile is deleted when it is closed. A false
// result from writeResults fails the test but still lets the caller compare the text.
std::string written(const DataStore& store) {
  std::FILE* file = std::tmpfile();
  EXPECT_TRUE(writeResults(store, file));
  std::string text = testing_support::readAll(file);
  std::fclose(file);
  return text;
}

// Binary mode keeps each \r\n pair as it was written. A file that cannot be opened reads as an
// empty string, so a missing file shows up as a mismatch.
std::string fileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(WriteResults, WorkedExampleBlockByteForByte) {
  auto store = testing_support::makeStore();
  store->epochCount = 1;
  // Coordinates round to three decimals in a field at least six wide, so 0.0 gets one extra space
  // before it. The clock value goes out in scientific form: -0.0001234 becomes -1.23400E-04.
  store->solutions[0] = {4373283.1234, -4254829.9, 0.0, -0.0001234};
  EXPECT_EQ(written(*store), kHeader +
                                 "\r\nEpoca 1\r\n"
                                 "X = 4373283.123 m\r\n"
                                 "Y = -4254829.900 m\r\n"
                                 "Z =  0.000 m\r\n"
                                 "REC = -1.23400E-04 seg\r\n");
}

TEST(WriteResults, UndeterminedEpochIsWrittenAsNanInTheSameLayout) {
  // Either sign of NaN gives the unsigned form; the epochs around keep their values.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // copysign sets the sign bit explicitly because common C libraries print a negative NaN as -nan,
  // which would change the layout.
  for (const double none : {std::copysign(nan, 1.0), std::copysign(nan, -1.0)}) {
    SCOPED_TRACE(std::signbit(none) ? "negative NaN" : "positive NaN");
    auto store = testing_support::makeStore();
    store->epochCount = 3;
    store->solutions[0] = {4373283.1234, -4254829.9, 0.0, -0.0001234};
    store->solutions[1] = {none, none, none, none};
    store->solutions[2] = {1.0, -2.0, 3.0, 2.5e-7};
    EXPECT_EQ(written(*store), kHeader +
                                   "\r\nEpoca 1\r\n"
                                   "X = 4373283.123 m\r\n"
                                   "Y = -4254829.900 m\r\n"
                                   "Z =  0.000 m\r\n"
                                   "REC = -1.23400E-04 seg\r\n"
                                   "\r\nEpoca 2\r\n"
                                   "X =    nan m\r\n"
                                   "Y =    nan m\r\n"
                                   "Z =    nan m\r\n"
                                   "REC = NAN seg\r\n"
                                   "\r\nEpoca 3\r\n"
                                   "X =  1.000 m\r\n"
                                   "Y = -2.000 m\r\n"
                                   "Z =  3.000 m\r\n"
                                   "REC = 2.50000E-07 seg\r\n");
  }
}

TEST(WriteResults, NoEpochsGiveTheHeaderAlone) {
  auto store = testing_support::makeStore();
  // Solution 0 is filled while the epoch count stays as makeStore left it, so the count, not the
  // contents, must decide what is written.
  store->solutions[0] = {1.0, 2.0, 3.0, 4.0};
  EXPECT_EQ(written(*store), kHeader);
  // The ó is the one byte 0xF3; everything else is ASCII.
  EXPECT_EQ(kHeader.find('\xF3'), std::string("\r\nCoordenadas Ajustadas e Erro do Rel").size());
}

TEST(WriteResults, ThirtyEpochsEachWithItsOwnValues) {
  auto store = testing_support::makeStore();
  store->epochCount = kMaxEpochs;
  for (int j = 0; j < kMaxEpochs; ++j) {
    // These values have short exact decimals in the output, so the expected text can be built from
    // integers: j = 12 gives X = 1000012.000 and Y = -12.500.
    store->solutions[j] = {1000000.0 + j, -(j + 0.5), 12.0, j * 1e-3};
  }
  std::string expected = kHeader;
  for (int j = 0; j < kMaxEpochs; ++j) {
    char block[200];
    std::snprintf(block, sizeof block,
                  "\r\nEpoca %d\r\nX = %d.000 m\r\nY = -%d.500 m\r\nZ = 12.000 m\r\n", j + 1,
                  1000000 + j, j);
    expected += block;
    // The exponent changes with j: 0 prints as 0.00000E+00, 7 as 7.00000E-03 and 12 as
    // 1.20000E-02, hence three branches.
    if (j == 0) {
      expected += "REC = 0.00000E+00 seg\r\n";
    } else if (j < 10) {
      std::snprintf(block, sizeof block, "REC = %d.00000E-03 seg\r\n", j);
      expected += block;
    } else {
      std::snprintf(block, sizeof block, "REC = %d.%d0000E-02 seg\r\n", j / 10, j % 10);
      expected += block;
    }
  }
  EXPECT_EQ(written(*store), expected);
}

TEST(WriteResults, ReportsAFailedWrite) {
  auto store = testing_support::makeStore();
  store->epochCount = 1;
  std::FILE* readOnly = std::tmpfile();
  ASSERT_NE(readOnly, nullptr);
  // A null name asks freopen to change just the mode of the open stream. The C standard leaves the
  // permitted changes to the implementation, so a refusal skips the test.
  std::FILE* reopened = std::freopen(nullptr, "r", readOnly);
  if (reopened == nullptr) GTEST_SKIP() << "cannot reopen a temporary file read-only";
  EXPECT_FALSE(writeResults(*store, reopened));
  std::fclose(reopened);
}

// Gives each test its own folder, named from the process id and the test name so that parallel
// runs do not collide, and a store with one solved epoch.
class SaveDialogue : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("tavorin-results-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    store->epochCount = 1;
    store->solutions[0] = {4373283.1234, -4254829.9, 0.0, -0.0001234};
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Runs the dialogue with the answers; returns the console text.
  std::string save(const std::string& answers) {
    ScriptedInput input(answers);
    std::FILE* out = std::tmpfile();
    saveResults(*store, out);
    std::string text = testing_support::readAll(out);
    std::fclose(out);
    return text;
  }

  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  // Expected file contents for the solution stored in SetUp; the two have to change together.
  const std::string kBlock =
      kHeader +
      "\r\nEpoca 1\r\nX = 4373283.123 m\r\nY = -4254829.900 m\r\nZ =  0.000 m\r\n"
      "REC = -1.23400E-04 seg\r\n";
  std::unique_ptr<DataStore> store = testing_support::makeStore();
  fs::path folder_;
};

TEST_F(SaveDialogue, WritesTheNamedFileAndLeavesTheRestOfTheLine) {
  // The input is created here and not through save() because it must still be alive when readWord
  // fetches what the dialogue left unread.
  ScriptedInput input(path("first.txt") + " rest");
  std::FILE* out = std::tmpfile();
  saveResults(*store, out);
  EXPECT_EQ(testing_support::readAll(out), kPrompt);
  std::fclose(out);
  EXPECT_EQ(fileText(path("first.txt")), kBlock);
  EXPECT_EQ(console::readWord(), "rest");
}

TEST_F(SaveDialogue, ReplacesAnExistingFile) {
  { std::ofstream(path("old.txt")) << std::string(5000, 'x'); }
  // The old 5000 bytes outnumber the new text, so a file opened without truncation would still end
  // in x's.
  EXPECT_EQ(save(path("old.txt")), kPrompt);
  EXPECT_EQ(fileText(path("old.txt")), kBlock);
}

TEST_F(SaveDialogue, UsesALongNameWhole) {
  const std::string name(200, 'n');
  EXPECT_EQ(save(path(name)), kPrompt);
  EXPECT_EQ(fileText(path(name)), kBlock);
}

TEST_F(SaveDialogue, AsksAgainWhenTheFileCannotBeCreated) {
  // The folder "missing" is never created, so the first name fails to open. The space separates
  // the two answers, which means the temporary path must not contain one.
  const std::string answers = path("missing/folder.txt") + " " + path("second.txt");
  EXPECT_EQ(save(answers), kPrompt + kNoFile + kPrompt);
  EXPECT_EQ(fileText(path("second.txt")), kBlock);
}

TEST_F(SaveDialogue, AsksAgainWhenWritingFails) {
  // /dev/full opens normally and fails on writing. The block is short enough to sit in a stdio
  // buffer, so the error may surface no earlier than the flush or close.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
  CapturedProblems err;
  EXPECT_EQ(save("/dev/full " + path("third.txt")), kPrompt + kNoFile + kPrompt);
  EXPECT_NE(err.text().find("Falha ao gravar o arquivo de resultados /dev/full"),
            std::string::npos);
  EXPECT_EQ(fileText(path("third.txt")), kBlock);
}

TEST_F(SaveDialogue, EndOfInputAfterAFailureEndsTheProcessWithStatusZero) {
  // The one answer fails and the next prompt meets the end of input. EXPECT_EXIT runs the dialogue
  // in a child process, so its exit does not end the test run.
  const std::string answers = path("missing/folder.txt");
  EXPECT_EXIT(
      {
        ScriptedInput input(answers);
        std::FILE* out = std::tmpfile();
        saveResults(*store, out);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
