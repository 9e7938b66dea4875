// The disassembly column, the registers window's model, the routines that step out
// uses and the names of places and longs, on a session without a board.
#include <fstream>

#include <gtest/gtest.h>

#include "core/disassembler.h"
#include "listing/labels.h"
#include "session/exec/exec.h"
#include "session/exec/symbols.h"
#include "session/source/source_acquisition.h"
#include "viewer_fixture.h"

namespace virk::test {
namespace {

// One line of each instruction group, a routine and two data longs.
constexpr const char* GroupsSource = R"(DAT
              org       0
kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
hub           rdlong    x, par
              wrbyte    x, y
              cogid     x
flow          jmp       #flow
              call      #routine
              djnz      x, #flow
              tjz       y, #flow
arith         add       x, #1
              subs      x, y wc
              cmp       x, y wz
logic         and       x, #$FF
              muxc      outa, y
              shl       x, #3
              rev       x, #8
              movs      flow, #x
wait          waitcnt   x, y
              waitpeq   x, y
              nop
              if_z_and_c add x, y
routine
              mov       x, #0
routine_ret   ret
x             long      5
y             long      -1
)";

class InspectTest : public ViewerTest {
 protected:
  // Loads the source without a link and gives the cog the words it assembles to.
  void Load(const char* source) {
    const auto path = TempDir() / "prog.spin";
    std::ofstream(path) << source;
    s.state.sourcePath = path.string();
    LoadSequence(s, LoadStart::SkipLinkOpen);
    ASSERT_FALSE(s.sourceWords.empty());
    for (std::size_t a = 0; a < s.sourceWords.size(); ++a) s.debugger.mirror.cogImage[a] = s.sourceWords[a];
  }
  int RowAt(int address) const { return s.lineMap.RowOf(address); }
};

TEST_F(InspectTest, DataRowsReadAsValuesAndOperandsByTheirLabels) {
  Load(GroupsSource);
  const std::vector<std::string> labels = LabelsByAddress(ListingLabels(s.listing));
  const AddressNames names = [&labels](std::uint32_t address) {
    return address < labels.size() ? labels[address] : std::string();
  };
  const struct {
    int address;
    const char* text;
  } cases[] = {
      {0x0C, "RDLONG x, PAR"},  // a special register keeps its name
      {0x0F, "JMP #flow"},      // a jump's target
      {0x10, "JMPRET routine_ret, #routine"},
      {0x11, "DJNZ x, #flow"},
      {0x13, "ADD x, #$001"},  // a constant stays a number
      {0x15, "CMP x, y WZ"},
      {0x17, "MUXC OUTA, y"},
      {0x1A, "MOVS flow, #$021"},  // a MOVS source is a value, even where it names a label
      {0x21, "$00000005    5"},    // data: the value, not an instruction
      {0x22, "$FFFFFFFF    -1"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ListingDisassembly(s, RowAt(c.address), names).text, c.text) << std::hex << c.address;
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x21)).back, DefaultColour);

  // A variable the program wrote is a changed value; code it rewrote is patched.
  s.debugger.mirror.cogImage[0x21] = 6;
  s.debugger.mirror.cogImage[0x13] = s.sourceWords[0x14];
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x21)).back, ChangedColour);
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x13)).back, PatchedColour);
  // A break planted on data is the debugger's, not the program's.
  s.debugger.mirror.cogImage[0x22] = BreakInstruction;
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x22)).back, PatchedColour);
}

