// Going back on the simulated board end to end: virk-cli scripts with --simulate, the board's
// control channel taking the whole chip back, the mirror read again as after a stop there.
#include <gtest/gtest.h>

#include "e2e_support.h"
#include "exec_programs.h"

namespace virk::e2e {
namespace {

struct Simulated {
  CliResult result;
  Output out;
};

Simulated Simulate(const TempDir& dir, const std::string& source, const std::string& script,
                   const std::string& kernel = "native") {
  dir.Write("prog.spin", source);
  Simulated run;
  run.result = RunCli(dir.Path(), {"--simulate", "prog.spin", "--kernel", kernel}, WithMirrorChecks(script));
  run.out = ParseOutput(run.result.out);
  return run;
}

// The moves of the stepping session, in its order: single steps through moves, the loop's
// jumps and the WAITCNT carried out as a NOP, steps over a CALL (one over the routine, one that
// goes in), the RET and a jump through a register; one of them stands on a breakpoint.
TEST(StepBack, AfterEveryStepGivesTheDumpOfTheStopBeforeIt) {
  TempDir dir;
  std::vector<std::string> moves(9, "step");
  for (const char* move : {"step-over", "step-over", "step", "step", "step", "step"}) moves.push_back(move);
  // A breakpoint on the loop, planted by the first step (the mov): the steps meet it and step
  // off it.
  std::string script = "toggle-bp $00D\nstep\nwait\n";
  for (const std::string& move : moves)
    script += "dump\nstate\n" + move + "\nwait\nstep-back\ncheck-mirror\ndump\nstate\n" + move + "\nwait\n";
  script += "dump\nstate\n";
  const Simulated run = Simulate(dir, SteppingProgram, script);
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  ASSERT_EQ(run.out.cogs.size(), 2 * moves.size() + 1) << run.result.out;
  ASSERT_EQ(run.out.states.size(), 2 * moves.size() + 1);
  for (std::size_t i = 0; i < moves.size(); ++i) {
    SCOPED_TRACE("move " + std::to_string(i) + ": " + moves[i]);
    const StateBlock& before = run.out.states[2 * i];
    const StateBlock& back = run.out.states[2 * i + 1];
    EXPECT_EQ(back.pc, before.pc);
    EXPECT_EQ(back.field0, before.field0);
    EXPECT_EQ(back.field1, "Step Back");
    EXPECT_EQ(back.runState, 0);
    const auto& was = run.out.cogs[2 * i].words;
    const auto& is = run.out.cogs[2 * i + 1].words;
    for (std::size_t a = 0; a < was.size(); ++a) {
      // CNT goes on; the kernel's longs are its own.
      if (a == 0x1F1 || a == 8 || a == 10) continue;
      EXPECT_EQ(is[a], was[a]) << "address " << a;
    }
  }
  // The same moves again took the program where it went the first time.
  EXPECT_EQ(run.out.states.back().pc, "017");
}

TEST(StepBack, RunBackStopsAtTheBreakpointsThenAtTheOldestState) {
  using namespace loop;
  TempDir dir;
  const std::string source = LoopProgram;
  const std::string add = std::to_string(RowOf(source, "add "));
  const std::string done = std::to_string(RowOf(source, "done "));
  // Through the loop to done, then back to the add of the last round and the one before.
  const Simulated run = Simulate(dir, source,
                                 "select " + done +
                                     "\ntoggle-bp\nrun\nwait\nstate\ncog\n"
                                     "select " +
                                     add +
                                     "\ntoggle-bp\n"
                                     "run-back\nstate\ncog\nrun-back\nstate\ncog\n"
                                     "clear-bps\nrun-back\nstate\ncog\n");
  ASSERT_EQ(run.result.exitCode, 0) << run.result.err;
  ASSERT_EQ(run.out.states.size(), 4u) << run.result.out;
  ASSERT_EQ(run.out.cogs.size(), 4u);
  const std::uint32_t total = run.out.cogs[0].words[Count];
  EXPECT_EQ(run.out.states[0].pc, "010");
  EXPECT_EQ(run.out.states[1].pc, "00D");
  EXPECT_EQ(run.out.states[1].field1, "Run Back");
  EXPECT_EQ(run.out.states[2].pc, "00D");
  // Each round of the loop's add counts one.
  EXPECT_EQ(run.out.cogs[1].words[Count] + 1, total);
  EXPECT_EQ(run.out.cogs[2].words[Count] + 2, total);
  // No breakpoint: the oldest state kept, the cog as loaded.
  EXPECT_EQ(run.out.states[3].field1, "Run Back: the oldest state kept");
  EXPECT_EQ(run.out.states[3].pc, "00C");
  EXPECT_EQ(run.out.cogs[3].words[Count], 0u);
}

TEST(StepBack, RefusedWithTheReasonWhereThePastIsNotKept) {
  TempDir dir;
  const struct {
    std::vector<std::string> args;
    const char* error;
  } cases[] = {
      {{"--simulate", "prog.spin", "--kernel", "pasm"}, "--kernel pasm"},
      {{"--simulate", "prog.spin", "--kernel", "native"}, "no earlier instruction is kept"},
  };
  dir.Write("prog.spin", LoopProgram);
  for (const auto& c : cases) {
    const CliResult r = RunCli(dir.Path(), c.args, "step\nwait\nstep-back\nstep-back\n");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
  // A real board's port: nothing keeps its past.
  Target target({"--kernel", "native", (dir.Path() / "prog.spin").string()});
  ASSERT_TRUE(target.Started()) << target.Error();
  const CliResult real = RunCli(dir.Path(), {"--port", target.Device()}, "listing prog.spin\nstep-back\n");
  EXPECT_EQ(real.exitCode, 1);
  EXPECT_NE(real.err.find("Only the simulated board keeps the past"), std::string::npos) << real.err;
}

}  // namespace
}  // namespace virk::e2e
