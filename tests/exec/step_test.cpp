// Single step and step over: the way each instruction is stepped, byte for byte.
#include "exec_fixture.h"

namespace virk::test {
namespace {

using namespace pasm;

struct StepCase {
  const char* name;
  std::uint32_t word;  // at 0x10
  StepKind stepMode;
  Bytes sent;
  std::array<std::uint32_t, 2> temps;
};

class StepWays : public ExecTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepWays, SendsWhatTheWayNeeds) {
  const StepCase& c = GetParam();
  Connect();
  s.debugger.mirror.cogImage[0x40] = 0x00001234;  // register for the jump through 0x40: target 0x034
  Load({{0x10, c.word, "        x"}, {0x11, 0, "        y"}});
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(c.stepMode);
  EXPECT_EQ(Sent(), c.sent);
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), c.temps);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stepping);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, StepWays,
    ::testing::Values(
        StepCase{"Mov", Mov(0x20, 1), StepKind::Single, Frame(KernelLetter::Step, 0x10), {0, 0}},
        StepCase{"MovStepOver", Mov(0x20, 1), StepKind::Over, Frame(KernelLetter::Step, 0x10), {0, 0}},
        StepCase{"Call",
                 CallImm(0x1D, 0x1C),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x1C),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x1C}},
        StepCase{"CallStepOver",
                 CallImm(0x1D, 0x1C),
                 StepKind::Over,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0}},
        StepCase{"CallWzNotSteppedOver",
                 CallImmWz(0x1D, 0x1C),
                 StepKind::Over,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x1C),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x1C}},
        StepCase{"JmpThroughRegister",
                 JmpReg(0x40),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x34),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x34}},
        StepCase{"JmpThroughRegisterStepOver",
                 JmpReg(0x40),
                 StepKind::Over,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x34),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x34}},
        StepCase{"Djnz",
                 DjnzImm(0x20, 0x12),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x12),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x12}},
        StepCase{"DjnzStepOver",
                 DjnzImm(0x20, 0x12),
                 StepKind::Over,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x12),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x12}},
        StepCase{"Tjz",
                 TjzImm(0x20, 0x30),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x30),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x30}},
        StepCase{"Waitcnt",
                 WaitcntReg(0x20, 0x21),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Low, 0), Frame(KernelLetter::High, 0),
                         Frame(KernelLetter::StepWord, 0x10)}),
                 {0, 0}},
        StepCase{"WaitvidStepOver",
                 WaitvidReg(0x20, 0x21),
                 StepKind::Over,
                 Frames({Frame(KernelLetter::Low, 0), Frame(KernelLetter::High, 0),
                         Frame(KernelLetter::StepWord, 0x10)}),
                 {0, 0}},
        // A jump to the next address names it twice, with the same saved word.
        StepCase{"JumpToNext",
                 JmpImm(0x11),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x11),
                         Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0x11}},
        // 0 means none: a jump to 0 gets only the next-address breakpoint.
        StepCase{"JumpToZero",
                 JmpImm(0),
                 StepKind::Single,
                 Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Run, 0x10)}),
                 {0x11, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExecTest, WaitShowsNopStep) {
  Connect();
  Load({{0x10, WaitcntReg(0x20, 0x21), "        waitcnt t, d"}});
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Field(1), "NOP Step");
}

TEST_F(ExecTest, StepOnPlantedBreakpointSubstitutesTheSavedWord) {
  Connect();
  const std::uint32_t mov = Mov(0x20, 0x1FF);
  Load({{0x10, mov, "        mov a, #511"}});
  Planted(0x10);
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Low, mov & 0xFFFF), Frame(KernelLetter::High, mov >> 16),
                            Frame(KernelLetter::StepWord, 0x10)}));
  EXPECT_EQ(s.debugger.mirror.cogImage[0x10], BreakInstruction);  // the cog keeps its breakpoint
}

TEST_F(ExecTest, JumpOffPlantedBreakpointWritesTheSavedWordBack) {
  Connect();
  const std::uint32_t jmp = JmpImm(0x15);
  Load({{0x10, jmp, "        jmp #x"}, {0x11, 1, ""}, {0x15, 2, ""}});
  Planted(0x10);
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Break, 0x15),
                            WriteLongFrames(0x10, jmp), Frame(KernelLetter::Run, 0x10)}));
  EXPECT_EQ(s.debugger.mirror.cogImage[0x10], BreakInstruction);  // not changed until the next dump
  EXPECT_EQ(s.debugger.mirror.shadowTable[0x11], 1u);
  EXPECT_EQ(s.debugger.mirror.shadowTable[0x15], 2u);
}

