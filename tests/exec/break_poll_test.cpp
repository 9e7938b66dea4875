// The break poll and the watchpoint continuation.
#include "exec_fixture.h"
#include "session/shell/shell.h"

namespace virk::test {
namespace {

using namespace pasm;

class Poll : public ExecTest {
 protected:
  void SetUp() override {
    Connect();
    Load({{0x0C, Mov(1, 1), "start   mov a, #1"},
          {0x0D, DjnzImm(0x30, 0x0C), "        djnz n, #start"},
          {0x0E, Mov(2, 2), "        mov b, #2"},
          {0x10, Mov(3, 3), "here    mov c, #3"},
          {0x11, Mov(4, 4), "        mov d, #4"},
          {0x20, Mov(5, 5), "stop    mov e, #5"}});
  }
};

TEST_F(Poll, BreakAfterRunMarksScrollsAndShowsTheFlags) {
  Running();
  kernel->Send(ReportBytes(0x21, 1, 0));
  BreakPoll(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x20);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(Back0(RowOf(0x20)), CurrentLineColour);
  EXPECT_EQ(scrolls.rows, std::vector<int>{RowOf(0x20)});
  EXPECT_EQ(Field(0), "PC=$020  Z=0 C=1");
  EXPECT_EQ(Field(1), "Break");
  EXPECT_EQ(Sent(), Frame(KernelLetter::Dump, 0));
  EXPECT_FALSE(s.ui.StatusField0Raised());
}

struct FlagCase {
  Bytes report;
  const char* field0;
};

class PollFlags : public Poll, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(PollFlags, ShowsZOnlyWithoutC) {
  Running();
  kernel->Send(GetParam().report);
  BreakPoll(s);
  EXPECT_EQ(Field(0), GetParam().field0);
}

INSTANTIATE_TEST_SUITE_P(Reports, PollFlags,
                         ::testing::Values(FlagCase{{0x06, 0x7F, 0x86, 0x00}, "PC=$020  Z=0 C=1"},
                                           FlagCase{{0x06, 0x7F, 0x85, 0x00}, "PC=$020  Z=1 C=0"},
                                           FlagCase{{0x06, 0x7F, 0x87, 0x00}, "PC=$020  Z=0 C=1"},
                                           FlagCase{{0x06, 0x7F, 0x85, 0xF8}, "PC=$020  Z=1 C=0"},
                                           // The cog's counter wraps: a break at 511 reports 0.
                                           FlagCase{{0x06, 0x7F, 0x00, 0x00}, "PC=$1FF  Z=0 C=0"}));

TEST_F(Poll, StepReportAdvancesTheCounter) {
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frame(KernelLetter::Step, 0x10));
  kernel->Send({0x06, 0x7F, 0x20, 0x00});
  BreakPoll(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x11);
  EXPECT_EQ(Field(1), "Break");
  EXPECT_EQ(Back0(RowOf(0x11)), CurrentLineColour);
}

TEST_F(Poll, JumpStepReportPutsBothWordsBackBeforeTheDump) {
  s.debugger.mirror.programCounter = 0x0D;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0E), Frame(KernelLetter::Break, 0x0C),
                            Frame(KernelLetter::Run, 0x0D)}));
  Planted(0x0E);
  Planted(0x0C);
  kernel->Send(ReportBytes(0x0D));  // the loop jumped back to 0x0C
  BreakPoll(s);
  EXPECT_EQ(Sent(), Frames({WriteLongFrames(0x0E, Mov(2, 2)), WriteLongFrames(0x0C, Mov(1, 1)),
                            Frame(KernelLetter::Dump, 0)}));
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x0C);
}

TEST_F(Poll, ReadsNothingWhileStoppedOrShort) {
  kernel->Send(ReportBytes(0x21));
  BreakPoll(s);  // stopped
  EXPECT_EQ(kernel->Pending(), 4u);
  // A run begins by dropping what came before it; three bytes of its own are short.
  Running();
  EXPECT_EQ(kernel->Pending(), 0u);
  kernel->Send(ReportBytes(0x21));
  kernel->TakeBack(1);
  BreakPoll(s);  // 3 bytes
  EXPECT_EQ(kernel->Pending(), 3u);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
}

