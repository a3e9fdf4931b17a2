#include "output/output_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(SameFile, NamesThatReachOneFile) {
  const fs::path folder =
      fs::temp_directory_path() /
      ("output_file_test_" + std::to_string(testing::UnitTest::GetInstance()->random_seed()));
  fs::remove_all(folder);
  fs::create_directories(folder / "sub");
  std::ofstream((folder / "a.o").string()) << "a";
  std::ofstream((folder / "b.o").string()) << "b";
  const std::string a = (folder / "a.o").string();
  const struct {
    const char* label;
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"one name", a, a, true},
      {"another path to it", a, (folder / "sub" / ".." / "a.o").string(), true},
      {"two files", a, (folder / "b.o").string(), false},
      {"a file and a missing name", a, (folder / "c.o").string(), false},
      {"one missing name twice", "missing.o", "missing.o", true},
      {"two missing names", "missing.o", "other.o", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(sameFile(row.first, row.second), row.same);
  }
  fs::remove_all(folder);
}

}  // namespace
