// virk-cli --simulate SOURCE: virk-target assembles the source and runs it on a
// pseudo-terminal; the debugger loads, steps and runs it like a real board.
#include <csignal>
#include <sstream>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include "asm/assembler.h"
#include "core/commands.h"
#include "e2e_support.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/serial/termios_serial.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::e2e {
namespace {

const std::string Subroutine = VIRK_SOURCE_DIR "/examples/subroutine.spin";

// The words of "dump" output lines "AAA VVVVVVVV", by address.
std::vector<std::uint32_t> DumpedWords(const std::string& out) {
  std::vector<std::uint32_t> words(512, 0xDEADBEEF);
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() != 12 || line[3] != ' ') continue;
    words.at(std::stoul(line.substr(0, 3), nullptr, 16)) = std::stoul(line.substr(4), nullptr, 16);
  }
  return words;
}

// The simulated board answers with the simulator's own kernel or with the open kernel's PASM.
class SimulateSourceOn : public ::testing::TestWithParam<const char*> {};

TEST_P(SimulateSourceOn, TheCogHoldsTheAssembledImageAndInfoNamesItsHubAddress) {
  TempDir dir;
  const CliResult r = RunCli(dir.Path(), {"--kernel", GetParam(), "--simulate", Subroutine, "info", "dump"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The top object is at $0010; one method puts its DAT section 8 bytes further.
  EXPECT_NE(r.out.find("@$18 in MainRAM"), std::string::npos) << r.out;

  auto assembled = pasm::AssembleFile(Subroutine);
  ASSERT_TRUE(assembled.has_value());
  const auto& image = assembled.value().cogImage;
  const auto words = DumpedWords(r.out);
  // Addresses 0 to 11 are the kernel's own; the user's code follows.
  for (std::size_t a = 12; a < image.size(); ++a) EXPECT_EQ(words[a], image[a]) << "cog address " << a;
}

TEST_P(SimulateSourceOn, StepsIntoTheCallAndRunsTheLoopToABreakpoint) {
  TempDir dir;
  const CliResult r = RunCli(dir.Path(), {"--kernel", GetParam(), "--simulate", Subroutine},
                             "step\nwait\nstate\nstep\nwait\nstate\nstep\nwait\nstate\n"
                             "select 15\ntoggle-bp\nrun\nwait 5000\nstate\ndump\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Output out = ParseOutput(r.out);
  ASSERT_EQ(out.states.size(), 4u) << r.out;
  EXPECT_EQ(out.states[0].pc, "00D");
  EXPECT_EQ(out.states[1].pc, "00E");
  EXPECT_EQ(out.states[2].pc, "013");  // call #sum
  EXPECT_EQ(out.states[3].pc, "016");  // the breakpoint on sum_ret
  EXPECT_EQ(out.states[3].runState, 0);
  const auto words = DumpedWords(r.out);
  EXPECT_EQ(words[0x19], 0u);   // n counted down
  EXPECT_EQ(words[0x1A], 55u);  // total = 1 + 2 + ... + 10
}

INSTANTIATE_TEST_SUITE_P(Kernels, SimulateSourceOn, ::testing::Values("native", "pasm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

// A source whose first org has no room for the kernel: the simulator's own kernel leaves the
// program's words where they are, runs the code at 0 to 11 and breaks at a breakpoint, and
// field 1 says what a board would need.
TEST(SimulateSource, WithoutTheKernelLongsTheProgramKeepsItsFirstWords) {
  TempDir dir;
  dir.Write("low.spin",
            "DAT\n"
            "        org 0\n"
            "low     add count, #1\n"  // 0
            "        jmp #high\n"      // 1
            "        long 2, 3, 4, 5, 6, 7, 8, 9, 10, 11\n"
            "start   jmp #low\n"        // 12
            "high    add count, #10\n"  // 13
            "done    jmp #done\n"       // 14
            "count   long 0\n");        // 15
  const auto assembled = pasm::AssembleFile((dir.Path() / "low.spin").string());
  ASSERT_TRUE(assembled);
  const CliResult r =
      RunCli(dir.Path(), {"--simulate", "low.spin"}, "state\ntoggle-bp $00E\nrun\nwait\nstate\ndump\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Output out = ParseOutput(r.out);
  ASSERT_EQ(out.states.size(), 2u) << r.out;
  EXPECT_EQ(
      out.states[0].field1,
      "source updated - a real board needs twelve longs of 0 at the start of the first org for the debug "
      "kernel");
  EXPECT_EQ(out.states[1].pc, "00E");
  EXPECT_EQ(out.states[1].field1, "Break");
  const auto words = DumpedWords(r.out);
  EXPECT_EQ(words[15], 11u);  // the add at 0 and the one at 13 ran
  for (std::size_t a = 0; a < 12; ++a) EXPECT_EQ(words[a], assembled->cogImage[a]) << "cog address " << a;
}

// Cog 2 restarts the debugged cog as fast as it can: the simulator says so once and counts the
// rest, instead of a line for each.
TEST(SimulateSource, ANoteThatRepeatsIsSaidOnceAndCounted) {
  TempDir dir;
  dir.Write("flood.spin",
            "DAT\n"
            "        org 0\n"
            "kernel  long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
            "entry   cogid id\n"
            "        cmp id, #1 wz\n"
            "  if_nz jmp #restart\n"
            "        coginit launch\n"  // cog 2, from the same image in hub RAM
            "hold    jmp #hold\n"
            "restart coginit again\n"  // cog 1, over and over
            "        jmp #restart\n"
            "launch  long ($14 >> 2) << 4 | %1000\n"
            "again   long ($14 >> 2) << 4 | 1\n"
            "id      long 0\n");
  const CliResult r =
      RunCli(dir.Path(), {"--kernel", "native", "--simulate", "flood.spin"}, "run\nwait 1000\nstop\n");
  ASSERT_EQ(r.exitCode, 0) << r.err.substr(0, 2000);
  std::istringstream lines(r.err);
  int restarted = 0, counts = 0, all = 0;
  std::string line, last;
  while (std::getline(lines, line)) {
    ++all;
    if (line.find("restarted the debugged cog") != std::string::npos) ++restarted;
    if (line.rfind("virk-target: (the line above again ", 0) == 0) ++counts;
    last = line;
  }
  EXPECT_EQ(restarted, 1);
  EXPECT_LE(all, 20) << r.err.substr(0, 2000);
  // The count comes last, when the board ends.
  EXPECT_EQ(last.rfind("virk-target: (the line above again ", 0), 0u) << last;
  EXPECT_EQ(last.find("so far"), std::string::npos) << last;
}

// load on the simulated board starts it again on the loaded source, as opening one in the
// windows does; the load a session begins with runs the board it started.
TEST(SimulateSource, LoadPutsTheLoadedSourceOnTheBoard) {
  TempDir dir;
  const auto other =
      dir.Write("other.spin",
                "DAT\n        org 0\nkernel  long 0[12]\nentry   mov n, #7\n        jmp #entry\n"
                "n       long 3\n");
  const auto assembled = pasm::AssembleFile(other.string());
  ASSERT_TRUE(assembled);
  const auto starts = [](const std::string& err) {
    std::size_t n = 0;
    for (std::size_t at = err.find("virk-target: Spin source"); at != std::string::npos;
         at = err.find("virk-target: Spin source", at + 1))
      ++n;
    return n;
  };
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--simulate", Subroutine, "load", "other.spin", "dump"},
        std::vector<std::string>{"--simulate", Subroutine, "state", "load", "other.spin", "dump"}}) {
    SCOPED_TRACE(args[2]);
    const CliResult r = RunCli(dir.Path(), args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto words = DumpedWords(r.out);
    for (std::size_t a = 12; a < assembled->cogImage.size(); ++a)
      EXPECT_EQ(words[a], assembled->cogImage[a]) << "cog address " << a;
    EXPECT_EQ(starts(r.err), 2u) << r.err;
  }
  const CliResult same = RunCli(dir.Path(), {"--simulate", "other.spin", "load", "other.spin", "dump"});
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(starts(same.err), 1u) << same.err;
  EXPECT_EQ(DumpedWords(same.out)[13], assembled->cogImage[13]);
}

TEST(SimulateSource, AnAssemblyFaultEndsTheRunWithTheDiagnostic) {
  TempDir dir;
  const auto source = dir.Write("bad.spin", "DAT\n        org 0\n        mov 5, #nowhere\n");
  const CliResult r = RunCli(dir.Path(), {"--simulate", source.string(), "info"});
  EXPECT_EQ(r.exitCode, 2);
  // The diagnostic opens a line of its own, as editors expect.
  EXPECT_EQ(r.err.rfind(source.string() + ":3:17: error: undefined symbol nowhere\n", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("Error: virk-target ended with exit code 2"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace virk::e2e

namespace virk {
namespace {

// A session on headless windows whose error boxes are collected.
class SimulatedSession : public ::testing::Test {
 protected:
  SystemClock clock;
  HeadlessWindows windows;
  std::vector<std::string> errors;
  TermiosSerialPortFactory serial;
  Session s;
  SimulatorProcess simulator;

  SimulatedSession() {
    windows.errorSink = [this](const std::string& text) { errors.push_back(text); };
  }
  void TearDown() override { unsetenv("VIRK_TARGET"); }

  // The real virk-target, with the clock, the main window and the serial ports.
  void UseTheTarget() {
    setenv("VIRK_TARGET", e2e::TargetPath().c_str(), 1);
    windows.Open(MainWindow);
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.services.serial = &serial;
  }
};

// The procedure the GUI runs for --simulate, on headless windows.
TEST_F(SimulatedSession, LoadsTheSourceThroughTheLoadSequence) {
  UseTheTarget();
  s.state.comNr = 3;
  ASSERT_TRUE(StartSimulatedSession(s, simulator, e2e::Subroutine));
  EXPECT_TRUE(errors.empty());
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_EQ(s.state.sourcePath, e2e::Subroutine);
  EXPECT_EQ(s.state.comPort, s.shell.simulatorPort);
  EXPECT_EQ(s.state.comNr, 3);  // untouched
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.debugger.mirror.cogImage[12], 0xA0BFEC17u);  // mov dira, leds
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$18 in MainRAM");
  CloseLink(s);
  simulator.Stop();
}

// The board dies under an idle session: the next tick reaps it, says so, and the
// link counts as lost until one is opened again.
TEST_F(SimulatedSession, ABoardThatEndsIsReapedAndTold) {
  UseTheTarget();
  ASSERT_TRUE(StartSimulatedSession(s, simulator, e2e::Subroutine));
  const pid_t pid = simulator.Pid();
  ASSERT_EQ(kill(pid, SIGKILL), 0);
  for (int i = 0; i < 250 && errors.empty(); ++i) {
    clock.SleepMs(20);
    OnTimerTick(s);
  }
  ASSERT_EQ(errors, std::vector<std::string>{"The simulated board ended: virk-target was ended by signal 9"});
  EXPECT_FALSE(simulator.Running());
  EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1);  // reaped: no zombie left
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port lost");
  // A step now does nothing but say so again.
  CommandStep(s);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port lost");
}

TEST_F(SimulatedSession, AFailureShowsTheErrorBox) {
  setenv("VIRK_TARGET", "/nonexistent/virk-target", 1);
  s.services.windows = &windows;
  EXPECT_FALSE(StartSimulatedSession(s, simulator, e2e::Subroutine));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "virk-target not found: /nonexistent/virk-target");
  EXPECT_TRUE(s.state.comPort.empty());
}

}  // namespace
}  // namespace virk
