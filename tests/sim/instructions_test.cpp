// One table per instruction group: the word, registers and flags before, one step, and after.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace virk::sim::test {
namespace {

constexpr std::uint32_t D = 20, S = 21;
constexpr std::uint32_t None = 0, Z = 1, C = 2, ZC = 3;
constexpr std::uint32_t All = WZ | WC | WR;

struct Case {
  const char* name;
  std::uint32_t word;
  std::uint32_t d, s, flags;         // registers 20 and 21, Z/C before
  std::uint32_t result, flagsAfter;  // register 20, Z/C after
};

std::string Flags(std::uint32_t f) {
  return std::string("Z=") + (f & Z ? "1" : "0") + " C=" + (f & C ? "1" : "0");
}

void RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.cog.ram[D] = c.d;
    b.cog.ram[S] = c.s;
    b.cog.ram[12] = c.word;
    b.cog.flags = c.flags;
    b.cog.Step();
    EXPECT_EQ(b.cog.ram[D], c.result) << std::hex << "result 0x" << b.cog.ram[D];
    EXPECT_EQ(Flags(b.cog.flags), Flags(c.flagsAfter));
  }
}

TEST(Arithmetic, ResultsAndFlags) {
  RunTable({
      {"ADD carry out and zero", Word(ADD, All, D, S), 0xFFFFFFFF, 1, None, 0, ZC},
      {"ADD no carry", Word(ADD, All, D, S), 5, 7, ZC, 12, None},
      {"SUB borrow", Word(SUB, All, D, S), 5, 7, None, 0xFFFFFFFE, C},
      {"CMP equal writes nothing", Word(SUB, WZ | WC, D, S), 7, 7, C, 7, Z},
      {"ADDABS adds the magnitude", Word(ADDABS, All, D, S), 10, 0xFFFFFFFD, None, 13, C},
      {"ADDABS positive", Word(ADDABS, All, D, S), 10, 3, None, 13, None},
      {"SUBABS of a negative adds it", Word(SUBABS, All, D, S), 10, 0xFFFFFFFD, None, 7, C},
      {"SUBABS positive", Word(SUBABS, All, D, S), 10, 3, C, 7, None},
      {"SUMC subtracts with C", Word(SUMC, All, D, S), 10, 3, C, 7, None},
      {"SUMC adds without C", Word(SUMC, All, D, S), 10, 3, None, 13, None},
      {"SUMC signed overflow", Word(SUMC, All, D, S), 0x7FFFFFFF, 1, None, 0x80000000, C},
      {"SUMNC adds with C", Word(SUMNC, All, D, S), 10, 3, C, 13, None},
      {"SUMZ subtracts with Z", Word(SUMZ, All, D, S), 10, 3, Z, 7, None},
      {"SUMNZ adds with Z", Word(SUMNZ, All, D, S), 10, 3, Z, 13, None},
      {"MOV C is bit 31", Word(MOV, All, D, S), 1, 0x80000000, Z, 0x80000000, C},
      {"MOV zero", Word(MOV, All, D, S), 1, 0, None, 0, Z},
      {"NEG positive", Word(NEG, All, D, S), 0, 5, None, 0xFFFFFFFB, None},
      {"NEG negative", Word(NEG, All, D, S), 0, 0xFFFFFFFB, None, 5, C},
      {"ABS negative", Word(ABS, All, D, S), 0, 0xFFFFFFFB, None, 5, C},
      {"ABS of the most negative", Word(ABS, All, D, S), 0, 0x80000000, None, 0x80000000, C},
      {"ABSNEG positive", Word(ABSNEG, All, D, S), 0, 5, None, 0xFFFFFFFB, None},
      {"ABSNEG negative", Word(ABSNEG, All, D, S), 0, 0xFFFFFFFB, None, 0xFFFFFFFB, C},
      {"NEGC with C", Word(NEGC, All, D, S), 0, 5, C, 0xFFFFFFFB, None},
      {"NEGC without C", Word(NEGC, All, D, S), 0, 5, None, 5, None},
      {"NEGNC without C", Word(NEGNC, All, D, S), 0, 5, None, 0xFFFFFFFB, None},
      {"NEGZ with Z", Word(NEGZ, All, D, S), 0, 5, Z, 0xFFFFFFFB, None},
      {"NEGNZ with Z", Word(NEGNZ, All, D, S), 0, 5, Z, 5, None},
      {"ADDS overflow", Word(ADDS, All, D, S), 0x7FFFFFFF, 1, None, 0x80000000, C},
      {"ADDS unsigned carry only", Word(ADDS, All, D, S), 0xFFFFFFFF, 1, C, 0, Z},
      {"SUBS overflow", Word(SUBS, All, D, S), 0x80000000, 1, None, 0x7FFFFFFF, C},
      {"SUBS below zero", Word(SUBS, All, D, S), 5, 7, C, 0xFFFFFFFE, None},
      {"ADDX carries in and keeps Z", Word(ADDX, All, D, S), 0xFFFFFFFF, 0, ZC, 0, ZC},
      {"ADDX Z chain broken before", Word(ADDX, All, D, S), 0xFFFFFFFF, 0, C, 0, C},
      {"SUBX borrows in", Word(SUBX, All, D, S), 0, 0, ZC, 0xFFFFFFFF, C},
      {"CMPX equal keeps Z", Word(SUBX, WZ | WC, D, S), 5, 5, Z, 5, Z},
      {"CMPX equal without Z", Word(SUBX, WZ | WC, D, S), 5, 5, None, 5, None},
      {"CMPS signed less", Word(CMPS, WZ | WC, D, S), 0xFFFFFFFF, 1, None, 0xFFFFFFFF, C},
      {"CMP unsigned of the same", Word(SUB, WZ | WC, D, S), 0xFFFFFFFF, 1, None, 0xFFFFFFFF, None},
      {"CMPSX borrow makes equal", Word(CMPSX, WZ | WC, D, S), 5, 4, ZC, 5, Z},
      {"CMPSX signed less", Word(CMPSX, WZ | WC, D, S), 0xFFFFFFFF, 0, Z, 0xFFFFFFFF, C},
      {"ADDSX overflow, Z chain", Word(ADDSX, All, D, S), 0x7FFFFFFF, 0, ZC, 0x80000000, C},
      {"SUBSX overflow", Word(SUBSX, All, D, S), 0x80000000, 0, C, 0x7FFFFFFF, C},
      {"CMPSUB subtracts", Word(CMPSUB, All, D, S), 10, 3, None, 7, C},
      {"CMPSUB keeps a smaller D", Word(CMPSUB, All, D, S), 3, 10, ZC, 3, None},
      {"CMPSUB equal", Word(CMPSUB, All, D, S), 3, 3, None, 0, ZC},
      {"MIN raises", Word(MIN, All, D, S), 5, 9, None, 9, C},
      {"MIN keeps", Word(MIN, All, D, S), 9, 5, C, 9, None},
      {"MIN Z reports S = 0", Word(MIN, All, D, S), 5, 0, None, 5, Z},
      {"MAX lowers", Word(MAX, All, D, S), 9, 5, C, 5, None},
      {"MAX keeps", Word(MAX, All, D, S), 5, 9, None, 5, C},
      {"MINS raises a negative", Word(MINS, All, D, S), 0xFFFFFFFB, 3, None, 3, C},
      {"MINS keeps", Word(MINS, All, D, S), 3, 0xFFFFFFFB, C, 3, None},
      {"MAXS keeps a negative", Word(MAXS, All, D, S), 0xFFFFFFFB, 3, None, 0xFFFFFFFB, C},
      {"MAXS lowers", Word(MAXS, All, D, S), 3, 0xFFFFFFFB, C, 0xFFFFFFFB, None},
      {"immediate source", Word(ADD, All | IMM, D, 0x1FF), 1, 0, None, 0x200, None},
  });
}