TEST_F(ExecTest, JumpToAUserBreakpointLeavesItAlone) {
  Connect();
  Load({{0x10, DjnzImm(0x20, 0x0C), "        djnz n, #loop"}, {0x0C, 7, "loop"}});
  Planted(0x0C);
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x11), Frame(KernelLetter::Run, 0x10)}));
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0x11, 0}));
  EXPECT_EQ(s.debugger.mirror.shadowTable[0x0C], 7u);  // the saved word under the user's breakpoint is kept
}

TEST_F(ExecTest, BreakpointOnAWaitIsANopStep) {
  Connect();
  Load({{0x10, WaitcntReg(0x20, 0x21), "        waitcnt t, d"}});
  Planted(0x10);
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Low, 0), Frame(KernelLetter::High, 0),
                            Frame(KernelLetter::StepWord, 0x10)}));
}

// The first temporary breakpoint of a jump at the last address would fall outside
// cog RAM; the cog's counter wraps to the kernel there, so only the target is planted.
TEST_F(ExecTest, JumpAtTheLastAddressPlantsOnlyTheTarget) {
  Connect();
  s.debugger.mirror.cogImage[511] = JmpImm(0x20);
  s.debugger.mirror.shadowTable = s.debugger.mirror.cogImage;
  kernel->SetCogImage(s.debugger.mirror.cogImage);
  const auto before = s.debugger.mirror.shadowTable;
  s.debugger.mirror.programCounter = 511;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x20), Frame(KernelLetter::Run, 511)}));
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0, 0x20}));
  EXPECT_EQ(s.debugger.mirror.shadowTable, before);
}

TEST_F(ExecTest, StepFlushesWaitingInputFirst) {
  Connect();
  Load({{0x10, Mov(1, 1), ""}});
  kernel->Send({1, 2, 3, 4, 5});
  s.debugger.mirror.programCounter = 0x10;
  s.debugger.execution.Step(StepKind::Single);
  EXPECT_EQ(kernel->Pending(), 0u);
  EXPECT_EQ(Sent(), Frame(KernelLetter::Step, 0x10));
}

TEST_F(ExecTest, StepCommandsArmShowAndStep) {
  Connect();
  Load({{0x0C, Mov(1, 1), "        mov a, #1"},
        {0x0D, CallImm(0x20, 0x1C), "        call #sub"},
        {0x0E, 0, ""}});
  Check(RowOf(0x0E));
  s.debugger.mirror.programCounter = 0x0D;
  s.listing.MarkAddressRow(s.lineMap, 0x0D, CurrentLineColour);
  CommandStepOver(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0E), Frame(KernelLetter::Break, 0x0E),
                            Frame(KernelLetter::Run, 0x0D)}));
  EXPECT_EQ(Field(1), "Step Over");
  EXPECT_EQ(Back0(RowOf(0x0D)), DefaultColour);

  s.debugger.mirror.programCounter = 0x0C;
  CommandStep(s);
  EXPECT_EQ(Sent(), Frames({Frame(KernelLetter::Break, 0x0E),
                            Frame(KernelLetter::Step, 0x0C)}));  // armed again: no dump in between
  EXPECT_EQ(Field(1), "Step");
}

TEST_F(ExecTest, StepWithoutLinkChangesStateAndSendsNothing) {
  Load({{0x10, DjnzImm(0x20, 0x12), ""}, {0x11, 5, ""}, {0x12, 6, ""}});
  s.debugger.mirror.programCounter = 0x10;
  s.listing.MarkAddressRow(s.lineMap, 0x10, CurrentLineColour);
  CommandStep(s);
  EXPECT_EQ(Field(1), "Step");
  EXPECT_EQ(Back0(RowOf(0x10)), DefaultColour);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(s.debugger.execution.State(), ExecState::Stepping);
  EXPECT_EQ(s.debugger.breakpoints.Temporaries(), (std::array<std::uint32_t, 2>{0x11, 0x12}));
  CommandStepOver(s);
  EXPECT_EQ(Field(1), "Step Over");
}

}  // namespace
}  // namespace virk::test
