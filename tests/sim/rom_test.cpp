// The ROM's math tables, checked against the values and the use the chip's documentation gives.
#include "sim/rom.h"

#include <bit>

#include <gtest/gtest.h>

#include "sim_test_support.h"

namespace virk::sim::test {
namespace {

std::uint32_t HubWord(const Propeller& chip, std::uint32_t address) {
  return chip.PeekHub(address) | std::uint32_t{chip.PeekHub(address + 1)} << 8;
}

TEST(Rom, TableEntries) {
  const Propeller chip;
  struct Entry {
    const char* name;
    std::uint32_t address, word;
  };
  const Entry entries[] = {
      {"log2(1)", LogTable, 0},
      {"log2(1.5), the documented $60000000 example", 0xC800, 0x95C0},
      {"log2(1 + 2047/2048)", 0xCFFE, 0xFFE9},
      {"2^0 - 1", AntiLogTable, 0},
      {"2^0.5 - 1", 0xD800, 0x6A0A},
      {"sin 0", SineTable, 0},
      {"sin 45", 0xE800, 0xB504},
      {"sin 90, the 2049th word", 0xF000, 0xFFFF},
      {"font area", 0x8000, 0},
      {"booter and interpreter area", 0xF004, 0},
  };
  for (const Entry& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(HubWord(chip, e.address), e.word);
  }
}

// The documented conversion: a number to its exponent through the log table and back through the
// anti-log table gives the number again, to the tables' resolution.
TEST(Rom, LogAndAntiLogTablesInvertEachOther) {
  const Propeller chip;
  for (const std::uint32_t number : {0x60000000u, 0x00012345u, 0x7FFFFFFFu, 0x00000C00u}) {
    SCOPED_TRACE(number);
    const int top = 31 - std::countl_zero(number);
    const std::uint32_t offset = ((number << (31 - top)) >> 19) & 0x0FFEu;  // 11 bits below the top one
    const std::uint32_t exponent = static_cast<std::uint32_t>(top) << 16 | HubWord(chip, LogTable + offset);
    const std::uint32_t mantissa = HubWord(chip, AntiLogTable + ((exponent >> 4) & 0x0FFEu));
    const std::uint32_t back = ((mantissa << 15) | 0x80000000u) >> (31 - (exponent >> 16));
    EXPECT_NEAR(static_cast<double>(back), static_cast<double>(number), number / 1000.0);
  }
}

TEST(Rom, CogsReadTheTablesAndCannotWriteThem) {
  Bench b;
  auto& r = b.cog.ram;
  r[21] = 0xC800;
  r[22] = 0x1234;
  r[12] = Word(RDWORD, WR, 20, 21);
  r[13] = Word(WRWORD, 0, 22, 21);
  r[14] = Word(RDWORD, WR, 23, 21);
  b.RunTo(15);
  EXPECT_EQ(r[20], 0x95C0u);
  EXPECT_EQ(r[23], 0x95C0u);
}

}  // namespace
}  // namespace virk::sim::test
