// --help, --version and wrong command lines of every program, as a user types them.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace virk::e2e {
namespace {

struct ProgramCase {
  std::string name;
  std::string path;
};

std::vector<ProgramCase> Programs() {
  std::vector<ProgramCase> programs{{"virk-cli", CliPath()},
                                    {"virk-target", TargetPath()},
                                    {"virk-dap", VIRK_BINARY_DIR "/apps/virk-dap/virk-dap"}};
#ifdef VIRK_GUI_PATH
  programs.push_back({"virk", VIRK_GUI_PATH});
#endif
  return programs;
}

CliResult RunProgram(const TempDir& dir, const std::string& path, std::vector<std::string> args) {
  args.insert(args.begin(), path);
  Process process(dir.Path(), args);
  // The GUI must answer before it opens a window: a window would wait for the timeout.
  return process.Finish(20000);
}

TEST(CommandLine, HelpAndVersionAnswerOnStandardOutputAndSucceed) {
  TempDir dir;
  for (const ProgramCase& program : Programs()) {
    for (const std::string option : {"--help", "-h"}) {
      const CliResult help = RunProgram(dir, program.path, {option});
      EXPECT_EQ(help.exitCode, 0) << program.name << ' ' << option;
      EXPECT_EQ(help.out.rfind("Usage: " + program.name + " ", 0), 0u) << help.out;
      EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
      EXPECT_EQ(help.err, "") << program.name;
    }
    const CliResult version = RunProgram(dir, program.path, {"--version"});
    EXPECT_EQ(version.exitCode, 0) << program.name;
    EXPECT_EQ(version.out.substr(0, version.out.find('\n')), program.name + " (VIRK) " VIRK_VERSION_TEXT);
  }
}

TEST(CommandLine, WrongCommandLinesGiveAShortUsageAndExitCode2) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    std::string problem;
  };
  const std::vector<Case> common{
      {{"--no-such-option"}, "unrecognized option '--no-such-option'"},
      {{"-z"}, "unrecognized option '-z'"},
      {{"--simulate"}, "option '--simulate' requires an argument"},
  };
  for (const ProgramCase& program : Programs()) {
    std::vector<Case> cases = common;
    // Neither has --simulate.
    if (program.name == "virk-target" || program.name == "virk-dap") cases.erase(cases.end() - 1);
    if (program.name == "virk" || program.name == "virk-cli") {
      cases.push_back({{"--line-rate", "fast"},
                       "--line-rate takes a rate in bits a second (0: the fastest that works), not 'fast'"});
      cases.push_back({{"--line-rate", "-5"},
                       "--line-rate takes a rate in bits a second (0: the fastest that works), not '-5'"});
    }
    cases.push_back({{"--version", "--help"}, ""});  // the first of them answers
    for (const Case& c : cases) {
      const CliResult r = RunProgram(dir, program.path, c.args);
      if (c.problem.empty()) {
        EXPECT_EQ(r.exitCode, 0) << program.name;
        continue;
      }
      EXPECT_EQ(r.exitCode, 2) << program.name << ' ' << c.args[0];
      // Three lines: the problem, the synopsis, where to read more.
      const std::string head = program.name + ": " + c.problem + "\nUsage: " + program.name + " ";
      const std::string tail = "\nTry '" + program.name + " --help' for more information.\n";
      EXPECT_EQ(r.err.rfind(head, 0), 0u) << r.err;
      EXPECT_TRUE(r.err.ends_with(tail)) << r.err;
      EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 3) << r.err;
      EXPECT_EQ(r.out, "") << program.name;
    }
  }
}

// A wait for MS that is not a number of milliseconds is a wrong command line, not a command of
// its own or a wait that ends at once.
TEST(CommandLine, WaitTakesMillisecondsThatFit) {
  TempDir dir;
  for (const char* ms : {"99999999999999", "-5", "1x"}) {
    const CliResult r = RunProgram(dir, CliPath(), {"wait", ms, "state"});
    EXPECT_EQ(r.exitCode, 2) << ms;
    EXPECT_EQ(r.err.rfind("usage: virk-cli wait [MS]", 0), 0u) << r.err;
    EXPECT_EQ(r.out, "") << ms;
  }
  const CliResult fine = RunProgram(dir, CliPath(), {"wait", "0", "wait", "state"});
  EXPECT_EQ(fine.exitCode, 0) << fine.err;
}

}  // namespace
}  // namespace virk::e2e