TEST_F(InspectTest, DisassemblyColumnReadsEveryGroupAndMarksAModifiedWord) {
  Load(GroupsSource);
  const struct {
    int address;
    const char* text;
  } cases[] = {
      {0x0C, "RDLONG $021, PAR"},
      {0x0D, "WRBYTE $021, $022"},
      {0x0E, "COGID $021"},
      {0x0F, "JMP #$00F"},
      {0x10, "JMPRET $020, #$01F"},
      {0x11, "DJNZ $021, #$00F"},
      {0x12, "TJZ $022, #$00F"},
      {0x13, "ADD $021, #$001"},
      {0x14, "SUBS $021, $022 WC"},
      {0x15, "CMP $021, $022 WZ"},
      {0x16, "AND $021, #$0FF"},
      {0x17, "MUXC OUTA, $022"},
      {0x18, "SHL $021, #$003"},
      {0x19, "REV $021, #$008"},
      {0x1A, "MOVS $00F, #$021"},
      {0x1B, "WAITCNT $021, $022"},
      {0x1C, "WAITPEQ $021, $022"},
      {0x1D, "NOP"},
      {0x1E, "IF_C_AND_Z ADD $021, $022"},
  };
  for (const auto& c : cases) {
    const DisassemblyCell cell = ListingDisassembly(s, RowAt(c.address));
    EXPECT_EQ(cell.text, c.text) << std::hex << c.address;
    EXPECT_EQ(cell.back, DefaultColour) << std::hex << c.address;
  }
  // A label on a line of its own: the next addressed row is the routine's entry.
  EXPECT_EQ(RoutineAt(s, 0x1F)->entry, 0x1F);

  // A CALL has patched the return; a breakpoint is planted on the entry.
  s.debugger.mirror.cogImage[0x20] = (s.sourceWords[0x20] & ~0x1FFu) | 0x11;
  s.debugger.mirror.cogImage[0x1F] = BreakInstruction;
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x20)).text, "JMP #$011");
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x20)).back, PatchedColour);
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x1F)).text, "JMPRET $009, #$000");
  EXPECT_EQ(ListingDisassembly(s, RowAt(0x1F)).back, PatchedColour);
  // The kernel's longs are never the source's; rows without an address show nothing.
  s.debugger.mirror.cogImage[0] = 0x12345678;
  EXPECT_EQ(ListingDisassembly(s, RowAt(0)).back, DefaultColour);
  EXPECT_EQ(ListingDisassembly(s, 0).text, "");

  // The COG RAM viewer's column says the same from its first refresh on.
  CommandCogViewer(s);
  const auto& rows = s.viewers.cog.Rows();
  EXPECT_EQ(rows[0x20].disassembly, "JMP #$011");
  EXPECT_EQ(rows[0x20].disassemblyBack, PatchedColour);
  EXPECT_EQ(rows[0x13].disassembly, "ADD $021, #$001");
  EXPECT_EQ(rows[0x13].disassemblyBack, DefaultColour);
  EXPECT_EQ(rows[0x1FF].disassembly, DisassembleText(0));
}

TEST_F(InspectTest, RoutinesComeFromTheListingsLabels) {
  Load(R"(DAT
              org       0
kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
main          call      #Outer
              jmp       #main
outer         call      #inner
outer_RET     ret
inner         nop
:local        nop
inner_ret     ret
after         nop
)");
  const struct {
    int address;
    const char* routine;  // nullptr: none
  } cases[] = {
      {0x0C, nullptr}, {0x0E, "outer"}, {0x0F, "outer"},  // names compare without regard to case
      {0x10, "inner"}, {0x11, "inner"}, {0x12, "inner"}, {0x13, nullptr},
  };
  for (const auto& c : cases) {
    const std::optional<Routine> routine = RoutineAt(s, c.address);
    if (!c.routine) {
      EXPECT_FALSE(routine) << std::hex << c.address;
      continue;
    }
    ASSERT_TRUE(routine) << std::hex << c.address;
    EXPECT_EQ(routine->name, c.routine);
  }
  EXPECT_EQ(RoutineAt(s, 0x11)->ret, 0x12);
}

TEST_F(InspectTest, PlacesAndLongsAreNamedByLabelsAndRegisters) {
  Load(GroupsSource);
  const struct {
    int address;
    const char* place;
  } places[] = {
      {0x05, "kernel"}, {0x0E, "hub"}, {0x11, "flow"}, {0x1F, "routine"}, {0x20, "routine"}, {0x22, "y"},
  };
  for (const auto& c : places) EXPECT_EQ(PlaceName(s, c.address), c.place) << std::hex << c.address;

  // Registers by their names as written; labels without regard to case.
  const struct {
    const char* name;
    std::optional<int> address;
  } names[] = {
      {"PAR", 0x1F0}, {"OUTA", 0x1F4},       {"outa", std::nullopt},
      {"X", 0x21},    {"Routine_RET", 0x20}, {"", std::nullopt},
  };
  for (const auto& c : names) EXPECT_EQ(NamedAddress(s, c.name), c.address) << c.name;

  // A planted breakpoint on x: the user's word shows.
  s.debugger.mirror.shadowTable[0x21] = s.debugger.mirror.cogImage[0x21];
  s.debugger.mirror.cogImage[0x21] = BreakInstruction;
  s.debugger.mirror.cogImage[0x1F0] = 0x40;
  EXPECT_EQ(InterpolateLongs(s, "x={x} y={Y} {nope} {PAR}{} {open"),
            "x=" + CogValueText(5) + " y=" + CogValueText(0xFFFFFFFFu) + " {nope} " + CogValueText(0x40) +
                "{} {open");
}