TEST(Logic, ResultsAndParity) {
  RunTable({
      {"AND even parity", Word(AND, All, D, S), 0xF0F0, 0x0FF0, C, 0x00F0, None},
      {"AND zero", Word(AND, All, D, S), 0xF0F0, 0x0F0F, None, 0, Z},
      {"TEST odd parity, no write", Word(AND, WZ | WC, D, S), 7, 1, Z, 7, C},
      {"ANDN", Word(ANDN, All, D, S), 0xFF, 0x0F, None, 0xF0, None},
      {"TESTN", Word(ANDN, WZ | WC, D, S), 0x0F, 0x0F, C, 0x0F, Z},
      {"OR", Word(OR, All, D, S), 1, 2, C, 3, None},
      {"XOR odd parity", Word(XOR, All, D, S), 3, 1, None, 2, C},
      {"MUXC with C sets", Word(MUXC, All, D, S), 0xF0, 0x0F, C, 0xFF, None},
      {"MUXC without C clears", Word(MUXC, All, D, S), 0xFF, 0x0F, None, 0xF0, None},
      {"MUXNC with C clears", Word(MUXNC, All, D, S), 0xFF, 0x0F, C, 0xF0, None},
      {"MUXZ with Z sets", Word(MUXZ, All, D, S), 0, 3, Z, 3, None},
      {"MUXNZ with Z clears", Word(MUXNZ, All, D, S), 3, 1, Z, 2, C},
      {"ROR", Word(ROR, All | IMM, D, 1), 1, 0, None, 0x80000000, C},
      {"ROL", Word(ROL, All | IMM, D, 1), 0x80000000, 0, None, 1, C},
      {"SHR", Word(SHR, All | IMM, D, 4), 0x80000001, 0, None, 0x08000000, C},
      {"SHL", Word(SHL, All | IMM, D, 4), 0x80000001, 0, None, 0x10, C},
      {"SHL uses five bits of S", Word(SHL, All | IMM, D, 33), 1, 0, None, 2, None},
      {"RCR fills with C", Word(RCR, All | IMM, D, 4), 0x10, 0, C, 0xF0000001, None},
      {"RCR fills with no C", Word(RCR, All | IMM, D, 4), 0x11, 0, None, 0x1, C},
      {"RCL fills with C", Word(RCL, All | IMM, D, 4), 0x80000001, 0, C, 0x1F, C},
      {"SAR", Word(SAR, All | IMM, D, 4), 0x80000000, 0, C, 0xF8000000, None},
      {"REV whole long", Word(REV, All | IMM, D, 0), 1, 0, None, 0x80000000, C},
      {"REV low bits", Word(REV, All | IMM, D, 28), 0xB, 0, None, 0xD, C},
      {"MOVS", Word(MOVS, All | IMM, D, 0x123), 0xFFFFFFFF, 0, None, 0xFFFFFF23, None},
      {"MOVD", Word(MOVD, All | IMM, D, 0x1FF), 0, 0, None, 0x0003FE00, C},
      {"MOVI", Word(MOVI, All | IMM, D, 0x1FF), 0, 0, Z, 0xFF800000, C},
  });
}

