/*
 * Checks the tavorin-prep command line at two levels. The CommandLine tests call parseCommandLine
 * directly with argument lists and look at the filled CommandLine or the refusal message. The
 * Program tests run the built program through the shell, in a folder made afresh for each test,
 * and judge it by exit status, captured stdout and stderr, and the output file. The statuses they
 * expect are 0 for a conversion or help, 2 for a usage error and 1 when a file cannot be opened,
 * parsed or created.
 */
#include "prep/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "prep_test_support.h"

namespace {

TEST(CommandLine, OptionsInAnyPositionAroundTheTwoFiles) {
  CommandLine command;
  std::string message;
  ASSERT_TRUE(parseCommandLine(
      {"obs", "--codigo", "P2", "in.o", "--epocas", "todas", "out.o", "--satelites", "12",
       "--intervalo", "30", "--inicio", "2005-04-02T00:10:00", "--fim", "2005-04-02 00:20:00"},
      command, message))
      << message;
  EXPECT_FALSE(command.navigation);
  EXPECT_EQ(command.input, "in.o");
  EXPECT_EQ(command.output, "out.o");
  const ObservationOptions& options = command.observation;
  EXPECT_EQ(options.code, "P2");
  // The word "todas" is stored as 0, meaning no limit; a typed 0 is refused, so the two cannot be
  // confused.
  EXPECT_EQ(options.maxEpochs, 0);
  EXPECT_EQ(options.maxSatellites, 12);
  EXPECT_EQ(options.interval, 30.0);
  EXPECT_TRUE(options.hasStart);
  // The minutes are folded into second: 10 * 60 = 600 here and 20 * 60 = 1200 for the end. The
  // start is written with a 'T' and the end with a blank, so both separators are covered.
  EXPECT_EQ(options.start.second, 600.0);
  EXPECT_EQ(options.end.second, 1200.0);
}

// --opcao=valor is the same option as --opcao valor; the value may hold '='.
TEST(CommandLine, OptionsAlsoTakeTheirValueAfterAnEqualsSign) {
  CommandLine command;
  std::string message;
  ASSERT_TRUE(parseCommandLine(
      {"obs", "--codigo=P2", "in.o", "--epocas=todas", "out.o", "--satelites=12", "--intervalo",
       "30", "--inicio=2005-04-02T00:10:00", "--fim=2005-04-02 00:20:00"},
      command, message))
      << message;
  EXPECT_EQ(command.input, "in.o");
  EXPECT_EQ(command.output, "out.o");
  const ObservationOptions& options = command.observation;
  EXPECT_EQ(options.code, "P2");
  EXPECT_EQ(options.maxEpochs, 0);
  EXPECT_EQ(options.maxSatellites, 12);
  EXPECT_EQ(options.interval, 30.0);
  EXPECT_EQ(options.start.second, 600.0);
  EXPECT_EQ(options.end.second, 1200.0);
  // A file whose name holds '=' is still a file.
  ASSERT_TRUE(parseCommandLine({"obs", "a=b.o", "out.o"}, command, message)) << message;
  EXPECT_EQ(command.input, "a=b.o");
}

TEST(CommandLine, DefaultsAreTheProgramsCapacity) {
  CommandLine command;
  std::string message;
  ASSERT_TRUE(parseCommandLine({"obs", "a", "b"}, command, message));
  EXPECT_EQ(command.observation.code, "C1");
  EXPECT_EQ(command.observation.maxEpochs, 30);
  EXPECT_EQ(command.observation.maxSatellites, 20);
  EXPECT_FALSE(command.observation.hasStart);
  // The same command object is parsed into again, so the nav call must replace what the obs call
  // left.
  ASSERT_TRUE(parseCommandLine({"nav", "a", "b"}, command, message));
  EXPECT_TRUE(command.navigation);
}

TEST(CommandLine, HelpWinsAnywhere) {
  for (const char* flag : {"--help", "-h", "--ajuda"}) {
    SCOPED_TRACE(flag);
    CommandLine command;
    std::string message;
    // The value "x" is no epoch count and both files are absent, yet the parse succeeds, so a
    // caller has to look at help before using the other fields.
    EXPECT_TRUE(parseCommandLine({"obs", "--epocas", "x", flag}, command, message));
    EXPECT_TRUE(command.help);
  }
}

TEST(CommandLine, RefusesWhatItCannotTake) {
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  };
  // Each row pairs arguments with a fragment the message must contain. Satellite counts 0 and 100
  // sit just outside the range 1 to 99. The "--epocas=" row shows that an empty value after the
  // sign is taken as the value, not replaced by the next argument "a". The two duplicate rows mix
  // both spellings, and the second repeats the same number to show that equal values are refused
  // too.
  const Case kCases[] = {
      {{}, "falta o subcomando"},
      {{"conv", "a", "b"}, "subcomando 'conv' desconhecido"},
      {{"obs", "a"}, "esperados 2 arquivos"},
      {{"obs", "a", "b", "c"}, "esperados 2 arquivos"},
      {{"obs", "--codigo", "L1", "a", "b"}, "codigo 'L1' invalido"},
      {{"obs", "--codigo", "C7Q", "a", "b"}, "codigo 'C7Q' invalido"},
      {{"obs", "--epocas", "0", "a", "b"}, "numero de epocas '0' invalido"},
      {{"obs", "--epocas", "3x", "a", "b"}, "numero de epocas '3x' invalido"},
      {{"obs", "--satelites", "100", "a", "b"}, "de 1 a 99"},
      {{"obs", "--satelites", "0", "a", "b"}, "de 1 a 99"},
      {{"obs", "--intervalo", "0", "a", "b"}, "intervalo '0' invalido"},
      {{"obs", "--intervalo", "-5", "a", "b"}, "intervalo '-5' invalido"},
      {{"obs", "--inicio", "ontem", "a", "b"}, "data 'ontem' invalida"},
      {{"obs", "--inicio", "2005-04-02T01:00:00", "--fim", "2005-04-02T00:00:00", "a", "b"},
       "--fim antes de --inicio"},
      {{"obs", "a", "b", "--epocas"}, "falta o valor de --epocas"},
      {{"obs", "--rapido", "a", "b"}, "opcao '--rapido' desconhecida"},
      {{"nav", "--codigo", "P1", "a", "b"}, "nav so tem --membro"},
      {{"obs", "--epocas=", "a", "b"}, "numero de epocas '' invalido"},
      {{"obs", "--codigo=X9", "a", "b"}, "codigo 'X9' invalido"},
      {{"obs", "--rapido=1", "a", "b"}, "opcao '--rapido' desconhecida"},
      {{"nav", "--epocas=5", "a", "b"}, "nav so tem --membro"},
      // A second value would silently win over the first.
      {{"obs", "--codigo", "C1", "a", "--codigo=P2", "b"}, "opcao --codigo dada duas vezes"},
      {{"obs", "--epocas=3", "--epocas", "3", "a", "b"}, "opcao --epocas dada duas vezes"},
  };
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.message);
    // Fresh for every row, so a message left by an earlier refusal cannot satisfy a later one.
    CommandLine command;
    std::string message;
    EXPECT_FALSE(parseCommandLine(row.arguments, command, message));
    EXPECT_NE(message.find(row.message), std::string::npos) << message;
  }
}

