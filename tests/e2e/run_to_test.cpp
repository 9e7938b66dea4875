// Run to cursor, step out, disassembly and registers end to end: scripted virk-cli
// sessions against virk-target.
#include <cstdio>
#include <sstream>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "exec_programs.h"

namespace virk::e2e {
namespace {

constexpr std::uint32_t BreakWord = 0x5CFC1200;

// A routine called from two places, a breakpoint's place before the cursor and an
// end; the addresses follow the kernel's twelve longs.
constexpr const char* CallsProgram = R"(' One routine, two callers.
DAT
              org       0
kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0

entry         mov       value, #1
              call      #twice
back1         mov       first, value
              call      #twice
back2         mov       second, value
before        add       count, #1
cursor        mov       result, count
halt          jmp       #halt
twice         shl       value, #1
inside        add       calls, #1
twice_ret     ret

value         long      0
first         long      0
second        long      0
count         long      0
result        long      0
calls         long      0
)";
constexpr int Entry = 0x0C, Back1 = 0x0E, Back2 = 0x10, Before = 0x11, Cursor = 0x12;
constexpr int Inside = 0x15, TwiceRet = 0x16, Value = 0x17, Count = 0x1A;

std::string Pc(int address) {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

// The lines of the output whose first field is one of names, split at tabs.
std::vector<std::vector<std::string>> LinesStartingWith(const std::string& out,
                                                        const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> lines;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::istringstream split(line);
    std::string field;
    while (std::getline(split, field, '\t')) fields.push_back(field);
    if (!fields.empty() && std::find(names.begin(), names.end(), fields[0]) != names.end())
      lines.push_back(fields);
  }
  return lines;
}

class RunToSession : public ::testing::Test {
 protected:
  TempDir dir;
  std::unique_ptr<Target> target;

