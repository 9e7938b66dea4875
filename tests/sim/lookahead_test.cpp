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

// Past its next access the look goes on to tell the bytes of the accesses whose addresses stay as
// they are (an immediate, PAR, a register no path has written yet), up to the first one whose
// address a path may have changed. Cog 1 waits at 12 to read; PAR is $0400.
TEST(HubLookahead, TellsTheBytesOfTheAccessesThatFollow) {
  constexpr std::uint32_t Par = 0x400;
  const std::uint32_t alu = Word(ADD, WR, 22, 23);
  struct ReachCase {
    const char* name;
    std::vector<std::uint32_t> after;  // from 13 on
    std::uint64_t unknownAccess, unknownWrite;
    std::vector<HubReached> reached;
  };
  const ReachCase cases[] = {
      {"a loop whose addresses all stay",
       {Word(WRLONG, 0, 20, 21), Word(RDBYTE, WR, 22, reg::Par), Word(JMPRET, IMM, 0, 12)},
       Never,
       Never,
       {{0x100, 0x104, true}, {0x400, 0x401, false}, {0x100, 0x104, false}}},
      {"an address holds until the loop moves it on",
       {Word(WRLONG, 0, 20, 21), Word(ADD, WR | IMM, 21, 4), Word(JMPRET, IMM, 0, 12)},
       Slot + 32,
       Slot + 32,
       {{0x100, 0x104, true}}},
      {"up to a HUBOP, two rotations on",
       {alu, Word(WRWORD, 0, 20, 30), Word(HUBOP, IMM, 22, 1)},
       Slot + 32,
       Slot + 32,
       {{0x202, 0x204, true}}},
      {"code the paths write is no look",
       {Word(MOV, WR, 14, 23), alu, Word(JMPRET, IMM, 0, 12)},
       Slot + 16,
       Slot + 16,
       {}},
  };
  for (const ReachCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<std::uint32_t, 512> ram{};
    ram[12] = Word(RDLONG, WR, 20, 21);
    std::copy(c.after.begin(), c.after.end(), ram.begin() + 13);
    ram[21] = 0x100;
    ram[30] = 0x203;
    HubLook look;
    HubReach reach;
    (void)look.Past(WaitingCog, ram, Par, 12, ram[12], Slot, &reach);
    EXPECT_EQ(reach.unknownAccess, c.unknownAccess);
    EXPECT_EQ(reach.unknownWrite, c.unknownWrite);
    ASSERT_EQ(reach.count, c.reached.size());
    for (std::size_t i = 0; i < reach.count; ++i) {
      EXPECT_EQ(reach.reached[i].low, c.reached[i].low) << i;
      EXPECT_EQ(reach.reached[i].high, c.reached[i].high) << i;
      EXPECT_EQ(reach.reached[i].write, c.reached[i].write) << i;
    }
  }
}

// A kept look tells the bytes as the registers hold them now: once an address register changes,
// the next look sees the new address.
TEST(HubLookahead, AKeptLookFollowsItsAddressRegisters) {
  std::array<std::uint32_t, 512> ram{};
  ram[12] = Word(RDLONG, WR, 20, 22);
  ram[13] = Word(WRLONG, 0, 20, 21);
  ram[14] = Word(JMPRET, IMM, 0, 12);
  ram[21] = 0x100;
  ram[22] = 0x300;
  HubLook look;
  HubReach reach;
  (void)look.Past(WaitingCog, ram, 0, 12, ram[12], Slot, &reach);
  ASSERT_EQ(reach.count, 2u);
  EXPECT_EQ(reach.reached[0].low, 0x100u);
  ram[21] = 0x180;
  (void)look.Past(WaitingCog, ram, 0, 12, ram[12], Slot + 48, &reach);
  ASSERT_EQ(reach.count, 2u);
  EXPECT_EQ(reach.reached[0].low, 0x180u);
  EXPECT_EQ(reach.unknownAccess, Never);
}

}  // namespace
}  // namespace virk::sim::test