TEST(CommandLine, UsageIsAsciiAndNamesEveryOption) {
  const std::string usage = usageText();
  // Bytes of accented letters fail whether char is signed (negative) or not (above 126); the
  // failure prints the code, since the raw byte might not display.
  for (const char c : usage) EXPECT_TRUE(c == '\n' || (c >= 32 && c < 127)) << int(c);
  for (const char* option : {"obs", "nav", "--codigo", "--inicio", "--fim", "--intervalo",
                             "--epocas", "--satelites", "ordem do"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// The program itself, run through the shell with its output in a fresh folder.
class Program : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders; the removal below clears leftovers from an earlier process that had the same id.
    folder_ = std::filesystem::temp_directory_path() /
              ("tavorin-prep-test-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Exit status of the program with the arguments; stdout and stderr kept.
  int run(const std::string& arguments) {
    // The arguments are pasted in as they are, so callers put their own single quotes around
    // paths. Each run truncates both capture files, so out() and err() speak only of the latest
    // run.
    const std::string command = std::string("'") + TAVORIN_PREP_PROGRAM + "' " + arguments +
                                " > '" + path("stdout") + "' 2> '" + path("stderr") + "'";
    const int status = std::system(command.c_str());
    // The value from system() is a wait status, not the exit code; -1 marks an abnormal end and
    // matches no status a test expects.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }
  std::string out() const { return prep_test::readFile(path("stdout")); }
  std::string err() const { return prep_test::readFile(path("stderr")); }

  std::filesystem::path folder_;
};

TEST_F(Program, HelpGoesToStandardOutput) {
  EXPECT_EQ(run("--help"), 0);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // check.
  EXPECT_EQ(out().rfind("Uso: tavorin-prep obs", 0), 0u);
  EXPECT_EQ(err(), "");
}

TEST_F(Program, UsageErrorsExitWithTwo) {
  EXPECT_EQ(run(""), 2);
  EXPECT_NE(err().find("falta o subcomando"), std::string::npos);
  // Input and output are the same shared fixture, so the refusal has to come before anything is
  // written.
  EXPECT_EQ(run("obs '" + prep_test::fixturePath("good_v2.o") + "' '" +
                prep_test::fixturePath("good_v2.o") + "'"),
            2);
  EXPECT_NE(err().find("o mesmo arquivo"), std::string::npos);
}

TEST_F(Program, ConvertsAndReportsWhatWasDropped) {
  EXPECT_EQ(run("obs '" + prep_test::fixturePath("good_v2.o") + "' '" + path("out.o") + "'"), 0);
  EXPECT_EQ(err(), "");
  const std::string report = out();
  EXPECT_NE(report.find("Epocas escritas: 3, com 16 satelites"), std::string::npos) << report;
  EXPECT_NE(report.find("satelites de outros sistemas (nao GPS): 1"), std::string::npos);
  EXPECT_NE(report.find("eventos (flags 2 a 5): 1, com 2 registros especiais"), std::string::npos);
  EXPECT_NE(report.find("ficam os primeiros na ordem do arquivo"), std::string::npos);
  // The second line is left out on both sides, so it may differ between runs while the rest must
  // match exactly.
  EXPECT_EQ(prep_test::withoutSecondLine(prep_test::readFile(path("out.o"))),
            prep_test::withoutSecondLine(
                prep_test::readFile(prep_test::fixturePath("good_v2.o.expected"))));
  EXPECT_FALSE(prep_test::fileExists(path("out.o.parcial")));
  // This run overwrites the captured stdout, which is why the obs report was copied into a string
  // first.
  EXPECT_EQ(run("nav '" + prep_test::fixturePath("good_v3.n") + "' '" + path("out.n") + "'"), 0);
  EXPECT_NE(out().find("Registros GPS escritos: 2"), std::string::npos);
}

// The report ties the program's Epoca 1 and Epoca n to their times, and says when more
// epochs were written than the program reads.
TEST_F(Program, ReportsTheSpanWrittenAndWarnsPastThirtyEpochs) {
  // The two counts straddle the limit: 30 must pass without the warning and 31 must bring it.
  for (const int epochs : {30, 31}) {
    SCOPED_TRACE(epochs);
    std::vector<prep_test::SourceEpoch> source;
    for (int k = 0; k < epochs; ++k) {
      // Two epochs per hour, 30 s apart. The integer division 30 * (k % 2) / 60 is 0 for both
      // parities, so the minute stays 0: k = 29 gives 14:00:30 and k = 30 gives 15:00:00.
      source.push_back({prep_test::epochStart(k / 2, 30 * (k % 2) / 60, 30.0 * (k % 2)),
                        {{5, "21000000.125"}},
                        ""});
    }
    const std::string input = path("in.o");
    std::FILE* file = std::fopen(input.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string text = prep_test::rinex2File(source);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Without --epocas=todas the default of 30 would cut the second file short, and its warning
    // could not appear.
    ASSERT_EQ(run("obs --epocas=todas '" + input + "' '" + path("out.o") + "'"), 0) << err();
    // Epoch k at k/2 hours and 30 s when k is odd: the last is 14:00:00 or 15:00:00.
    const std::string last = epochs == 30 ? "2021-01-01 14:00:30.0000000 (Epoca 30)"
                                          : "2021-01-01 15:00:00.0000000 (Epoca 31)";
    EXPECT_NE(out().find("Intervalo escrito: 2021-01-01 00:00:00.0000000 (Epoca 1 do tavorin) a " +
                         last + "\n"),
              std::string::npos)
        << out();
    const bool warned =
        err().find("31 epocas escritas, mas o tavorin le no maximo 30") != std::string::npos;
    EXPECT_EQ(warned, epochs == 31) << err();
  }
}

// A file cut inside its last epoch converts the others: a warning with the line, status 0.
TEST_F(Program, FileCutInsideItsLastEpochWarnsAndSucceeds) {
  std::string text = prep_test::rinex2File(
      {{prep_test::epochStart(0, 0, 0.0), {{5, "21000000.125"}}, ""},
       {prep_test::epochStart(0, 0, 30.0), {{5, "21000000.250"}, {7, "22000000.5"}}, ""}});
  // Starting at size() - 2 steps over the final newline, so the search finds the one ending the
  // line before. With "a\nb\n" it starts at 2, finds 1 and keeps "a\n". The second epoch still
  // announces two satellites but now carries one.
  text = text.substr(0, text.rfind('\n', text.size() - 2) + 1);  // the last satellite's line
  const long cutLine =
      1 +
      static_cast<long>(std::count(
          text.begin(),
          text.begin() + static_cast<long>(text.find(prep_test::epochStart(0, 0, 30.0))), '\n'));
  const std::string input = path("in.o");
  std::FILE* file = std::fopen(input.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  EXPECT_EQ(run("obs '" + input + "' '" + path("out.o") + "'"), 0) << err();
  EXPECT_NE(err().find("termina dentro da epoca da linha " + std::to_string(cutLine)),
            std::string::npos)
      << err();
  // Satellite 5 of the cut epoch was complete, yet it is not counted: an unfinished epoch is
  // dropped whole.
  EXPECT_NE(out().find("Epocas escritas: 1, com 1 satelites"), std::string::npos) << out();
}

TEST_F(Program, MalformedInputLeavesTheOutputUntouched) {
  // Existing content makes the check stronger than an absent file would: a run that truncated the
  // output before failing would be caught.
  const std::string before = "conteudo anterior\n";
  std::FILE* file = std::fopen(path("out.o").c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs(before.c_str(), file);
  std::fclose(file);
  EXPECT_EQ(
      run("obs '" + prep_test::fixturePath("bad/obs_bad_value.o") + "' '" + path("out.o") + "'"),
      1);
  EXPECT_NE(err().find("erro na linha 6 de"), std::string::npos) << err();
  EXPECT_NE(err().find("nada foi gravado"), std::string::npos);
  EXPECT_EQ(prep_test::readFile(path("out.o")), before);
  EXPECT_FALSE(prep_test::fileExists(path("out.o.parcial")));
}

TEST_F(Program, FilesThatCannotBeOpenedAreNamed) {
  EXPECT_EQ(run("obs '" + path("absent.o") + "' '" + path("out.o") + "'"), 1);
  EXPECT_NE(err().find("nao foi possivel abrir"), std::string::npos);
  // The input is a good fixture, so the failure can only come from the output, whose parent
  // folders do not exist.
  EXPECT_EQ(
      run("nav '" + prep_test::fixturePath("good_v2.n") + "' '" + path("no/such/out.n") + "'"), 1);
  EXPECT_NE(err().find("nao foi possivel criar"), std::string::npos);
}

// A pipe or device named as the output is written in place, never replaced by a renamed file.
TEST_F(Program, OutputThatIsNotARegularFileStaysWhatItIs) {
  const std::string fifo = path("pipe.o");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open here, so the program's open does not wait; the converted fixture fits in the
  // pipe's buffer, so its writes do not wait either.
  const int pipe = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  EXPECT_EQ(run("obs '" + prep_test::fixturePath("good_v2.o") + "' '" + fifo + "'"), 0);
  std::string converted;
  char block[4096];
  // This descriptor is also open for writing, so the pipe never reports end of file. O_NONBLOCK
  // makes read return -1 once the pipe is empty, which ends the loop; without it the last read
  // would wait forever. The descriptor must also stay open from before the run until here, because
  // the pipe's data is discarded when its last holder closes.
  for (ssize_t got; (got = ::read(pipe, block, sizeof block)) > 0;) converted.append(block, got);
  ::close(pipe);
  EXPECT_EQ(prep_test::withoutSecondLine(converted),
            prep_test::withoutSecondLine(
                prep_test::readFile(prep_test::fixturePath("good_v2.o.expected"))));
  std::error_code ignored;
  // With the error code argument a failed lookup returns false instead of throwing, so a vanished
  // pipe shows up as a failed expectation.
  EXPECT_TRUE(std::filesystem::is_fifo(fifo, ignored));
  EXPECT_FALSE(prep_test::fileExists(fifo + ".parcial"));
}

}  // namespace