struct FlowCase {
  const char* name;
  std::uint32_t word;
  std::uint32_t d;
  std::uint32_t result, pc, clocks;
};

TEST(Flow, JumpsTargetsAndTiming) {
  const std::vector<FlowCase> cases = {
      {"JMP immediate", Word(JMPRET, IMM, D, 30), 0xAAAAAAAA, 0xAAAAAAAA, 30, 4},
      {"JMPRET return address in source field", Word(JMPRET, WR | IMM, D, 30), 0xAAAAAAAA, 0xAAAAAA0D, 30, 4},
      {"JMP through a register", Word(JMPRET, 0, D, S), 0, 0, 0x145, 4},
      {"DJNZ jumps", Word(DJNZ, WR | IMM, D, 30), 2, 1, 30, 4},
      {"DJNZ falls through in 8", Word(DJNZ, WR | IMM, D, 30), 1, 0, 13, 8},
      {"DJNZ from 0 wraps and jumps", Word(DJNZ, WR | IMM, D, 30), 0, 0xFFFFFFFF, 30, 4},
      {"TJNZ falls through", Word(TJNZ, IMM, D, 30), 0, 0, 13, 8},
      {"TJNZ jumps", Word(TJNZ, IMM, D, 30), 5, 5, 30, 4},
      {"TJZ jumps", Word(TJZ, IMM, D, 30), 0, 0, 30, 4},
      {"TJZ falls through", Word(TJZ, IMM, D, 30), 5, 5, 13, 8},
      {"condition not met", Word(ADD, WR | IMM, D, 1, 0b1100), 5, 5, 13, 4},
      {"condition not met on DJNZ", Word(DJNZ, WR | IMM, D, 30, 0b0000), 1, 1, 13, 4},
  };
  for (const FlowCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.cog.ram[D] = c.d;
    b.cog.ram[S] = 0x12345;
    b.cog.ram[12] = c.word;
    b.cog.Step();
    EXPECT_EQ(b.cog.ram[D], c.result);
    EXPECT_EQ(b.cog.pc, c.pc);
    EXPECT_EQ(b.cog.time, c.clocks);
  }
}

