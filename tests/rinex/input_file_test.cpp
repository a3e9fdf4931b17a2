/*
 * Checks that opening an input file gives either a stream standing at its first character and no
 * message, or null and one message with the path. The fixture makes a folder for the running test,
 * writes inputs there and removes it at the end.
 */
#include "rinex/input_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/console_binding.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

class InputFile : public testing::Test {
 protected:
  void SetUp() override {
    // The test's name is part of the folder's, so two tests of this fixture running at once don't
    // share files.
    folder_ =
        fs::temp_directory_path() /
        ("input_file_test_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()) +
         "_" + testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  fs::path folder_;
};

TEST_F(InputFile, OpensAFileWithNothingOfItTaken) {
  const struct {
    const char* label;
    const char* text;
  } cases[] = {{"text", "     2.10  x\n"}, {"one character", "7"}, {"empty", ""}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const std::string path = write("input.txt", row.text);
    support::CapturedProblems problems;
    std::FILE* file = openInputFile(path);
    ASSERT_NE(file, nullptr);
    // Read on from where the file stands, not from a rewind: the first character stays.
    std::string text;
    for (int c = std::getc(file); c != EOF; c = std::getc(file))
      text.push_back(static_cast<char>(c));
    EXPECT_EQ(text, row.text);
    std::fclose(file);
    EXPECT_EQ(problems.text(), "");
  }
}

TEST_F(InputFile, NamesWhatCannotBeRead) {
  const std::string missing = (folder_ / "missing.05o").string();
  const std::string folder = folder_.string();
  // A folder must fail like a missing file, even where the system lets it be opened.
  for (const std::string& name : {missing, folder}) {
    SCOPED_TRACE(name);
    support::CapturedProblems problems;
    EXPECT_EQ(openInputFile(name), nullptr);
    EXPECT_EQ(problems.text(), "******* FALHA AO ABRIR !! ********* " + name + "\n");
  }
}

}  // namespace
