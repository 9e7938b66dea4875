// Following a cog's code past its hub access: where its next accesses can come at the earliest.
#include "sim/lookahead.h"

#include <vector>

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace virk::sim::test {
namespace {

constexpr std::uint64_t Never = ~std::uint64_t{0};
constexpr int WaitingCog = 1;         // slots at 2 modulo 16
constexpr std::uint64_t Slot = 1058;  // the waiting read's: it ends at 1063

// Cog 1 waits at 12 to read into 20; the code after it is each case's.
TEST(HubLookahead, BoundsTheNextAccessesByEveryPath) {
  const std::uint32_t read = Word(RDLONG, WR, 20, 21);
  const std::uint32_t write = Word(WRLONG, 0, 20, 21);
  const std::uint32_t alu = Word(ADD, WR, 22, 20);
  const auto jump = [](std::uint32_t to, std::uint32_t condition = Always) {
    return Word(JMPRET, IMM, 0, to, condition);
  };
  struct LookCase {
    const char* name;
    std::vector<std::uint32_t> after;  // from 13 on
    HubLookahead bound;
  };
  const LookCase cases[] = {
      {"a loop that only reads never writes", {jump(12)}, {Slot + 16, Never}},
      {"six instructions, then a write",
       {alu, alu, alu, alu, alu, alu, write, jump(12)},
       {Slot + 32, Slot + 32}},
      {"a write three instructions on: the next rotation", {alu, alu, write}, {Slot + 16, Slot + 16}},
      {"a read, then a write", {read, alu, write}, {Slot + 16, Slot + 32}},
      {"the nearer of two paths", {jump(17, 0xA), alu, alu, alu, write, alu, write}, {Slot + 16, Slot + 16}},
      {"a HUBOP counts as a write",
       {alu, alu, alu, alu, alu, Word(HUBOP, IMM, 22, 1)},
       {Slot + 32, Slot + 32}},
      {"an instruction that never runs", {Word(WRLONG, 0, 20, 21, 0), jump(13)}, {Never, Never}},
      {"a jump through a register the code sets",
       {Word(MOV, WR, 30, 31), Word(JMPRET, 0, 0, 30)},
       {Slot + 16, Slot + 16}},
      {"code the read itself replaces", {alu, jump(12)}, {Slot + 16, Slot + 16}},
  };
  for (const LookCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint32_t, 512> ram{};
    ram[12] = c.name == cases[8].name ? Word(RDLONG, WR, 14, 21) : read;
    std::copy(c.after.begin(), c.after.end(), ram.begin() + 13);
    HubLook look;
    const HubLookahead got = look.Past(WaitingCog, ram, 12, ram[12], Slot);
    EXPECT_EQ(got.nextAccess, c.bound.nextAccess);
    EXPECT_EQ(got.nextWrite, c.bound.nextWrite);
  }
}

// The last look holds at a later slot while the code is the same, and not once a word it read changed.
TEST(HubLookahead, KeepsItsLastLookOnlyWhileTheCodeStays) {
  std::array<std::uint32_t, 512> ram{};
  ram[12] = Word(RDLONG, WR, 20, 21);
  ram[13] = Word(ADD, WR, 22, 20);
  ram[14] = Word(WRLONG, 0, 20, 21);
  HubLook look;
  EXPECT_EQ(look.Past(WaitingCog, ram, 12, ram[12], Slot).nextWrite, Slot + 16);
  EXPECT_EQ(look.Past(WaitingCog, ram, 12, ram[12], Slot + 48).nextWrite, Slot + 64);
  ram[14] = Word(JMPRET, IMM, 0, 12);
  EXPECT_EQ(look.Past(WaitingCog, ram, 12, ram[12], Slot + 96).nextWrite, Never);
}

}  // namespace
}  // namespace virk::sim::test
