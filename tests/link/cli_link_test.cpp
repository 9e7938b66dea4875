// virk-cli --port against a kernel peer: what each link command prints and how a
// failed open ends.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "sim/target_process.h"
#include "support/kernel_double.h"

extern char** environ;

namespace virk::test {
namespace {

struct CliRun {
  int code = -1;
  std::string out, err;
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

CliRun RunCli(std::vector<std::string> args) {
  static int serial = 0;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("virk-cli-link-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  std::filesystem::create_directories(dir);
  const std::string out = (dir / "out").string(), err = (dir / "err").string();
  args.insert(args.begin(), VIRK_BINARY_DIR "/apps/virk-cli/virk-cli");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  CliRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(out);
  run.err = Slurp(err);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(CliLink, InfoDumpAndHubPrintWhatTheKernelSent) {
  KernelDouble peer{KernelLine::Pty};
  peer.SetCog(0x1FF, 0xA5A5000F);
  const CliRun run = RunCli({"--port", peer.SlavePath(), "info", "dump", "hub", "1F0"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u + 512u + 32u);
  EXPECT_EQ(lines[0], "@$18 in MainRAM");
  EXPECT_EQ(lines[1], "000 10000000");
  EXPECT_EQ(lines[512], "1FF A5A5000F");
  std::ostringstream first;
  for (int i = 0; i < 16; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, i < 15 ? "%02X " : "%02X", peer.Hub(0x1F0 + i));
    first << byte;
  }
  EXPECT_EQ(lines[513], first.str());
  EXPECT_EQ(lines[513 + 31].size(), 16u * 3 - 1);
}

TEST(CliLink, LoadPrintsTheListingAndField0) {
  KernelDouble peer{KernelLine::Pty};
  const CliRun run =
      RunCli({"--port", peer.SlavePath(), "--cdc", "load", VIRK_SOURCE_DIR "/examples/blink.spin"});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto lines = run.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "Field0\t@$18 in MainRAM");
  EXPECT_NE(run.out.find("\t00C 1000000C\t"), std::string::npos);
  EXPECT_TRUE(run.err.empty()) << run.err;
  // The control byte 1, then the dump and the kernel information.
  EXPECT_EQ(peer.Received(),
            (std::vector<std::uint8_t>{1, 5, 0xF6, 0x56, 0x56, 5, 0xE4, 0, 0, 5, 0xE9, 0, 0}));
}

TEST(CliLink, FailedOpenExitsWith2) {
  KernelDouble peer{KernelLine::Pty};
  CliRun run = RunCli({"--port", "/dev/virk-no-such-port", "info"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "Error: COM port not found\n/dev/virk-no-such-port\n");
  EXPECT_TRUE(run.out.empty());

  run = RunCli({"--port", "0", "info"});
  EXPECT_EQ(run.code, 2);

  run = RunCli({"--port", peer.SlavePath(), "hub", "nothex"});
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(peer.Received().empty());
}

TEST(CliLink, SilentKernelFailsTheCommand) {
  KernelDouble peer{KernelLine::Pty};
  peer.SetSilent(true);
  CliRun run = RunCli({"--port", peer.SlavePath(), "dump"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "Error: no data - assembly code with Debug Kernel\nloaded in Propeller chip?\n");
  run = RunCli({"--port", peer.SlavePath(), "hub", "0"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "Error: no data 0\n");
  // The viewers that dump first fail too, instead of showing a cog never read.
  for (const char* viewer : {"pins", "cog-viewer"}) {
    SCOPED_TRACE(viewer);
    run = RunCli({"--port", peer.SlavePath(), viewer});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

// A report that comes while "wait" waits ends it with the cog stopped there.
TEST(CliLink, WaitReadsTheReportThatStopsTheCog) {
  KernelDouble peer{KernelLine::Pty};
  std::thread kernel([&peer] {
    if (peer.WaitReceived(4, 10000)) peer.Send({0x06, 0x7F, 0x86, 0x00});  // after "r"
  });
  const CliRun run = RunCli({"--port", peer.SlavePath(), "run", "wait", "10000", "state"});
  kernel.join();
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.Lines(), (std::vector<std::string>{"PC\t020", "RunState\t0", "Field0\tPC=$020  Z=0 C=1",
                                                   "Field1\tBreak"}));
}

// --simulate with a session that begins with a load runs that load only. The
// simulator here is a stand-in that names the kernel peer's terminal.
TEST(CliLink, SimulateRunsEachExchangeOnce) {
  KernelDouble peer{KernelLine::Pty};
  const auto dir = std::filesystem::temp_directory_path() / ("virk-cli-sim-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto script = dir / "virk-target";
  std::ofstream(script) << "#!/bin/sh\necho " << peer.SlavePath() << "\nexec sleep 60\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  setenv("VIRK_TARGET", script.c_str(), 1);
  const std::string source = VIRK_SOURCE_DIR "/examples/blink.spin";
  struct Case {
    std::vector<std::string> commands;
    std::vector<std::uint8_t> wire;  // the control byte 1, "d" and "i" are the load
  };
  for (const Case& c :
       {Case{{"load", source}, {1, 5, 0xF6, 0x56, 0x56, 5, 0xE4, 0, 0, 5, 0xE9, 0, 0}},
        Case{{"info"}, {1, 5, 0xF6, 0x56, 0x56, 5, 0xE4, 0, 0, 5, 0xE9, 0, 0, 5, 0xE9, 0, 0}}}) {
    SCOPED_TRACE(c.commands.front());
    peer.ClearReceived();
    std::vector<std::string> args = {"--simulate", source};
    args.insert(args.end(), c.commands.begin(), c.commands.end());
    const CliRun run = RunCli(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(peer.Received(), c.wire);
  }
  unsetenv("VIRK_TARGET");
  std::filesystem::remove_all(dir);
}

// A write the line does not take is said on standard error and ends the run.
TEST(CliLink, ALineThatTakesNoBytesEndsTheRun) {
  KernelDouble peer{KernelLine::Pty};
  peer.StopLine(true);
  const CliRun run = RunCli({"--port", peer.SlavePath(), "run", "state"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "Error: COM port not responding\n");
  EXPECT_EQ(run.out, "");
}

// upload against a board in its boot loader: the progress on standard error, a bad image
// refused before the port is opened, and the kernel's commands after the load.
TEST(CliLink, UploadLoadsTheBoardAndRefusesABadImage) {
  sim::test::TempDir dir;
  const std::string image = (dir.Path() / "blink.binary").string();
  ASSERT_EQ(RunCli({"build", VIRK_SOURCE_DIR "/examples/blink.spin", "-o", image}).code, 0);
  sim::test::TargetProcess board({"--boot", "--fast"});
  const std::string device = board.ReadDevice();
  ASSERT_FALSE(device.empty());

  const CliRun run = RunCli({"--port", device, "upload", image, "info"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("virk-cli: looking for the chip\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bytes (100%)\n"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("virk-cli: loaded\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "@$18 in MainRAM\n");

  auto bytes = Slurp(image);
  bytes[40] ^= 0x01;
  std::ofstream(dir.Path() / "bad.binary", std::ios::binary) << bytes;
  const CliRun bad = RunCli({"--port", device, "upload", (dir.Path() / "bad.binary").string(), "--eeprom"});
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("Error: " + (dir.Path() / "bad.binary").string() + ": checksum mismatch"),
            std::string::npos)
      << bad.err;
  EXPECT_EQ(bad.err.find("virk-cli: resetting"), std::string::npos) << "nothing sent";
}

// --board: the source built with the open kernel, loaded, connected and listed in one go;
// what cannot be built is said before anything is sent.
TEST(CliLink, BoardBuildsLoadsAndDebugsTheSource) {
  sim::test::TargetProcess board({"--boot", "--fast"});
  const std::string device = board.ReadDevice();
  ASSERT_FALSE(device.empty());
  const CliRun run =
      RunCli({"--board", device, VIRK_SOURCE_DIR "/examples/blink.spin", "state", "step", "state"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.err.find("virk-cli: loaded\n"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("PC\t"), std::string::npos) << run.out;
  EXPECT_NE(board.Stderr().find("loaded RAM and booted it"), std::string::npos);

  sim::test::TempDir dir;
  const auto bad = dir.Write("bad.spin", {'D', 'A', 'T', '\n', ' ', 'f', 'o', 'o', '\n'});
  const CliRun refused = RunCli({"--board", device, bad.string(), "state"});
  EXPECT_EQ(refused.code, 2);
  EXPECT_NE(refused.err.find("Error: "), std::string::npos);
  EXPECT_EQ(refused.err.find("virk-cli: resetting"), std::string::npos) << refused.err;
}

// --board with a program of objects: compiled as `build` compiles it, and the debugged cog is the
// one the program starts through the kernel object, with the mailbox (the first long of VAR) as PAR.
TEST(CliLink, BoardDebugsTheCogTheProgramStartsThroughTheKernel) {
  sim::test::TempDir dir;
  const std::string mailbox = VIRK_SOURCE_DIR "/examples/mailbox.spin";
  // The same program with its cog started in cog 5 by startcog.
  std::string text = Slurp(mailbox);
  const std::string start = "debug.start(@kernel, @request)";
  ASSERT_NE(text.find(start), std::string::npos);
  text.replace(text.find(start), start.size(), "debug.startcog(5, @kernel, @request)");
  const std::string startcog =
      dir.Write("startcog.spin", std::vector<std::uint8_t>(text.begin(), text.end()));

  sim::test::TargetProcess board({"--boot", "--fast"});
  const std::string device = board.ReadDevice();
  ASSERT_FALSE(device.empty());
  for (const std::string& source : {mailbox, startcog}) {
    const std::string image = (dir.Path() / "program.binary").string();
    const CliRun built = RunCli({"build", source, "-o", image});
    ASSERT_EQ(built.code, 0) << built.err;
    const std::string variables = "variables at $";
    const std::size_t at = built.out.find(variables);
    ASSERT_NE(at, std::string::npos) << built.out;
    const std::uint32_t vbase = std::stoul(built.out.substr(at + variables.size(), 4), nullptr, 16);

    const CliRun run = RunCli({"--board", device, source, "registers", "state"});
    ASSERT_EQ(run.code, 0) << source << run.err;
    char par[40];
    std::snprintf(par, sizeof par, "PAR\t$%08X\t%u\n", vbase, vbase);
    EXPECT_NE(run.out.find(par), std::string::npos) << source << run.out;
    EXPECT_NE(run.out.find("Field1\tsource updated\n"), std::string::npos) << source << run.out;
    // The image the board booted is the compiled program's, not the boot method's.
    EXPECT_NE(board.Stderr().find(std::to_string(Slurp(image).size()) + " bytes of program"),
              std::string::npos)
        << board.Stderr();
  }
}

// A program with Spin methods that starts no cog through the kernel runs, on a board and on the
// simulated board, and field 1 says there is nothing to debug instead of the box of a silent kernel.
TEST(CliLink, AProgramThatStartsNoKernelCogRunsWithNothingToDebug) {
  sim::test::TempDir dir;
  const std::string text = "VAR\n  long n\n\nPUB main\n  repeat\n    n++\n";
  const auto source = dir.Write("count.spin", std::vector<std::uint8_t>(text.begin(), text.end())).string();
  sim::test::TargetProcess board({"--boot", "--fast"});
  const std::string device = board.ReadDevice();
  ASSERT_FALSE(device.empty());
  for (const std::vector<std::string>& start : {std::vector<std::string>{"--board", device, source},
                                                std::vector<std::string>{"--simulate", source}}) {
    std::vector<std::string> args = start;
    args.push_back("state");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.code, 0) << start[0] << run.err;
    EXPECT_NE(
        run.out.find("Field1\tNo cog was started through the debug kernel object (its start or startcog): "
                     "the program runs, with nothing to debug\n"),
        std::string::npos)
        << start[0] << ": " << run.out;
    EXPECT_EQ(run.err.find("Error"), std::string::npos) << start[0] << ": " << run.err;
  }
  EXPECT_NE(board.Stderr().find("loaded RAM and booted it"), std::string::npos) << board.Stderr();
}

}  // namespace
}  // namespace virk::test