TEST_F(Poll, PinAndUnknownReportsLeaveTheRunGoing) {
  Running();
  // A pin report with its INA long, an unknown report and half of one more.
  kernel->Send({0x06, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80, 0x07, 0x7F, 0x00, 0x00, 0x06, 0x7F});
  BreakPoll(s);
  EXPECT_EQ(kernel->Pending(), 2u);  // every complete report was read in one poll
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(Poll, AStreamOfJunkDoesNotBuryTheBreakReport) {
  Running();
  for (int i = 0; i < 200; ++i) kernel->Send({0x07, 0x7F, 0x00, 0x00});
  kernel->Send({0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00});
  kernel->Send(ReportBytes(0x21));
  BreakPoll(s);
  EXPECT_EQ(Field(1), "Break");
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x20);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
}

TEST_F(Poll, WatchpointAfterRunPausesStepsAndRunsOn) {
  const int row = RowOf(0x10);
  Select(row);
  CommandToggleWatchpoint(s);
  s.debugger.mirror.programCounter = 0x0C;
  CommandRun(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x10), Frame(KernelLetter::Run, 0x0C)}));
  Planted(0x10);
  kernel->Send(ReportBytes(0x11));
  clock.sleeps.clear();
  BreakPoll(s);
  EXPECT_EQ(Field(1), "Watch..");
  EXPECT_EQ(Field(0), "PC=$010  Z=0 C=0");
  // The dump's answer came at once, which ends its wait; the pause itself is a state
  // the loop ends, never a sleep.
  EXPECT_EQ(clock.sleeps, std::vector<int>{});
  EXPECT_EQ(windows.pumped, 0);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::WatchPause);
  EXPECT_EQ(s.debugger.execution.Deadline(), clock.now + Execution::WatchPauseMs);
  EXPECT_EQ(Sent(), Frame(KernelLetter::Dump, 0));

  clock.now += Execution::WatchPauseMs - 1;
  BreakPoll(s);
  EXPECT_TRUE(Sent().empty());
  clock.now += 1;
  BreakPoll(s);
  // Stepped off the watchpoint with the saved word.
  EXPECT_EQ(Sent(),
            Frames({Frame(KernelLetter::Low, Mov(3, 3) & 0xFFFF), Frame(KernelLetter::High, Mov(3, 3) >> 16),
                    Frame(KernelLetter::StepWord, 0x10)}));
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::WatchStep);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::WatchStep);

  kernel->Send(ReportBytes(8));
  BreakPoll(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Dump, 0), Frame(KernelLetter::Run, 0x11)}));
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x11);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(Field(1), "Run..");
}

// In the pause the user's commands are dropped, but Stop is carried out: the pause is nearly all
// of a run between watchpoints, and the run must not go on after it.
TEST_F(Poll, StopEndsTheWatchpointPauseWhereOtherCommandsAreDropped) {
  Select(RowOf(0x10));
  CommandToggleWatchpoint(s);
  s.debugger.mirror.programCounter = 0x0C;
  RunCommand(s, CmdRun);
  kernel->Send(ReportBytes(0x11));
  BreakPoll(s);
  ASSERT_EQ(s.debugger.execution.State(), ExecState::WatchPause);
  (void)Sent();

  RunCommand(s, CmdStep);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(s.debugger.execution.State(), ExecState::WatchPause);

  RunCommand(s, CmdStop);
  EXPECT_EQ(Sent(), Frames({{0x00}, Frame(KernelLetter::Stop, 0), Frame(KernelLetter::Dump, 0)}));
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stopped);
  EXPECT_EQ(Field(1), "Stopped");
  // The pause's end finds nothing to step off.
  clock.now += Execution::WatchPauseMs;
  BreakPoll(s);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stopped);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x0C);
}

TEST_F(Poll, WatchpointReachedByAStepStaysAtBreak) {
  const int row = RowOf(0x10);
  Select(row);
  CommandToggleWatchpoint(s);
  Planted(0x10);
  s.debugger.mirror.programCounter = 0x0F;
  CommandStep(s);
  kernel->Send(ReportBytes(8));
  BreakPoll(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x10);
  EXPECT_EQ(Field(1), "Break");
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(windows.pumped, 0);
}

}  // namespace
}  // namespace virk::test
