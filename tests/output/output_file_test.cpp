/*
 * Writes through an OutputFile and checks that its target changes only when the finished text is
 * placed. The parameterised tests run with unnamed temporaries allowed and with named ones, and
 * follow openOutputFile, a write to output.file, closeOutputFile and placeOutputFile, or
 * discardOutputFile in place of the last two. Each of them works in a fresh Folder and compares
 * its listing at the end, so a temporary left behind fails the test. The plain tests after them
 * cover how paths are compared and recognised, with one table of cases each.
 */
#include "output/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A private folder of the test's own, removed at the end.
class Folder {
 public:
  // The process id keeps concurrent runs apart. The name of a parameterised test holds a slash, as
  // in "DiscardLeavesTheTargetAndNoTemporary/Named", so the path has more than one level to
  // create.
  Folder() {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() /
            ("output_file_test_" + std::to_string(getpid()) + "_" + test->name());
    // A run that died under the same process id may have left files, and the listings compared
    // later must start from "sub" alone. A missing path is no error here.
    fs::remove_all(path_);
    fs::create_directories(path_ / "sub");
  }
  ~Folder() { fs::remove_all(path_); }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  // Lists one level only, so what lies inside "sub" needs its own check. Names starting with a dot
  // are included, which lets a hidden temporary show up. Directory order is unspecified, hence the
  // sort; expected lists must be written in sorted order.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(path_)) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }

 private:
  fs::path path_;
};

// A file that cannot be opened reads as an empty string, so a caller that must tell missing from
// empty has to ask fs::exists too.
std::string textOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The stream is a temporary object, so the text is flushed and the file closed before the function
// returns. An existing file is truncated first.
void put(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Both ways of making a temporary: unnamed where the file system has it, and named.
class OutputFileTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { allowUnnamedTemporaries(GetParam()); }
  // The setting is not tied to one OutputFile, so true is put back for the tests that run later in
  // this process.
  void TearDown() override { allowUnnamedTemporaries(true); }
};

TEST_P(OutputFileTest, RegularTargetsAppearWholeOnlyWhenPlaced) {
  Folder folder;
  const struct {
    const char* label;
    const char* before;  // nullptr: no file
    mode_t mode;
  } cases[] = {
      {"a new name", nullptr, 0},
      {"an existing file, its mode kept", "old text\n", 0640},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    const std::string target = folder / "out.txt";
    // The row before leaves its placed file here, and a row with a null "before" must start with
    // no target at all.
    fs::remove(target);
    if (row.before != nullptr) {
      put(target, row.before);
      // chmod is not subject to the umask, so the file has exactly the mode that is compared after
      // placing.
      ASSERT_EQ(chmod(target.c_str(), row.mode), 0);
    }
    OutputFile output;
    ASSERT_TRUE(openOutputFile(target, output));
    EXPECT_FALSE(output.inPlace);
    std::fputs("new text\n", output.file);
    // Without the flush the text could still sit in the stdio buffer, and the next check would
    // pass even if output.file were the target itself.
    std::fflush(output.file);
    // Until placed, the target is what it was.
    EXPECT_EQ(textOf(target), row.before != nullptr ? row.before : "");
    EXPECT_EQ(fs::exists(target), row.before != nullptr);
    ASSERT_TRUE(closeOutputFile(output));
    ASSERT_TRUE(placeOutputFile(output));
    EXPECT_EQ(textOf(target), "new text\n");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.txt", "sub"}));
    if (row.before != nullptr) {
      struct stat found {};
      ASSERT_EQ(stat(target.c_str(), &found), 0);
      // The mask drops the file type bits and keeps the permissions with setuid, setgid and
      // sticky, so 0640 compares equal for a regular file.
      EXPECT_EQ(found.st_mode & 07777, row.mode);
    }
  }
}