TEST(Flow, DjnzFlagsAndBreakInstruction) {
  Bench b;
  b.cog.ram[D] = 0;
  b.cog.ram[12] = Word(DJNZ, WZ | WC | WR | IMM, D, 30);
  b.cog.Step();
  EXPECT_EQ(b.cog.flags, C);  // borrow from 0, result not zero

  Bench k;
  k.cog.ram[9] = 0x5C7C0000;
  k.cog.ram[12] = 0x5CFC1200;  // JMPRET 9,#0
  k.cog.Step();
  EXPECT_EQ(k.cog.pc, 0u);
  EXPECT_EQ(k.cog.ram[9], 0x5C7C000Du);
}

TEST(Conditions, AllSixteenOverTheFlags) {
  // Each condition by its PASM name, as a predicate on C and Z.
  using P = bool (*)(bool c, bool z);
  const P conditions[16] = {
      [](bool, bool) { return false; },       [](bool c, bool z) { return !c && !z; },
      [](bool c, bool z) { return !c && z; }, [](bool c, bool) { return !c; },
      [](bool c, bool z) { return c && !z; }, [](bool, bool z) { return !z; },
      [](bool c, bool z) { return c != z; },  [](bool c, bool z) { return !c || !z; },
      [](bool c, bool z) { return c && z; },  [](bool c, bool z) { return c == z; },
      [](bool, bool z) { return z; },         [](bool c, bool z) { return !c || z; },
      [](bool c, bool) { return c; },         [](bool c, bool z) { return c || !z; },
      [](bool c, bool z) { return c || z; },  [](bool, bool) { return true; },
  };
  for (std::uint32_t cond = 0; cond < 16; ++cond) {
    for (std::uint32_t f = 0; f < 4; ++f) {
      Bench b;
      b.cog.flags = f;
      b.cog.ram[12] = Word(ADD, WR | IMM, D, 1, cond);
      b.cog.Step();
      EXPECT_EQ(b.cog.ram[D] == 1, conditions[cond](f & C, f & Z)) << "condition " << cond << " flags " << f;
    }
  }
}