  void SetUp() override {
    const auto file = dir.Write("prog.spin", CallsProgram);
    target = std::make_unique<Target>(std::vector<std::string>{"--fast", file.string()});
    ASSERT_TRUE(target->Started()) << target->Error();
  }
  Output Session(const std::string& script) {
    last = RunCli(dir.Path(), {"--port", target->Device()}, "listing prog.spin\n" + WithMirrorChecks(script));
    EXPECT_EQ(last.exitCode, 0) << last.err;
    return ParseOutput(last.out);
  }
  static std::string Row(const std::string& text) { return std::to_string(RowOf(CallsProgram, text)); }
  CliResult last;
};

TEST_F(RunToSession, StopsAtABreakpointBeforeTheCursorAndLeavesNoTemporaryBreakpoint) {
  const Output out = Session("select " + Row("before ") + "\ntoggle-bp\n" + "run-to " + Row("cursor ") +
                             "\nwait\nstate\ncog\n" +
                             // From the breakpoint on: a step off it first, then on to the cursor.
                             "run-to " + Row("cursor ") + "\nwait\nstate\ncog\nlisting\n");
  ASSERT_EQ(out.states.size(), 2u) << last.out << last.err;
  ASSERT_EQ(out.cogs.size(), 2u);
  EXPECT_EQ(out.states[0].pc, Pc(Before));
  EXPECT_EQ(out.states[0].field1, "Break");
  EXPECT_EQ(out.cogs[0].words[Before], BreakWord);
  EXPECT_NE(out.cogs[0].words[Cursor], BreakWord);

  EXPECT_EQ(out.states[1].pc, Pc(Cursor));
  EXPECT_EQ(out.states[1].field1, "Break");
  EXPECT_EQ(out.states[1].runState, 0);
  EXPECT_NE(out.cogs[1].words[Cursor], BreakWord);
  EXPECT_EQ(out.cogs[1].words[Before], BreakWord);  // the user's breakpoint stays
  EXPECT_EQ(out.cogs[1].words[Count], 1u);          // before ran once
  const ListingRowOut* cursor = out.listings.back().RowAt(Cursor);
  ASSERT_NE(cursor, nullptr);
  EXPECT_FALSE(cursor->checked);
}

TEST_F(RunToSession, StepOutReturnsToEachCaller) {
  const Output out = Session("select " + Row("inside ") + "\ntoggle-bp\nrun\nwait\nstate\n" +
                             "step-out\nwait\nstate\ncog\nlisting --disasm\n" + "run\nwait\nstate\n" +
                             "step-out\nwait\nstate\ncog\nregisters\n");
  ASSERT_EQ(out.states.size(), 4u) << last.out << last.err;
  EXPECT_EQ(out.states[0].pc, Pc(Inside));
  EXPECT_EQ(out.states[1].pc, Pc(Back1));
  EXPECT_EQ(out.states[1].field1, "Break");
  EXPECT_EQ(out.states[2].pc, Pc(Inside));
  EXPECT_EQ(out.states[3].pc, Pc(Back2));
  ASSERT_EQ(out.cogs.size(), 2u);
  EXPECT_NE(out.cogs[0].words[Back1], BreakWord);
  EXPECT_NE(out.cogs[1].words[Back2], BreakWord);
  EXPECT_EQ(out.cogs[1].words[Value], 4u);  // doubled twice

  // The patched return reads as the jump it now is, in the column after the source.
  const ListingRowOut* ret = out.listings.back().RowAt(TwiceRet);
  ASSERT_NE(ret, nullptr);
  EXPECT_NE(ret->text1.find("\tJMP #$00E"), std::string::npos) << ret->text1;

  const auto registers = LinesStartingWith(last.out, {"PC", "Z", "C", "PAR", "CNT", "VSCL"});
  ASSERT_GE(registers.size(), 6u);
  const auto& pc = registers[registers.size() - 6];
  ASSERT_EQ(pc.size(), 3u);
  EXPECT_EQ(pc[1], "$00000010");
  EXPECT_EQ(pc[2], "16");
  EXPECT_EQ(registers.back()[0], "VSCL");
}

TEST_F(RunToSession, StepOutWithNoRoutineSaysSoAndDoesNothing) {
  const Output out = Session("step-out\nstate\nwait 200\nstate\ncog\n");
  ASSERT_EQ(out.states.size(), 2u) << last.out << last.err;
  EXPECT_EQ(out.states[0].pc, Pc(Entry));
  EXPECT_EQ(out.states[0].field1, "Step Out: no routine holds $00C");
  EXPECT_EQ(out.states[0].runState, 0);
  EXPECT_EQ(out.states[1].pc, Pc(Entry));
  ASSERT_EQ(out.cogs.size(), 1u);
  EXPECT_EQ(out.cogs[0].words[Value], 0u);  // nothing ran
}

TEST_F(RunToSession, DisasmPrintsAddressWordAndInstruction) {
  Session("disasm 00C 3\ndisasm $1FF 5\ncog-viewer\ncog-viewer --disasm\n");
  // The COG RAM viewer's rows keep their four fields; --disasm adds the instruction.
  const auto viewer = LinesStartingWith(last.out, {"00C"});
  ASSERT_EQ(viewer.size(), 3u) << last.out;
  EXPECT_EQ(viewer[1].size(), 4u);
  ASSERT_EQ(viewer[2].size(), 5u);
  EXPECT_EQ(viewer[2][4], "MOV $017, #$001");

  std::vector<std::vector<std::string>> lines;  // the disasm lines have three fields
  for (auto& line : LinesStartingWith(last.out, {"00D", "00E", "1FF", "200"}))
    if (line.size() == 3) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u) << last.out;
  EXPECT_EQ(viewer[0], (std::vector<std::string>{"00C", "A0FC2E01", "MOV $017, #$001"}));
  EXPECT_EQ(lines[0][2], "JMPRET $016, #$014");
  EXPECT_EQ(lines[1][2], "MOV $018, $017");
  EXPECT_EQ(lines[2][0], "1FF");  // the count stops at the end of cog RAM
}

}  // namespace
}  // namespace virk::e2e
