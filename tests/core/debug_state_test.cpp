#include "core/debug_state.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/instruction.h"

namespace virk {
namespace {

TEST(DebugState, StartsEmpty) {
  const DebugState state;
  EXPECT_EQ(state.comNr, 6);
}

struct EffectiveCase {
  const char* name;
  std::int64_t address;
  std::uint32_t cog;
  std::uint32_t shadow;
  std::uint32_t expected;
};

class EffectiveWordTest : public testing::TestWithParam<EffectiveCase> {};

TEST_P(EffectiveWordTest, TakesShadowOnlyUnderBreakInstruction) {
  const EffectiveCase& c = GetParam();
  CogWords cog{};
  CogWords saved{};
  if (c.address >= 0 && c.address < CogLongs) {
    cog[static_cast<std::size_t>(c.address)] = c.cog;
    saved[static_cast<std::size_t>(c.address)] = c.shadow;
  } else {
    // Whatever sits at the ends of the arrays must not leak out of range.
    cog.fill(c.cog);
    saved.fill(c.shadow);
  }
  EXPECT_EQ(EffectiveWord(cog, saved, c.address), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EffectiveWordTest,
    testing::Values(EffectiveCase{"BreakOverZeroShadow", 12, BreakInstruction, 0, 0},
                    EffectiveCase{"BreakOverUserWord", 12, BreakInstruction, 0xA0BC0001, 0xA0BC0001},
                    EffectiveCase{"PlainWordIgnoresShadow", 5, 0x12345678, 0xFFFFFFFF, 0x12345678},
                    EffectiveCase{"LastAddress", 511, BreakInstruction, 7, 7},
                    EffectiveCase{"PastEnd", 512, 0x11111111, 0x22222222, 0},
                    EffectiveCase{"Address600", 600, BreakInstruction, 0x22222222, 0},
                    EffectiveCase{"Negative", -1, 0x11111111, 0x22222222, 0}),
    [](const testing::TestParamInfo<EffectiveCase>& info) { return info.param.name; });

TEST(DebugState, CogReadsOutsideCogRamYieldZero) {
  CogWords cog{};
  cog.fill(0xFFFFFFFF);
  EXPECT_EQ(CogWordAt(cog, 600), 0u);
  EXPECT_EQ(CogWordAt(cog, 512), 0u);
  EXPECT_EQ(CogWordAt(cog, -5), 0u);
  EXPECT_EQ(CogWordAt(cog, 511), 0xFFFFFFFFu);
}

TEST(Instruction, BreakInstructionFields) {
  const std::uint32_t w = BreakInstruction;
  EXPECT_EQ(w, 0x5CFC1200u);
  EXPECT_EQ(word::Instruction(w), 0b010111u);
  EXPECT_FALSE(word::WritesZ(w));
  EXPECT_FALSE(word::WritesC(w));
  EXPECT_TRUE(word::WritesResult(w));
  EXPECT_TRUE(word::Immediate(w));
  EXPECT_EQ(word::Condition(w), 0b1111u);
  EXPECT_EQ(word::Destination(w), 9u);
  EXPECT_EQ(word::Source(w), 0u);
  EXPECT_TRUE(word::IsJumpFamily(w));
  EXPECT_TRUE(word::IsCallPattern(w));
}

struct WordCase {
  const char* name;
  std::uint32_t word;
  bool jump, testJump, decJump, call, wait;
};

class InstructionTest : public testing::TestWithParam<WordCase> {};

TEST_P(InstructionTest, FiveTests) {
  const WordCase& c = GetParam();
  EXPECT_EQ(word::IsJumpFamily(c.word), c.jump);
  EXPECT_EQ(word::IsTestAndJump(c.word), c.testJump);
  EXPECT_EQ(word::IsDecrementAndJump(c.word), c.decJump);
  EXPECT_EQ(word::IsCallPattern(c.word), c.call);
  EXPECT_EQ(word::IsWait(c.word), c.wait);
}

// Words as the assembler encodes them (condition always unless noted).
INSTANTIATE_TEST_SUITE_P(
    Words, InstructionTest,
    testing::Values(WordCase{"JmpImmediate", 0x5C7C0010, true, false, false, false, false},
                    WordCase{"JmpRegister", 0x5C3C0010, true, false, false, false, false},
                    WordCase{"CallImmediate", 0x5CFC2010, true, false, false, true, false},
                    // JMPRET that writes Z is not the call pattern.
                    WordCase{"JmpretWritesZ", 0x5EFC2010, true, false, false, false, false},
                    WordCase{"Ret", 0x5C7C0000, true, false, false, false, false},
                    WordCase{"Tjnz", 0xE87C0010, false, true, false, false, false},
                    WordCase{"Tjz", 0xEC7C0010, false, true, false, false, false},
                    WordCase{"Djnz", 0xE4FC0010, false, false, true, false, false},
                    WordCase{"Waitcnt", 0xF8BC0000, false, false, false, false, true},
                    WordCase{"Waitvid", 0xFC3C0000, false, false, false, false, true},
                    // WAITPEQ (111100) is no wait for the step logic.
                    WordCase{"Waitpeq", 0xF03C0000, false, false, false, false, false},
                    WordCase{"Mov", 0xA0BC0001, false, false, false, false, false},
                    WordCase{"Zero", 0x00000000, false, false, false, false, false},
                    WordCase{"AllOnes", 0xFFFFFFFF, false, false, false, false, true}),
    [](const testing::TestParamInfo<WordCase>& info) { return info.param.name; });

}  // namespace
}  // namespace virk