TEST(SpecialRegisters, SourceReadsLiveDestinationShadow) {
  Bench b;
  b.chip.StartCog(1, {}, 0x1234 & ~3u, 100);
  b.cog.pc = 12;
  b.cog.ram[reg::Par] = 0x55;
  b.cog.ram[12] = Word(MOV, WR, D, reg::Par);        // MOV 20, PAR reads the live PAR
  b.cog.ram[13] = Word(ADD, WR | IMM, reg::Par, 1);  // ADD PAR, #1 works on the shadow
  b.cog.ram[14] = Word(MOV, WR, S, reg::Cnt);        // MOV 21, CNT: count in the third clock
  b.cog.Step();
  b.cog.Step();
  b.cog.Step();
  EXPECT_EQ(b.cog.ram[D], 0x1234u);
  EXPECT_EQ(b.cog.ram[reg::Par], 0x56u);
  EXPECT_EQ(b.cog.Peek(reg::Par), 0x1234u);
  EXPECT_EQ(b.cog.ram[S], 108u + 2u);

  // OUTA/DIRA drive the pins, which INA reads back.
  Bench p;
  p.cog.ram[12] = Word(MOV, WR | IMM, reg::Dira, 0x3);
  p.cog.ram[13] = Word(MOV, WR | IMM, reg::Outa, 0x2);
  p.cog.ram[14] = Word(MOV, WR, D, reg::Ina);
  p.RunTo(15);
  EXPECT_EQ(p.cog.ram[D], 0x2u);
  EXPECT_EQ(p.chip.Pins(), 0x2u);
}

TEST(Counters, NcoAccumulatesAndDrivesItsPin) {
  Bench b;
  b.cog.ram[20] = (0b00100u << 26) | 5;  // NCO single-ended on pin 5
  b.cog.ram[21] = 0x20000000u;
  b.cog.ram[12] = Word(MOV, WR | IMM, reg::Dira, 1u << 5);
  b.cog.ram[13] = Word(MOV, WR, reg::Frqa, 21);
  b.cog.ram[14] = Word(MOV, WR, reg::Ctra, 20);
  b.cog.ram[15] = Word(MOV, WR, 22, reg::Phsa);
  b.cog.RunUntil(b.cog.time + 12);  // the counter runs from the end of the CTRA write on
  EXPECT_EQ(b.chip.Pins(), 0u);
  b.cog.RunUntil(b.cog.time + 4);
  EXPECT_EQ(b.cog.ram[22], 0x40000000u);  // read in the third clock
  EXPECT_EQ(b.chip.Pins(), 1u << 5);      // PHSA = $8000_0000
  b.cog.RunUntil(b.cog.time + 4);
  EXPECT_EQ(b.chip.Pins(), 0u);         // four more clocks wrap PHSA to 0
  EXPECT_EQ(b.cog.ram[reg::Phsa], 0u);  // the shadow, never written
}

// A counter register written by an instruction takes its value at the clock edge that ends that
// instruction; the next instruction reads PHS in its third clock, two counts later.
TEST(Counters, WritesTakeEffectAtTheEndOfTheWritingInstruction) {
  struct CounterCase {
    const char* name;
    std::uint32_t ctra, frqa;  // as the cog starts
    std::uint32_t word;        // the instruction at 12; 13 reads PHSA
    std::uint32_t read;
  };
  constexpr std::uint32_t Nco = 0b00100u << 26;
  const CounterCase cases[] = {
      {"running counter", Nco, 1, 0, 6},
      {"PHSA cleared", Nco, 1, Word(MOV, WR | IMM, reg::Phsa, 0), 2},
      {"PHSA set", Nco, 1, Word(MOV, WR | IMM, reg::Phsa, 100), 102},
      {"counter started", 0, 1, Word(MOV, WR, reg::Ctra, 20), 2},
      {"counter stopped", Nco, 1, Word(MOV, WR | IMM, reg::Ctra, 0), 4},
      {"FRQA changed: the old one counts during the write", Nco, 1, Word(MOV, WR | IMM, reg::Frqa, 3), 10},
  };
  for (const CounterCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.cog.Poke(reg::Ctra, c.ctra);
    b.cog.Poke(reg::Frqa, c.frqa);
    b.cog.ram[20] = Nco;
    b.cog.ram[12] = c.word;
    b.cog.ram[13] = Word(MOV, WR, 22, reg::Phsa);
    b.RunTo(14);
    EXPECT_EQ(b.cog.ram[22], c.read);
  }
}

