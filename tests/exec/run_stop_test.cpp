// Run, stop and set address.
#include "exec_fixture.h"

namespace virk::test {
namespace {

using namespace pasm;

class RunStop : public ExecTest {
 protected:
  void SetUp() override {
    Load({{0x0C, Mov(1, 1), "start   mov a, #1"},
          {0x0D, Mov(2, 2), "        mov b, #2"},
          {0x0E, JmpImm(0x0C), "        jmp #start"},
          {0x1C, 0, "sub     nop"}});
  }
};

TEST_F(RunStop, RunSendsRunFromTheProgramCounter) {
  Connect();
  s.debugger.mirror.programCounter = 12;
  s.listing.MarkAddressRow(s.lineMap, 12, CurrentLineColour);
  Check(RowOf(0x0E));
  CommandRun(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0E), {0x05, 0xF2, 0x0C, 0x00}}));
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Running);
  EXPECT_EQ(Field(1), "Run..");
  EXPECT_EQ(Back0(RowOf(12)), DefaultColour);
}

TEST_F(RunStop, RunOnAPlantedBreakpointSteps) {
  Connect();
  s.debugger.mirror.programCounter = 0x0D;
  Check(RowOf(0x0D));
  Planted(0x0D);
  CommandRun(s);
  EXPECT_EQ(Sent(),
            Frames({Frame(KernelLetter::Low, Mov(2, 2) & 0xFFFF), Frame(KernelLetter::High, Mov(2, 2) >> 16),
                    Frame(KernelLetter::StepWord, 0x0D)}));
  EXPECT_EQ(Field(1), "Step");
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stepping);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
}

TEST_F(RunStop, RunRightAfterCheckingStartsOnTheNewBreakpoint) {
  Connect();
  s.debugger.mirror.programCounter = 0x0D;
  Check(RowOf(0x0D));
  CommandRun(s);  // not planted in the image yet: arm plants it and "r" starts on it
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0D), Frame(KernelLetter::Run, 0x0D)}));
  EXPECT_EQ(Field(1), "Run..");
}

TEST_F(RunStop, ContinueStepsOffTheBreakpointWhereTheCogStandsThenRunsOn) {
  const Bytes stepWord =
      Frames({Frame(KernelLetter::Low, Mov(2, 2) & 0xFFFF), Frame(KernelLetter::High, Mov(2, 2) >> 16),
              Frame(KernelLetter::StepWord, 0x0D)});
  const struct {
    const char* what;
    bool breakpoint;
    bool planted;
    Bytes first;  // what goes out with continue
  } cases[] = {
      {"no breakpoint", false, false, Frame(KernelLetter::Run, 0x0D)},
      {"a planted one", true, true, stepWord},
      // Set since the cog stopped: it goes in after the step, not before it.
      {"one set since the stop", true, false, Frame(KernelLetter::Step, 0x0D)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Connect();
    s.debugger.execution.Reset();
    s.debugger.breakpoints.Clear();
    SetUp();
    s.debugger.mirror.programCounter = 0x0D;
    if (c.breakpoint) Check(RowOf(0x0D));
    if (c.planted) Planted(0x0D);
    ContinueRun(s);
    EXPECT_EQ(Sent(), c.first);
    EXPECT_EQ(Field(1), "Run..");
    if (!c.breakpoint) continue;
    kernel->Send(ReportBytes(8));
    BreakPoll(s);
    const Bytes back = c.planted ? Bytes{} : Frame(KernelLetter::Break, 0x0D);
    EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Dump, 0), back, Frame(KernelLetter::Run, 0x0E)}));
    EXPECT_EQ(s.debugger.execution.State(), ExecState::Running);
  }
}

TEST_F(RunStop, StopResetsAndRenewsTheSavedWords) {
  Connect();
  s.debugger.mirror.programCounter = 0x0D;
  s.listing.MarkAddressRow(s.lineMap, 0x0D, CurrentLineColour);
  s.debugger.execution.Step(StepKind::Single);
  (void)Sent();
  s.debugger.breakpoints.SetTemporary(0, 0x0E);
  s.debugger.breakpoints.SetTemporary(1, 0x1C);
  kernel->SetCog(0x0D, 0x12345678);  // what the reset cog holds
  CommandStop(s);
  EXPECT_EQ(Sent(), Frames({{0x00}, Frame(KernelLetter::Stop, 0), Frame(KernelLetter::Dump, 0)}));
  EXPECT_EQ(clock.sleeps.front(), 20);
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stopped);
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(s.debugger.mirror.shadowTable, kernel->CogImage());
  EXPECT_EQ(s.listing.RowText(RowOf(0x0D), 0), "00D 12345678");
  EXPECT_EQ(Back0(RowOf(0x0D)), DefaultColour);
  EXPECT_EQ(Back0(RowOf(12)), CurrentLineColour);
  EXPECT_EQ(Field(1), "Stopped");
}

TEST_F(RunStop, StopWithoutAnswerStillResetsTheCounter) {
  Connect();
  kernel->SetDumpLength(0);
  s.debugger.mirror.programCounter = 0x1C;
  Planted(0x0D);
  CommandStop(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(Field(1), "Stopped");
  EXPECT_EQ(windows.errors.size(), 1u);
  EXPECT_EQ(s.debugger.mirror.shadowTable[0x0D], BreakInstruction);  // overwritten with the unchanged image
  EXPECT_EQ(Back0(RowOf(12)), CurrentLineColour);
  ASSERT_FALSE(scrolls.rows.empty());
  EXPECT_EQ(scrolls.rows.back(), RowOf(12));  // the program's start, where the cog now stands, is in view
}

TEST_F(RunStop, WithoutLinkCommandsChangeStateOnly) {
  s.debugger.mirror.programCounter = 0x0D;
  CommandRun(s);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(Field(1), "Run..");
  s.debugger.breakpoints.SetTemporary(0, 0x0E);
  s.debugger.breakpoints.SetTemporary(1, 0);
  Planted(0x0E);
  CommandStop(s);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.debugger.mirror.shadowTable[0x0E], BreakInstruction);
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0, 0}));
  EXPECT_EQ(Field(1), "Stopped");
  EXPECT_TRUE(windows.errors.empty());
}

TEST_F(RunStop, SetAddressMovesTheMark) {
  s.debugger.mirror.programCounter = 12;
  s.listing.MarkAddressRow(s.lineMap, 12, CurrentLineColour);
  Select(RowOf(0x1C));
  CommandSetAddress(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x1C);
  EXPECT_EQ(Field(1), "Actual Address set to 1C");
  EXPECT_EQ(Back0(RowOf(0x1C)), CurrentLineColour);
  EXPECT_EQ(Back0(RowOf(12)), DefaultColour);
  EXPECT_EQ(scrolls.rows.back(), RowOf(0x1C));  // the new current line is in view

  Select(0);  // the org row has no address
  CommandSetAddress(s);
  EXPECT_EQ(s.debugger.mirror.programCounter, 0);
  EXPECT_EQ(Field(1), "Actual Address set to 0");
  EXPECT_EQ(Back0(RowOf(0x1C)), DefaultColour);
}

TEST_F(RunStop, SetAddressWithoutSelectionAsksForOne) {
  s.debugger.mirror.programCounter = 0x0D;
  CommandSetAddress(s);
  EXPECT_EQ(Field(1), "Select a line (click on Addr)");
  EXPECT_EQ(s.debugger.mirror.programCounter, 0x0D);
}

}  // namespace
}  // namespace virk::test