TEST_P(OutputFileTest, DiscardLeavesTheTargetAndNoTemporary) {
  Folder folder;
  const std::string target = folder / "out.txt";
  put(target, "keep me\n");
  // A neighbour whose name extends the target's must be neither overwritten by the temporary nor
  // removed by the discard.
  put(folder / "out.txt.parcial", "the user's own\n");
  OutputFile output;
  ASSERT_TRUE(openOutputFile(target, output));
  std::fputs("partial", output.file);
  discardOutputFile(output);
  discardOutputFile(output);  // twice is harmless
  EXPECT_EQ(textOf(target), "keep me\n");
  EXPECT_EQ(textOf(folder / "out.txt.parcial"), "the user's own\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"out.txt", "out.txt.parcial", "sub"}));
}

TEST_P(OutputFileTest, DevicesPipesAndLinksThroughDevAreWrittenInPlace) {
  Folder folder;
  fs::create_symlink("/dev/null", folder / "null");
  ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
  // Held open, so the open does not wait for a reader.
  const int reader = open((folder / "pipe").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  for (const std::string& target : {folder / "null", folder / "pipe", std::string("/dev/null")}) {
    SCOPED_TRACE(target);
    OutputFile output;
    ASSERT_TRUE(openOutputFile(target, output));
    EXPECT_TRUE(output.inPlace);
    std::fputs("through\n", output.file);
    ASSERT_TRUE(closeOutputFile(output));
    ASSERT_TRUE(placeOutputFile(output));
  }
  char taken[16] = {};
  // "through\n" is eight bytes, and the zeroed array keeps the text terminated. The reader's
  // O_RDWR descriptor keeps the pipe alive after the output closes, so the bytes wait here. With
  // O_NONBLOCK an empty pipe gives -1 instead of hanging the test.
  EXPECT_EQ(read(reader, taken, sizeof taken), 8);
  EXPECT_STREQ(taken, "through\n");
  close(reader);
  // Replacing by rename would have turned the link and the pipe into regular files.
  EXPECT_TRUE(fs::is_symlink(folder / "null"));
  EXPECT_TRUE(fs::is_fifo(folder / "pipe"));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"null", "pipe", "sub"}));
}

TEST_P(OutputFileTest, ALinkToAUsersFileStaysTheLinkAndTheFileIsReplacedWhole) {
  Folder folder;
  put(folder / "sub/real.txt", "old\n");
  fs::create_symlink("sub/real.txt", folder / "link");
  fs::create_symlink("link", folder / "second");  // a link to the link
  // Discards come first because they must find "old\n" untouched; the placing passes then change
  // the file for good.
  for (const bool placed : {false, true}) {
    for (const char* name : {"link", "second"}) {
      SCOPED_TRACE(std::string(name) + (placed ? " placed" : " discarded"));
      OutputFile output;
      ASSERT_TRUE(openOutputFile(folder / name, output));
      EXPECT_FALSE(output.inPlace);
      std::fputs(placed ? "new\n" : "partial", output.file);
      std::fflush(output.file);
      // In the placing round "link" goes first and still sees "old\n" before it is placed.
      // "second" then opens the file that "link" has just replaced, so it sees "new\n".
      EXPECT_EQ(textOf(folder / "sub/real.txt"), placed && name[0] == 's' ? "new\n" : "old\n");
      if (placed) {
        ASSERT_TRUE(closeOutputFile(output));
        ASSERT_TRUE(placeOutputFile(output));
      } else {
        discardOutputFile(output);
      }
    }
  }
  EXPECT_EQ(fs::read_symlink(folder / "link"), "sub/real.txt");
  EXPECT_EQ(fs::read_symlink(folder / "second"), "link");
  EXPECT_EQ(textOf(folder / "sub/real.txt"), "new\n");
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"link", "second", "sub"}));
  // Folder::names() does not look inside "sub", where the real file lives, so a temporary left
  // beside it is counted here: only real.txt may remain.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder / "sub"), fs::directory_iterator()), 1);
}

