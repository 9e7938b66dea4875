// Breakpoint and watchpoint commands, arming, and the modified-instruction warning.
#include "exec_fixture.h"

namespace virk::test {
namespace {

using namespace pasm;

class Breakpoints : public ExecTest {
 protected:
  void SetUp() override {
    Load({{0x0C, Mov(1, 1), "start   mov a, #1"},
          {0x0D, Mov(2, 2), "        mov b, #2"},
          {0x0E, 3, "x       long 3"}});
  }
};

TEST_F(Breakpoints, ToggleBreakpointAndWatchpointCycle) {
  const int row = RowOf(0x0D);
  Select(row);
  CommandToggleWatchpoint(s);
  EXPECT_TRUE(Checked(row));
  EXPECT_EQ(Front0(row), WatchColour);
  EXPECT_EQ(s.listing.SelectedRow(), row);

  CommandToggleBreakpoint(s);  // a watchpoint row: unchecked, text black
  EXPECT_FALSE(Checked(row));
  EXPECT_EQ(Front0(row), BlackColour);
  CommandToggleBreakpoint(s);  // a plain breakpoint
  EXPECT_TRUE(Checked(row));
  EXPECT_EQ(Front0(row), BlackColour);

  CommandToggleWatchpoint(s);  // a breakpoint row is unchecked
  EXPECT_FALSE(Checked(row));
  EXPECT_EQ(Front0(row), BlackColour);
  CommandToggleWatchpoint(s);  // and again a watchpoint
  EXPECT_TRUE(Checked(row));
  EXPECT_EQ(Front0(row), WatchColour);
  EXPECT_EQ(s.listing.SelectedRow(), row);
}

TEST_F(Breakpoints, TogglesWithoutSelectionChangeNothing) {
  CommandToggleBreakpoint(s);
  CommandToggleWatchpoint(s);
  for (int row = 0; row < s.listing.RowCount(); ++row) {
    EXPECT_EQ(s.listing.RowState(row), 0);
    EXPECT_EQ(Front0(row), DefaultColour);
  }
}

TEST_F(Breakpoints, ClearAllUnchecksDeselectsAndUnmarks) {
  Check(RowOf(0x0C));
  Select(RowOf(0x0D));
  CommandToggleWatchpoint(s);
  CommandClearBreakpoints(s);
  EXPECT_EQ(s.listing.SelectedRow(), -1);
  for (int row = 0; row < s.listing.RowCount(); ++row) {
    EXPECT_FALSE(Checked(row));
    EXPECT_EQ(Front0(row), BlackColour);
  }
  EXPECT_EQ(Field(1), "All Breakpoints cleared");
}

TEST_F(Breakpoints, ArmPlantsChecksAndRestoresUnchecked) {
  Connect();
  Check(RowOf(0x0C));  // not planted yet
  Check(RowOf(0x0D));
  Planted(0x0D);  // checked and planted: nothing to do
  Planted(0x0E);  // planted but unchecked: the saved word goes back
  ArmBreakpoints(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0C), WriteLongFrames(0x0E, 3)}));
  EXPECT_EQ(s.debugger.mirror.cogImage[0x0E], 3u);
  EXPECT_EQ(s.debugger.mirror.cogImage[0x0C], Mov(1, 1));  // the next dump shows the planted word

  ArmBreakpoints(s);  // no dump in between: "b" again
  EXPECT_EQ(Sent(), Frame(KernelLetter::Break, 0x0C));
}

TEST_F(Breakpoints, ArmWithoutLinkStillRestoresTheImage) {
  Check(RowOf(0x0C));
  Planted(0x0E);
  ArmBreakpoints(s);
  EXPECT_EQ(s.debugger.mirror.cogImage[0x0E], 3u);
  EXPECT_EQ(s.debugger.mirror.cogImage[0x0C], Mov(1, 1));
}

TEST_F(Breakpoints, ArmStopsAtTheEndOfCogRam) {
  Connect();
  s.lineMap.SetCodedCount(600);  // a source that runs past the end
  Check(RowOf(0x0C));
  ArmBreakpoints(s);
  EXPECT_EQ(Sent(), Frame(KernelLetter::Break, 0x0C));
}

struct ModifiedCase {
  const char* source;
  bool flagged;
};

class ModifiedLines : public ExecTest, public ::testing::WithParamInterface<ModifiedCase> {};

TEST_P(ModifiedLines, FlagsCheckedModifiedInstructions) {
  Load({{0x0C, 0, GetParam().source}});
  Check(1);
  ModifiedInstructionCheck(s);
  EXPECT_EQ(Back1(1) == WarningColour, GetParam().flagged);
  EXPECT_EQ(s.shell.modifiedWarningRow, GetParam().flagged ? 1 : 0);
  EXPECT_EQ(Field(1) == "Don't set Breakpoints on modified instructions", GetParam().flagged);
  EXPECT_TRUE(Checked(1));  // a warning, not a refusal
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ModifiedLines,
    ::testing::Values(ModifiedCase{"loop    jmp     #0-0", true}, ModifiedCase{"0-0 starts the line", false},
                      ModifiedCase{"sub_ret ret", true}, ModifiedCase{"SUB_RET RET", false},
                      ModifiedCase{" ret at the start", false}, ModifiedCase{"x        ret", true},
                      ModifiedCase{"        mov a, #1", false}));

TEST_F(ExecTest, ModifiedWarningWithOneFlaggedRow) {
  Load({{0x0C, 0, "        mov a, #1"}, {0x0D, 0, "sub_ret ret"}});
  Check(2);
  ModifiedInstructionCheck(s);
  EXPECT_EQ(Back1(2), WarningColour);
  Check(2, false);
  ModifiedInstructionCheck(s);
  EXPECT_EQ(Back1(2), DefaultColour);
  EXPECT_EQ(Field(1), "");
  EXPECT_EQ(s.shell.modifiedWarningRow, 0);
  s.ui.SetStatus(StatusMessageField, "Run..");
  ModifiedInstructionCheck(s);  // nothing flagged: field 1 is left alone
  EXPECT_EQ(Field(1), "Run..");
}

TEST_F(ExecTest, TogglingTheSelectedRowIsAListingEvent) {
  Load({{0x0C, 0, "        mov a, #1"}, {0x0D, 0, "sub_ret ret"}});
  Select(2);
  CommandToggleBreakpoint(s);
  EXPECT_EQ(Back1(2), WarningColour);
  EXPECT_EQ(Field(1), "Don't set Breakpoints on modified instructions");
  CommandToggleWatchpoint(s);
  EXPECT_EQ(Back1(2), DefaultColour);
  EXPECT_EQ(Field(1), "");
}

TEST_F(ExecTest, ModifiedWarningWithTwoFlaggedRows) {
  Load({{0x0C, 0, "a       jmp #0-0"}, {0x0D, 0, "b       jmp #0-0"}});
  Check(1);
  Check(2);
  ModifiedInstructionCheck(s);
  EXPECT_EQ(s.shell.modifiedWarningRow, 2);
  Check(1, false);
  ModifiedInstructionCheck(s);
  // Row 1 keeps its cell: the warning row is the other one when the scan passes it.
  EXPECT_EQ(Back1(1), WarningColour);
  EXPECT_EQ(Back1(2), WarningColour);
  EXPECT_EQ(Field(1), "Don't set Breakpoints on modified instructions");
  s.ui.SetStatus(StatusMessageField, "");
  ModifiedInstructionCheck(s);  // every event shows the warning again
  EXPECT_EQ(Field(1), "Don't set Breakpoints on modified instructions");
}

}  // namespace
}  // namespace virk::test