TEST_F(InspectTest, StepOutWithoutAReturnAddressRunsNothing) {
  Load(GroupsSource);
  s.debugger.mirror.programCounter = 0x1F;  // in routine; routine_ret still holds JMP #0
  CommandStepOut(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Step Out: routine_ret holds no return address");
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  s.debugger.mirror.programCounter = 0x0C;
  CommandStepOut(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Step Out: no routine holds $00C");
}

TEST_F(InspectTest, RegistersHighlightWhatChangedSinceTheLastStop) {
  Load(GroupsSource);
  s.debugger.mirror.programCounter = 0x0C;
  CommandRegisters(s);
  RegisterViewerModel& model = s.viewers.registers;
  ASSERT_EQ(model.Rows().size(), 19u);
  EXPECT_EQ(model.Rows()[0].name, "PC");
  EXPECT_EQ(model.Rows()[3].name, "PAR");
  EXPECT_EQ(model.Rows()[18].name, "VSCL");
  for (const RegisterRow& row : model.Rows()) EXPECT_FALSE(row.changed) << row.name;

  const struct {
    const char* text;
    bool resolved;
  } watches[] = {{"x", true},   {"$1F4", true},    {"dira", true},
                 {"020", true}, {"nosuch", false}, {"200", false}};
  for (const auto& w : watches) {
    model.SetEntry(w.text);
    OnViewerControlEvent(s, RegAddControl, ViewerEventClick);
  }
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Watch: no label, register or address 200");
  // A text that names nothing stays in the list, marked there.
  ASSERT_EQ(model.Watches().size(), 6u);
  for (std::size_t i = 0; i < std::size(watches); ++i) {
    const RegisterRow& row = model.Rows()[19 + i];
    EXPECT_EQ(row.unresolved, !watches[i].resolved) << row.name;
    if (!watches[i].resolved) {
      EXPECT_EQ(row.value, UnresolvedWatchText) << row.name;
    }
  }
  // The flags read as the bits they are.
  EXPECT_EQ(model.Rows()[1].hex, "0");
  EXPECT_EQ(model.Rows()[2].value, "0");
  EXPECT_EQ(model.Rows()[19].hex, "$00000005");
  EXPECT_EQ(model.Rows()[19].value, "5");
  EXPECT_EQ(model.Rows()[22].hex, "$5C7C0000");  // routine_ret

  // The next stop: the program counter, OUTA and x moved.
  s.debugger.mirror.programCounter = 0x0D;
  s.debugger.mirror.cogImage[0x1F4] = 0x10000;
  s.debugger.mirror.cogImage[0x21] = 6;
  RefreshRegisterViewer(s);
  auto changed = [&model] {
    std::string names;
    for (const RegisterRow& row : model.Rows())
      if (row.changed) names += row.name + " ";
    return names;
  };
  EXPECT_EQ(changed(), "PC OUTA x $1F4 ");
  EXPECT_EQ(model.Rows()[0].hex, "$0000000D");

  // A format picked for the selected watch keeps the stop's highlight.
  model.SetSelectedRow(20);
  model.SetFormat(WatchFormat::Binary);
  OnViewerControlEvent(s, RegFormatControl, ViewerEventChanged);
  EXPECT_EQ(model.Rows()[20].value, BinaryText(0x10000));
  EXPECT_EQ(changed(), "PC OUTA x $1F4 ");
  // Until the stop after, when nothing changed.
  RefreshRegisterViewer(s);
  EXPECT_EQ(changed(), "");

  OnViewerControlEvent(s, RegRemoveControl, ViewerEventClick);
  ASSERT_EQ(model.Watches().size(), 5u);
  EXPECT_EQ(model.Rows()[20].name, "dira");
}

}  // namespace
}  // namespace virk::test