// Every clock counts, also the four of an instruction that does not run: a run that starts on
// skipped instructions reads PHS as one that steps through them does.
TEST(Counters, SkippedInstructionsCountTheirClocks) {
  constexpr std::uint32_t Nco = 0b00100u << 26;
  const std::uint32_t nop = 0;
  const std::uint32_t ifCMove = Word(MOV, WR | IMM, 23, 1, 0b1100);  // C is clear: skipped
  struct SkipCase {
    const char* name;
    std::vector<std::uint32_t> between;  // after MOV PHSA,#0, before the read
    std::uint32_t read;
  };
  const SkipCase cases[] = {
      {"none", {}, 2},
      {"one NOP", {nop}, 6},
      {"two NOPs", {nop, nop}, 10},
      {"a NOP after a move", {Word(MOV, WR | IMM, 24, 1), nop}, 10},
      {"a failed condition", {ifCMove}, 6},
      {"three skipped", {ifCMove, nop, ifCMove}, 14},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.cog.Poke(reg::Ctra, Nco);
    b.cog.Poke(reg::Frqa, 1);
    std::uint32_t at = 12;
    b.cog.ram[at++] = Word(MOV, WR | IMM, reg::Phsa, 0);
    for (std::uint32_t w : c.between) b.cog.ram[at++] = w;
    b.cog.ram[at] = Word(MOV, WR, 22, reg::Phsa);
    b.cog.ram[at + 1] = Word(JMPRET, IMM, 0, at + 1);
    b.cog.RunUntil(b.cog.time + 200);
    EXPECT_EQ(b.cog.ram[22], c.read);
  }
}

TEST(Pipeline, ChangingTheNextInstructionRunsTheOldOne) {
  Bench b;
  b.cog.ram[12] = Word(MOVS, WR | IMM, 13, 7);  // patches the very next instruction
  b.cog.ram[13] = Word(MOV, WR | IMM, D, 1);    // ran as fetched: MOV 20, #1
  b.cog.ram[14] = Word(MOVS, WR | IMM, 16, 9);  // one instruction ahead: takes effect
  b.cog.ram[15] = 0;
  b.cog.ram[16] = Word(MOV, WR | IMM, S, 1);  // runs as MOV 21, #9
  b.RunTo(17);
  EXPECT_EQ(b.cog.ram[D], 1u);
  EXPECT_EQ(b.cog.ram[13] & 0x1FFu, 7u);
  EXPECT_EQ(b.cog.ram[S], 9u);
}

TEST(Pipeline, InstructionAtTheLastAddressIsCancelled) {
  Bench b;
  b.cog.pc = 0x1FF;
  b.cog.ram[0x1FF] = Word(ADD, WR | IMM, D, 1);
  b.cog.Step();
  EXPECT_EQ(b.cog.ram[D], 0u);
  EXPECT_EQ(b.cog.pc, 0u);
}

