// Counting each cog address's instructions and clocks against the chip's timing rules.
#include <gtest/gtest.h>

#include "sim/board.h"
#include "sim/control.h"
#include "sim/sim_test_support.h"

namespace virk::sim::test {
namespace {

// In cog 1 from clock 0:
//   0  RDLONG 30, 31     hub address $100
//   1  ADD    20, #1
//   2  DJNZ   21, #0     ten times round
//   3  JMP    #3
std::vector<std::uint32_t> Loop() {
  std::vector<std::uint32_t> code = {Word(RDLONG, WR, 30, 31), Word(ADD, WR | IMM, 20, 1),
                                     Word(DJNZ, WR | IMM, 21, 0), Word(JMPRET, IMM, 0, 3)};
  code.resize(CogImageLongs);
  code[21] = 10;
  code[31] = 0x100;
  return code;
}

TEST(Profile, CountsAndClocksOfALoopFollowTheTimingRules) {
  Propeller chip;
  chip.StartCog(1, Loop(), 0, 0);
  chip.CogAt(1).SetProfiling(true);
  ASSERT_EQ(chip.RunUntil(1000), RunStop::Reached);
  const Cog::Profile* p = chip.CogAt(1).Profiling();
  ASSERT_NE(p, nullptr);
  // A hub instruction waits from its fourth clock on for the cog's slot (cog 1: clocks 2 mod 16)
  // and ends 5 clocks after it: the first, at clock 0, gets slot 18 (23 clocks). Each later one
  // starts 16 clocks after one that ended at a slot + 5, so 3 clocks before the next slot: 8.
  EXPECT_EQ(p->count[0], 10u);
  EXPECT_EQ(p->clocks[0], 23u + 9 * 8);
  EXPECT_EQ(p->count[1], 10u);
  EXPECT_EQ(p->clocks[1], 10u * 4);
  // DJNZ takes 4 clocks when it jumps, 8 when it falls through.
  EXPECT_EQ(p->count[2], 10u);
  EXPECT_EQ(p->clocks[2], 9u * 4 + 8);
  // The rest of the time goes round the JMP; it counts up to the last one done.
  const std::uint64_t loopEnd = 23 + 9 * 8 + 40 + 44;
  EXPECT_EQ(p->clocks[3], p->count[3] * 4);
  EXPECT_EQ(loopEnd + p->clocks[3], chip.CogAt(1).time);
  EXPECT_EQ(p->count[4], 0u);

  chip.CogAt(1).ClearProfile();
  EXPECT_EQ(chip.CogAt(1).Profiling()->count[3], 0u);
  chip.CogAt(1).SetProfiling(false);
  EXPECT_EQ(chip.CogAt(1).Profiling(), nullptr);
}

// Counting only watches: the chip runs exactly as without it, waits in a WAITCNT and at the
// pins included.
TEST(Profile, CountingChangesNothingTheCogDoes) {
  std::vector<std::uint32_t> code = Loop();
  code[3] = Word(MOV, WR, 40, 0x1F1);      // MOV 40, CNT
  code[4] = Word(ADD, WR | IMM, 40, 100);  // ADD 40, #100
  code[5] = Word(WAITCNT, WR | IMM, 40, 0);
  code[6] = Word(WAITPEQ, IMM, 41, 1);  // P0 high: cog 2 drives it
  code[7] = Word(JMPRET, IMM, 0, 0);
  code[41] = 1;
  std::vector<std::uint32_t> driver = {Word(MOV, WR | IMM, 0x1F6, 1), Word(MOV, WR | IMM, 0x1F4, 1),
                                       Word(JMPRET, IMM, 0, 2)};
  driver.resize(CogImageLongs);
  Propeller plain, counted;
  for (Propeller* chip : {&plain, &counted}) {
    chip->StartCog(1, code, 0, 0);
    chip->StartCog(2, driver, 0, 300);
  }
  counted.CogAt(1).SetProfiling(true);
  counted.CogAt(2).SetProfiling(true);
  for (const std::uint64_t until : {150u, 400u, 5000u}) {
    ASSERT_EQ(plain.RunUntil(until), counted.RunUntil(until));
    for (int id : {1, 2}) {
      EXPECT_EQ(plain.CogAt(id).time, counted.CogAt(id).time) << id << " at " << until;
      EXPECT_EQ(plain.CogAt(id).pc, counted.CogAt(id).pc) << id << " at " << until;
      EXPECT_EQ(plain.CogAt(id).ram, counted.CogAt(id).ram) << id << " at " << until;
    }
  }
  const Cog::Profile* p = counted.CogAt(1).Profiling();
  // The WAITCNT counts the clocks it waited; the WAITPEQ those until cog 2 drove P0.
  EXPECT_EQ(p->count[5], p->count[4]);
  EXPECT_GE(p->clocks[5], 6 * p->count[5]);
  EXPECT_GT(p->count[6], 0u);
  EXPECT_GT(p->clocks[6], 6 * p->count[6]) << "the first WAITPEQ waited for cog 2";
}

TEST(Profile, TheProfileRequestStartsCountsAndStopsCounting) {
  auto program = ProgramFromCogImage(Loop(), {});
  ASSERT_TRUE(program);
  auto made = Board::Running(*program, {});
  ASSERT_TRUE(made);
  Board& board = **made;
  const ControlTable table = BoardRequests();
  const auto off = table.Answer(board, "profile");
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error(), "profile: counting is off ('profile on' starts it)");
  ASSERT_TRUE(table.Answer(board, "profile on"));
  const int cog = board.Chip().Watched();
  ASSERT_GE(cog, 0);
  // The kernel holds the cog at reset; let it run as a "r" from 0 would.
  board.Chip().Hold(cog, false);
  (void)board.RunUntil(board.Now() + 200);
  const auto counts = table.Answer(board, "profile");
  ASSERT_TRUE(counts) << counts.error();
  ASSERT_FALSE(counts->empty());
  // A cog image starts at 12 under the kernel.
  EXPECT_EQ(counts->front().rfind("00C\t1\t4", 0), 0u) << counts->front();
  EXPECT_EQ(*table.Answer(board, "profile " + std::to_string(cog)), *counts);
  ASSERT_TRUE(table.Answer(board, "profile reset"));
  EXPECT_TRUE(table.Answer(board, "profile")->empty());
  ASSERT_TRUE(table.Answer(board, "profile off"));
  EXPECT_FALSE(table.Answer(board, "profile"));
  const auto bad = table.Answer(board, "profile sometimes");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "profile takes on, off, reset or a cog, 0 to 7");
}

}  // namespace
}  // namespace virk::sim::test
