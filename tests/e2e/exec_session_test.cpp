// Execution control end to end: scripted virk-cli sessions against virk-target.
#include <chrono>
#include <cstdio>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "exec_programs.h"

namespace virk::e2e {
namespace {

constexpr std::uint32_t BreakWord = 0x5CFC1200;

// One program on the simulated board, answered by the simulator's own kernel or by the open
// kernel's PASM running on the chip, and a session script run against it.
class ExecSession : public ::testing::TestWithParam<const char*> {
 protected:
  TempDir dir;
  std::string source;
  std::unique_ptr<Target> target;

  void Start(const char* program) {
    source = program;
    const auto file = dir.Write("prog.spin", source);
    target = std::make_unique<Target>(std::vector<std::string>{"--kernel", GetParam(), file.string()});
    ASSERT_TRUE(target->Started()) << target->Error();
  }
  // The script's first line loads the program's listing over the open link.
  Output Session(const std::string& script) {
    const CliResult r =
        RunCli(dir.Path(), {"--port", target->Device()}, "listing prog.spin\n" + WithMirrorChecks(script));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    last = r;
    return ParseOutput(r.out);
  }
  std::string Row(const std::string& text) const {
    const int row = RowOf(source, text);
    EXPECT_GE(row, 0) << text;
    return std::to_string(row);
  }
  CliResult last;
};

std::string Pc(int address) {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

TEST_P(ExecSession, SteppingEveryWay) {
  using namespace stepping;
  Start(SteppingProgram);
  const Output out = Session(
      "state\n"
      // mov, then the loop: add, djnz back (both temporary breakpoints), three times
      "step\nwait\nstate\n"
      "step\nwait\nstep\nwait\nstate\ncog\n"
      "step\nwait\nstep\nwait\nstep\nwait\nstep\nwait\nstate\ncog\n"
      // to the WAITCNT: a NOP step
      "step\nwait\nstep\nwait\nstate\nstep\nstate\nwait\nstate\n"
      // step over a CALL; step over a CALL with WZ goes in; then out with the RET
      "step-over\nwait\nstate\ncog\n"
      "step-over\nwait\nstate\nstep\nwait\nstep\nwait\nstate\n"
      // a jump through a register
      "step\nwait\nstep\nwait\nstate\ncog\nlisting\n");
  ASSERT_EQ(out.states.size(), 11u) << last.out << last.err;
  ASSERT_EQ(out.cogs.size(), 4u);

  EXPECT_EQ(out.states[0].pc, Pc(Entry));
  EXPECT_EQ(out.states[1].pc, Pc(Loop));
  EXPECT_EQ(out.states[1].field1, "Break");
  EXPECT_EQ(out.states[1].field0.rfind("PC=$00D  Z=", 0), 0u) << out.states[1].field0;
  EXPECT_EQ(out.states[1].runState, 0);

  // The DJNZ went back into its loop; both temporary breakpoints are gone again.
  EXPECT_EQ(out.states[2].pc, Pc(Loop));
  const auto& cog1 = out.cogs[0].words;
  EXPECT_NE(cog1[Loop], BreakWord);
  EXPECT_NE(cog1[MovTime], BreakWord);
  EXPECT_EQ(cog1[Count], 1u);
  // Out of the loop on the third DJNZ: stopped on the next-address breakpoint.
  EXPECT_EQ(out.states[3].pc, Pc(MovTime));
  const auto& cog2 = out.cogs[1].words;
  EXPECT_EQ(cog2[Count], 3u);
  for (int a = 12; a < 0x22; ++a) EXPECT_NE(cog2[a], BreakWord) << a;

  EXPECT_EQ(out.states[4].pc, Pc(Waitcnt));
  // state after a step waits for it: the WAITCNT went as a NOP.
  EXPECT_EQ(out.states[5].pc, Pc(Call));
  EXPECT_EQ(out.states[5].runState, 0);
  EXPECT_EQ(out.states[6].pc, Pc(Call));
  EXPECT_EQ(out.states[6].field1, "Break");

  // Stepped over: the subroutine ran and the cog stopped after the call.
  EXPECT_EQ(out.states[7].pc, Pc(CallWz));
  EXPECT_EQ(out.cogs[2].words[Calls], 1u);
  // With WZ the call is stepped into.
  EXPECT_EQ(out.states[8].pc, Pc(Routine));
  EXPECT_EQ(out.states[9].pc, Pc(MovVector));

  EXPECT_EQ(out.states[10].pc, Pc(Jumped));
  EXPECT_EQ(out.cogs[3].words[Count], 3u);  // the add after the jump was skipped
  EXPECT_EQ(out.cogs[3].words[Calls], 2u);

  // The current line is marked in the listing, and only there.
  ASSERT_EQ(out.listings.size(), 2u);
  const ListingBlock& listing = out.listings[1];
  for (const ListingRowOut& row : listing.rows) {
    const bool current = row.text0.rfind(Pc(Jumped) + " ", 0) == 0;
    EXPECT_EQ(row.back0 == "E0ECA0", current) << row.text0 << " " << row.back0;
  }
}

TEST_P(ExecSession, RunToBreakpointStepOffItAndStop) {
  using namespace loop;
  Start(LoopProgram);
  const Output out = Session("select " + Row("done ") +
                             "\ntoggle-bp\n"
                             "run\nstate\nwait\nstate\nlisting\n"
                             // from the planted breakpoint a run steps
                             "run\nstate\nwait\nstate\n"
                             // and then runs on, forever
                             "run\nstate\nwait 400\nstate\n"
                             "stop\nstate\ncog\nlisting\n");
  ASSERT_EQ(out.states.size(), 7u) << last.out << last.err;
  EXPECT_EQ(out.states[0].field1, "Run..");
  EXPECT_EQ(out.states[0].runState, 1);
  EXPECT_EQ(out.states[1].pc, Pc(Done));
  EXPECT_EQ(out.states[1].runState, 0);
  EXPECT_EQ(out.states[1].field0, "PC=$010  Z=1 C=0");
  EXPECT_EQ(out.states[1].field1, "Break");

  ASSERT_EQ(out.listings.size(), 3u);
  const ListingRowOut* doneRow = out.listings[1].RowAt(Done);
  ASSERT_NE(doneRow, nullptr);
  EXPECT_EQ(doneRow->back0, "E0ECA0");
  EXPECT_TRUE(doneRow->checked);
  const ListingRowOut* entryRow = out.listings[1].RowAt(Entry);
  ASSERT_NE(entryRow, nullptr);
  EXPECT_NE(entryRow->back0, "E0ECA0");

  // state waits for the step.
  EXPECT_EQ(out.states[2].pc, Pc(Forever));
  EXPECT_EQ(out.states[2].field1, "Break");
  EXPECT_EQ(out.states[3].pc, Pc(Forever));
  EXPECT_EQ(out.states[3].field1, "Break");

  EXPECT_EQ(out.states[4].field1, "Run..");
  EXPECT_EQ(out.states[5].runState, 1);  // nothing stops it

  EXPECT_EQ(out.states[6].pc, Pc(Entry));
  EXPECT_EQ(out.states[6].runState, 0);
  EXPECT_EQ(out.states[6].field1, "Stopped");
  // The kernel set the cog back to the program as loaded.
  const auto& cog = out.cogs[0].words;
  EXPECT_EQ(cog[Count], 0u);
  EXPECT_EQ(cog[Spins], 0u);
  EXPECT_NE(cog[Done], BreakWord);
  EXPECT_EQ(out.listings[2].RowAt(Entry)->back0, "E0ECA0");
}

TEST_P(ExecSession, WatchpointRunsOnTenTimesBeforeTheBreakpoint) {
  using namespace loop;
  Start(LoopProgram);
  const Output out = Session("select " + Row("loop ") + "\ntoggle-wp\nselect " + Row("done ") +
                             "\ntoggle-bp\n"
                             "run\nwait 2000\nstate\ncog\n"
                             "wait 30000\nstate\ncog\nlisting\n");
  ASSERT_EQ(out.states.size(), 2u) << last.out << last.err;
  // Part way: stopped on the watchpoint at least once and going on by itself.
  EXPECT_NE(out.states[0].runState, 0);
  EXPECT_EQ(out.states[0].field0, "PC=$00D  Z=0 C=0");
  EXPECT_LT(out.cogs[0].words[Count], 10u);

  EXPECT_EQ(out.states[1].pc, Pc(Done));
  EXPECT_EQ(out.states[1].field1, "Break");
  EXPECT_EQ(out.cogs[1].words[Count], 10u);
  EXPECT_EQ(out.cogs[1].words[Result], 0u);
  const ListingRowOut* watch = out.listings[1].RowAt(Loop);
  ASSERT_NE(watch, nullptr);
  EXPECT_EQ(watch->front0, "00C300");
  EXPECT_TRUE(watch->checked);
}

TEST_P(ExecSession, BreakpointsByCogAddress) {
  using namespace loop;
  Start(LoopProgram);
  const Output out = Session("toggle-wp $" + Pc(Loop) + "\ntoggle-bp $" + Pc(Done) +
                             "\nlisting\n"
                             // the watchpoint goes again: the run stops only at the breakpoint
                             "toggle-wp $" +
                             Pc(Loop) + "\nrun\nwait\nstate\ncog\nlisting\n");
  ASSERT_EQ(out.listings.size(), 3u) << last.out << last.err;
  EXPECT_TRUE(out.listings[1].RowAt(Loop)->checked);
  EXPECT_EQ(out.listings[1].RowAt(Loop)->front0, "00C300");
  EXPECT_TRUE(out.listings[1].RowAt(Done)->checked);
  EXPECT_NE(out.listings[1].RowAt(Done)->front0, "00C300");
  ASSERT_EQ(out.states.size(), 1u);
  EXPECT_EQ(out.states[0].pc, Pc(Done));
  EXPECT_EQ(out.states[0].field1, "Break");
  EXPECT_EQ(out.cogs[0].words[Count], 10u);
  EXPECT_FALSE(out.listings[2].RowAt(Loop)->checked);

  // An address no row holds, and one that is no cog address.
  const CliResult none =
      RunCli(dir.Path(), {"--port", target->Device()}, "listing prog.spin\ntoggle-bp $1FF\n");
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("Error: no row of the listing holds $1FF"), std::string::npos) << none.err;
  const CliResult bad =
      RunCli(dir.Path(), {"--port", target->Device()}, "listing prog.spin\ntoggle-wp $200\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_NE(bad.err.find("usage: virk-cli toggle-wp [$ADDR]"), std::string::npos) << bad.err;
}

TEST_P(ExecSession, SetAddressThenStepFromThere) {
  using namespace loop;
  Start(LoopProgram);
  const Output out = Session("set-address\nstate\nselect " + Row("done ") +
                             "\nset-address\nstate\nlisting\nstep\nwait\nstate\ncog\n");
  ASSERT_EQ(out.states.size(), 3u) << last.out << last.err;
  EXPECT_EQ(out.states[0].field1, "Select a line (click on Addr)");
  EXPECT_EQ(out.states[0].pc, Pc(Entry));
  EXPECT_EQ(out.states[1].pc, Pc(Done));
  EXPECT_EQ(out.states[1].field1, "Actual Address set to 10");
  EXPECT_EQ(out.listings[1].RowAt(Done)->back0, "E0ECA0");
  EXPECT_NE(out.listings[1].RowAt(Entry)->back0, "E0ECA0");
  EXPECT_EQ(out.states[2].pc, Pc(Forever));
}

TEST_P(ExecSession, ModifiedInstructionWarning) {
  Start(ModifiedProgram);
  const std::string warning = "Don't set Breakpoints on modified instructions";
  const Output out = Session(
      // one flagged row, then unchecked again
      "select " + Row("routine_ret") + "\ntoggle-bp\nstate\nlisting\ntoggle-bp\nstate\nlisting\n" +
      // two flagged rows; unchecking one leaves its cell
      "toggle-bp\nselect " + Row("#0-0") + "\ntoggle-bp\nstate\nselect " + Row("routine_ret") +
      "\ntoggle-bp\nstate\nlisting\n");
  ASSERT_EQ(out.states.size(), 4u) << last.out << last.err;
  ASSERT_EQ(out.listings.size(), 4u);
  const std::string subRet = Row("routine_ret"), jump = Row("#0-0");
  auto row = [](const ListingBlock& l, const std::string& r) { return l.rows.at(std::stoul(r)); };

  EXPECT_EQ(out.states[0].field1, warning);
  EXPECT_EQ(row(out.listings[1], subRet).back1, "AEAFFF");
  EXPECT_EQ(out.states[1].field1, "");
  EXPECT_EQ(row(out.listings[2], subRet).back1, "-");

  EXPECT_EQ(out.states[2].field1, warning);
  EXPECT_EQ(out.states[3].field1, warning);  // the other row is still checked
  EXPECT_FALSE(row(out.listings[3], subRet).checked);
  EXPECT_EQ(row(out.listings[3], subRet).back1, "AEAFFF");
  EXPECT_EQ(row(out.listings[3], jump).back1, "AEAFFF");
  EXPECT_EQ(row(out.listings[3], Row("call ")).back1, "-");
}

// Headless debugging on the simulated board, as a CI check of a routine would run it.
TEST(ScriptedSimulation, RoutineLeavesItsResult) {
  using namespace loop;
  TempDir dir;
  const std::string source = LoopProgram;
  dir.Write("prog.spin", source);
  const CliResult r =
      RunCli(dir.Path(), {"--simulate", "prog.spin"},
             "select " + std::to_string(RowOf(source, "forever ")) + "\ntoggle-bp\nrun\nwait\nstate\ncog\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const Output out = ParseOutput(r.out);
  ASSERT_EQ(out.states.size(), 1u) << r.out;
  EXPECT_EQ(out.states[0].pc, "011");
  EXPECT_EQ(out.states[0].field1, "Break");
  ASSERT_EQ(out.cogs.size(), 1u);
  EXPECT_EQ(out.cogs[0].words[Result], 10u);
}

// A command given while a step is on its way waits for it; one that needs the kernel while the
// cog runs freely fails and ends the script.
TEST_P(ExecSession, CommandsWaitForAStepInFlightAndRefuseARunningCog) {
  using namespace loop;
  Start(LoopProgram);
  const Output out = Session("select " + Row("done ") +
                             "\ntoggle-bp\n"
                             "step\nstep\nstep\nstate\ncog\n"
                             "step\nrun\nwait\nstate\n");
  EXPECT_EQ(last.err, "");
  ASSERT_EQ(out.states.size(), 2u) << last.out << last.err;
  // The mov, the add and the DJNZ back into the loop, each carried out.
  EXPECT_EQ(out.states[0].pc, Pc(Loop));
  EXPECT_EQ(out.states[0].runState, 0);
  EXPECT_EQ(out.states[0].field1, "Break");
  ASSERT_EQ(out.cogs.size(), 1u);
  EXPECT_EQ(out.cogs[0].words[Count], 1u);
  EXPECT_EQ(out.cogs[0].words[Count - 1], 9u);  // n
  // The run after the step went to the breakpoint.
  EXPECT_EQ(out.states[1].pc, Pc(Done));
  EXPECT_EQ(out.states[1].field1, "Break");

  Start(LoopProgram);
  for (const char* command : {"step", "dump"}) {
    const CliResult r = RunCli(dir.Path(), {"--port", target->Device()},
                               "listing prog.spin\nrun\n" + std::string(command) + "\nstate\n");
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(r.err, "Error: the cog is running\n") << command;
    EXPECT_TRUE(ParseOutput(r.out).states.empty()) << r.out;
    // The next session finds the cog as this one left it, running: stop it.
    EXPECT_EQ(RunCli(dir.Path(), {"--port", target->Device()}, "listing prog.spin\nstop\n").exitCode, 0);
  }
}

TEST_P(ExecSession, TargetGoingAwayWhileRunning) {
  using namespace loop;
  Start(LoopProgram);
  const std::string script = "listing prog.spin\nrun\nstate\nwait 20000\nstate\nstop\nstate\nstep\nstate\n";
  dir.Write("session.script", script);
  Process cli(dir.Path(),
              {CliPath(), "--port", target->Device(), "--script", (dir.Path() / "session.script").string()});
  ASSERT_TRUE(cli.WaitForOutput("Field1\tRun..", 60000));
  target->Kill();
  // The wait notices, and the script ends there: nothing after it could reach the cog.
  const CliResult r = cli.Finish(60000);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.err, "Error: COM port lost\n");
  const Output out = ParseOutput(r.out);
  ASSERT_EQ(out.states.size(), 1u) << r.out << r.err;
  EXPECT_EQ(out.states[0].field1, "Run..");
}

INSTANTIATE_TEST_SUITE_P(Kernels, ExecSession, ::testing::Values("native", "pasm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace virk::e2e