// RunUntil runs long stretches of code at once; every clock and every effect must be as when the
// same code runs one Step at a time. The loop writes the instruction after it, skips on the flags,
// calls and returns, starts, writes and stops a counter that drives a pin, reads CNT and PHSA,
// waits for CNT and goes to the hub.
TEST(RunUntil, RunsCodeAsSteppingDoes) {
  constexpr std::uint32_t Nco = (0b00100u << 26) | 5;  // NCO on pin 5
  constexpr std::uint32_t IfC = 0xCu, IfZ = 0xAu;
  auto load = [&](Bench& b) {
    const std::uint32_t code[] = {
        Word(MOV, WR | IMM, reg::Dira, 1u << 5),  // 12
        Word(MOV, WR, reg::Frqa, 60),             // 13
        Word(ADD, WR | IMM | WZ, 62, 1),          // 14 loop
        Word(XOR, WR, 64, 62),                    // 15
        Word(MOVS, WR, 17, 62),                   // 16 writes the next instruction
        Word(MOV, WR | IMM, 72, 0),               // 17 runs as fetched
        Word(ADD, WR | IMM, 70, 1, IfC),          // 18
        Word(AND, IMM | WZ, 62, 3),               // 19 TEST
        Word(JMPRET, WR | IMM, 41, 40, IfZ),      // 20 CALL #40
        Word(MOV, WR, 66, reg::Phsa),             // 21
        Word(MOV, WR, 65, reg::Cnt),              // 22
        Word(ADD, WR | IMM, 65, 40),              // 23
        Word(WAITCNT, WR | IMM, 65, 0),           // 24
        Word(WRLONG, 0, 62, 67),                  // 25
        Word(RDLONG, WR | WZ, 68, 67),            // 26
        Word(AND, IMM | WZ, 62, 7),               // 27
        Word(MOV, WR, reg::Ctra, 61, IfZ),        // 28 counter on
        Word(MOV, WR | IMM, reg::Phsa, 9, IfZ),   // 29
        Word(AND, IMM | WZ, 62, 15),              // 30
        Word(MOV, WR | IMM, reg::Ctra, 0, IfZ),   // 31 counter off
        Word(DJNZ, WR | IMM, 69, 14),             // 32
        Word(MOV, WR | IMM, 69, 25),              // 33
        Word(JMPRET, IMM, 0, 14),                 // 34 JMP #14
    };
    std::copy(std::begin(code), std::end(code), b.cog.ram.begin() + 12);
    b.cog.ram[40] = Word(ROL, WR | IMM | WC, 63, 1);  // the subroutine
    b.cog.ram[41] = Word(JMPRET, IMM, 0, 0);          // its RET
    b.cog.ram[60] = 0x10000000u;
    b.cog.ram[61] = Nco;
    b.cog.ram[63] = 0x80000001u;
    b.cog.ram[67] = 0x100;
    b.cog.ram[69] = 25;
  };
  Bench stepped;
  Bench run;
  load(stepped);
  load(run);
  constexpr std::uint64_t End = 40000;
  std::uint64_t steps = 0;
  while (stepped.cog.time < End) {
    stepped.cog.Step();
    ++steps;
  }
  std::uint64_t ran = 0;
  while (run.cog.time < End) ran += run.cog.RunUntil(std::min<std::uint64_t>(End, run.cog.time + 5000));
  EXPECT_EQ(ran, steps);
  EXPECT_EQ(run.cog.time, stepped.cog.time);
  EXPECT_EQ(run.cog.pc, stepped.cog.pc);
  EXPECT_EQ(run.cog.flags, stepped.cog.flags);
  EXPECT_EQ(run.chip.Pins(), stepped.chip.Pins());
  for (std::uint32_t a = 0; a < CogLongs; ++a) ASSERT_EQ(run.cog.Peek(a), stepped.cog.Peek(a)) << a;
  EXPECT_EQ(run.chip.PeekHubLong(0x100), stepped.chip.PeekHubLong(0x100));
  EXPECT_GT(run.cog.ram[70], 0u);  // the skipped instruction ran now and then
}

// pc enters [0, trapBelow) by a jump or by running on from $1FF (whose instruction is cancelled).
TEST(RunUntil, StopsWherePcEntersTheTrapRange) {
  struct TrapCase {
    const char* name;
    std::uint32_t start;
    std::uint32_t word;  // at `start`
    std::uint64_t instructions;
  };
  const TrapCase cases[] = {
      {"jump", 12, Word(JMPRET, IMM, 0, 4), 1},
      {"conditional jump", 12, Word(DJNZ, WR | IMM, D, 4), 1},
      {"from $1FF", 0x1FE, Word(ADD, WR | IMM, D, 1), 2},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.cog.trapBelow = 8;
    b.cog.pc = c.start;
    b.cog.ram[D] = 5;
    b.cog.ram[c.start] = c.word;
    EXPECT_EQ(b.cog.RunUntil(1000), c.instructions);
    EXPECT_LT(b.cog.pc, 8u);
  }
}

}  // namespace
}  // namespace virk::sim::test
