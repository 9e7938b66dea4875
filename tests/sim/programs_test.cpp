// Small hand-encoded programs run to known results.
#include <gtest/gtest.h>

#include "sim/kernel.h"
#include "sim_test_support.h"

namespace virk::sim::test {
namespace {

TEST(Programs, SummingLoop) {
  Bench b;
  auto& r = b.cog.ram;
  r[12] = Word(MOV, WR | IMM, 20, 0);
  r[13] = Word(MOV, WR | IMM, 21, 10);
  r[14] = Word(ADD, WR, 20, 21);
  r[15] = Word(DJNZ, WR | IMM, 21, 14);
  b.RunTo(16);
  EXPECT_EQ(r[20], 55u);
  // 2 MOVs + 10 ADDs + 9 jumping DJNZs at 4 clocks, the last DJNZ falls through in 8.
  EXPECT_EQ(b.cog.time, 4u * (2 + 10 + 9) + 8);
}

TEST(Programs, CallAndReturn) {
  Bench b;
  auto& r = b.cog.ram;
  r[12] = Word(JMPRET, WR | IMM, 32, 30);  // CALL #sub (sub_ret at 32)
  r[13] = Word(JMPRET, WR | IMM, 32, 30);  // and again
  r[30] = Word(ADD, WR | IMM, 20, 1);      // sub
  r[31] = 0;                               // NOP
  r[32] = Word(JMPRET, IMM, 0, 0);         // sub_ret: RET (JMP #0-0)
  b.RunTo(14);
  EXPECT_EQ(r[20], 2u);
  EXPECT_EQ(r[32] & 0x1FFu, 14u);  // the last call's return address
}

TEST(Programs, SelfModifyingFields) {
  Bench b;
  auto& r = b.cog.ram;
  r[12] = Word(MOVS, WR | IMM, 16, 25);           // MOV 20,#0 becomes MOV 20,#25
  r[13] = Word(MOVD, WR | IMM, 17, 21);           // MOV 22,#7 becomes MOV 21,#7
  r[14] = Word(MOVI, WR | IMM, 18, 0b100000001);  // MOV 23,#5 becomes ADD 23,#5
  r[15] = 0;
  r[16] = Word(MOV, WR | IMM, 20, 0);
  r[17] = Word(MOV, WR | IMM, 22, 7);
  r[18] = Word(MOV, WR | IMM, 23, 5);
  r[23] = 100;
  b.RunTo(19);
  EXPECT_EQ(r[20], 25u);
  EXPECT_EQ(r[21], 7u);
  EXPECT_EQ(r[22], 0u);
  EXPECT_EQ(r[23], 105u);
}

TEST(Programs, HubReadsAndWritesWaitForTheSlot) {
  Bench b;
  auto& r = b.cog.ram;
  r[20] = 0x11223344;
  r[21] = 0x100;
  r[22] = 0x101;
  r[12] = Word(WRLONG, 0, 20, 21);
  r[13] = Word(RDLONG, WR, 23, 21);
  r[14] = Word(RDBYTE, WR, 24, 22);  // byte at $101
  r[15] = Word(RDWORD, WR, 25, 22);  // word at $100: the address is aligned
  b.cog.Step();
  const std::uint64_t first = b.cog.time;
  EXPECT_GE(first, 8u);
  EXPECT_LE(first, 23u);
  b.cog.Step();
  EXPECT_EQ(b.cog.time, first + 16);  // the next hub access waits a whole rotation
  b.RunTo(16);
  EXPECT_EQ(b.chip.PeekHubLong(0x100), 0x11223344u);
  EXPECT_EQ(r[23], 0x11223344u);
  EXPECT_EQ(r[24], 0x33u);
  EXPECT_EQ(r[25], 0x3344u);
}

TEST(Programs, WaitcntTiming) {
  Bench b;
  auto& r = b.cog.ram;
  r[12] = Word(MOV, WR, 20, reg::Cnt);  // reads the count of clock 2
  r[13] = Word(ADD, WR | IMM, 20, 9);   // 9 is the least delay that does not miss
  r[14] = Word(WAITCNT, WR | IMM, 20, 100);
  r[15] = Word(MOV, WR, 21, reg::Cnt);
  b.RunTo(16);
  EXPECT_EQ(r[20], 11u + 100u);
  EXPECT_EQ(r[21], 14u + 2u);  // the wait was met at once: 6 clocks

  Bench late;
  late.cog.ram = r;
  late.cog.ram[13] = Word(ADD, WR | IMM, 20, 8);  // one short: the count comes round again
  late.RunTo(15);
  EXPECT_EQ(late.cog.time, (1ull << 32) + 10 + 3);
}

TEST(Programs, CoginitRunsPasmInAnotherCog) {
  Bench b;
  // Hub $200: a cog image that writes $CAFE to hub $300 and waits for pin 0 to go high.
  const std::uint32_t image[] = {Word(WRLONG, 0, 4, 5),
                                 Word(WAITPEQ, 0, 6, 6),
                                 Word(WRLONG, 0, 6, 5),
                                 Word(JMPRET, IMM, 0, 3),
                                 0xCAFE,
                                 0x300,
                                 1};
  for (std::uint32_t i = 0; i < std::size(image); ++i) {
    for (int k = 0; k < 4; ++k) b.chip.HubWrite(0x200 + 4 * i + k, HubWidth::Byte, image[i] >> (8 * k));
  }
  auto& r = b.cog.ram;
  r[20] = (0x200u >> 2) << 4 | 8;             // code at $200, PAR 0, any free cog
  r[12] = Word(HUBOP, WR | WC | IMM, 20, 2);  // COGINIT 20 WR, WC
  b.chip.MarkNotEmulated(0);
  b.cog.Step();
  EXPECT_EQ(r[20], 2u);  // cogs 0 and 1 are taken
  EXPECT_FALSE(b.cog.flags & FlagC);
  ASSERT_EQ(b.chip.Mode(2), CogMode::Pasm);
  b.cog.pc = 13;
  r[13] = Word(JMPRET, IMM, 0, 13);
  b.chip.RunUntil(20000);
  EXPECT_EQ(b.chip.PeekHubLong(0x300), 0xCAFEu);
  EXPECT_EQ(b.chip.CogAt(2).Waiting(), CogWait::Pins);
  // Our cog drives pin 0 high: the waiting cog goes on and writes 1.
  r[13] = Word(MOV, WR | IMM, reg::Dira, 1);
  r[14] = Word(MOV, WR | IMM, reg::Outa, 1);
  r[15] = Word(JMPRET, IMM, 0, 15);
  b.chip.RunUntil(b.chip.Now() + 1000);
  EXPECT_EQ(b.chip.PeekHubLong(0x300), 1u);
}

TEST(Programs, LocksAndCogId) {
  Bench b;
  auto& r = b.cog.ram;
  r[12] = Word(HUBOP, WR | IMM, 20, 1);     // COGID 20
  r[13] = Word(HUBOP, WR | IMM, 21, 4);     // LOCKNEW 21 -> 0
  r[14] = Word(HUBOP, WR | IMM, 22, 4);     // LOCKNEW 22 -> 1
  r[15] = Word(HUBOP, WC | IMM, 22, 6);     // LOCKSET 22 WC: was clear
  r[16] = Word(HUBOP, WC | IMM, 22, 6);     // LOCKSET 22 WC: now set
  r[17] = Word(MOV, WR | WC | IMM, 23, 0);  // clears C
  r[18] = Word(HUBOP, WC | IMM, 22, 7);     // LOCKCLR 22 WC: was set
  b.RunTo(16);
  EXPECT_EQ(r[20], 1u);
  EXPECT_EQ(r[21], 0u);
  EXPECT_EQ(r[22], 1u);
  EXPECT_FALSE(b.cog.flags & FlagC);
  b.RunTo(17);
  EXPECT_TRUE(b.cog.flags & FlagC);
  b.RunTo(19);
  EXPECT_TRUE(b.cog.flags & FlagC);
}

}  // namespace
}  // namespace virk::sim::test