TEST_P(OutputFileTest, RefusedTargetsAreLeftAsTheyWere) {
  Folder folder;
  fs::create_symlink("nowhere/new.txt", folder / "dangling");
  const struct {
    const char* label;
    std::string target;
    const char* refusal;
  } cases[] = {
      {"a link to nothing", folder / "dangling", "e um link para um arquivo que nao existe"},
      {"a name under /proc", "/proc/self/tavorin-nenhum",
       "nenhum arquivo e criado em /dev nem em /proc"},
      {"a folder", folder / "sub", ""},
      {"a name ending in a slash", folder / "new/", ""},
      {"a folder that does not exist", folder / "missing/out.txt", ""},
      {"a name longer than the file system takes", folder / std::string(300, 'n'),
       "nome longo demais"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    OutputFile output;
    EXPECT_FALSE(openOutputFile(row.target, output));
    // An empty refusal in the table leaves the reason unchecked; the start of the failure text is
    // still required for that row.
    if (*row.refusal != '\0') {
      EXPECT_EQ(output.refusal, row.refusal);
    }
    // rfind with position 0 can match only at the very start, which makes this a prefix test.
    EXPECT_EQ(openFailureText(output).rfind("nao foi possivel criar " + row.target, 0), 0u);
    // Discarding must also be harmless after an open that failed.
    discardOutputFile(output);
  }
  EXPECT_TRUE(fs::is_symlink(folder / "dangling"));
  EXPECT_EQ(folder.names(), (std::vector<std::string>{"dangling", "sub"}));
  EXPECT_TRUE(fs::is_empty(folder / "sub"));
}

// A child that opens two outputs, writes, and is sent the signal.
[[noreturn]] void signalledChild(const Folder& folder, int number, bool unnamed) {
  installOutputSignalHandlers("output_tests");
  OutputFile a;
  OutputFile b;
  // Two outputs are open at once, so cleaning up just one is not enough. The exit codes 90 to 92
  // tell which step went wrong and equal none of the statuses expected from the signals.
  if (!openOutputFile(folder / "a.txt", a) || !openOutputFile(folder / "b.txt", b)) _exit(90);
  std::fputs("partial", a.file);
  std::fflush(a.file);
  // Named temporaries are there to remove; unnamed ones leave nothing to see.
  if (!unnamed && folder.names().size() != 4) _exit(91);
  // raise returns only after a handler has run, so reaching the next line means the signal did not
  // end the process.
  raise(number);
  _exit(92);
}

// The status of the signal and, back here, nothing but what was there before.
TEST_P(OutputFileTest, SignalsRemoveEveryTemporary) {
  // The first three statuses are 128 plus the signal number, as a shell reports them: SIGINT is 2,
  // giving 130. SIGPIPE is the exception and exits with 1.
  const struct {
    int number;
    int status;
  } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}, {SIGPIPE, 1}};
  for (const auto& row : cases) {
    SCOPED_TRACE(row.number);
    Folder folder;
    // One target exists and the other, a.txt, does not: the first must keep its text and the
    // second must not appear.
    put(folder / "b.txt", "old\n");
    const bool unnamed = GetParam();
    // The child runs in its own process, so the parent can inspect the folder afterwards.
    // ExitedWithCode wants an ordinary exit, not death by the signal, and the pattern is matched
    // against the child's stderr.
    EXPECT_EXIT(signalledChild(folder, row.number, unnamed), testing::ExitedWithCode(row.status),
                "output_tests: .*SIG");
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"b.txt", "sub"}));
    EXPECT_EQ(textOf(folder / "b.txt"), "old\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Temporaries, OutputFileTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "UnnamedWhereServed" : "Named";
                         });

TEST(SameFile, NamesThatReachOneFile) {
  Folder folder;
  put(folder / "a.o", "a");
  put(folder / "b.o", "b");
  const std::string a = folder / "a.o";
  // Where neither name has a file there is no file identity to compare, so the answer has to come
  // from the paths themselves, with "./" and ".." worked out.
  const struct {
    const char* label;
    std::string first;
    std::string second;
    bool same;
  } cases[] = {
      {"one name", a, a, true},
      {"another path to it", a, folder / "sub/../a.o", true},
      {"two files", a, folder / "b.o", false},
      {"a file and a missing name", a, folder / "c.o", false},
      {"one missing name twice", "missing.o", "missing.o", true},
      {"one missing name spelled two ways", folder / "c.o", folder / "sub/../c.o", true},
      {"a missing name with ./", "missing.o", "./missing.o", true},
      {"two missing names", "missing.o", "other.o", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(sameFile(row.first, row.second), row.same);
  }
}

TEST(OutputsCollide, OneFileTwiceButADeviceMayTakeBoth) {
  Folder folder;
  put(folder / "a.out", "a");
  fs::create_symlink("a.out", folder / "link");
  // Unlike sameFile, which compares names alone, a match here counts only where two outputs would
  // overwrite each other. Neither n.out nor b.out is created, so targets still to be made are
  // covered too.
  const struct {
    const char* label;
    std::string first;
    std::string second;
    bool collide;
  } cases[] = {
      {"./ before the name", folder / "a.out", folder / "./a.out", true},
      {"a folder and ..", folder / "a.out", folder / "sub/../a.out", true},
      {"a link to it", folder / "a.out", folder / "link", true},
      {"a name not yet made", folder / "n.out", folder / "sub/../n.out", true},
      {"two files", folder / "a.out", folder / "b.out", false},
      {"the null device twice", "/dev/null", "/dev/null", false},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(outputsCollide(row.first, row.second), row.collide);
  }
}

TEST(IsSystemPath, DevAndProcOnceTheFolderIsResolved) {
  Folder folder;
  fs::create_symlink("/dev", folder / "devices");
  // The match must end at a whole path component: "/dev" and "/dev/null" count, "/device" does
  // not. Most of the names need not exist.
  const struct {
    std::string path;
    bool system;
  } cases[] = {
      {"/dev/null", true},         {"/dev", true},
      {"/dev/shm/new.csv", true},  {"/proc/self/fd/1", true},
      {"/device", false},          {"/procs/x", false},
      {folder / "out.csv", false}, {folder / "devices/new.csv", true},  // a link to /dev on the way
      {"/tmp/../dev/x", true},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(isSystemPath(row.path), row.system);
  }
}

}  // namespace
