#include "core/number_text.h"

#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace virk {
namespace {

struct NumberCase {
  std::string text;
  std::uint32_t expected;
};

class ParseHexTest : public testing::TestWithParam<NumberCase> {};
TEST_P(ParseHexTest, Reads) { EXPECT_EQ(ParseHex(GetParam().text), GetParam().expected) << GetParam().text; }
INSTANTIATE_TEST_SUITE_P(Texts, ParseHexTest,
                         testing::Values(NumberCase{"$1f", 31}, NumberCase{"=$00C", 12},
                                         NumberCase{"0x10", 16}, NumberCase{":", 0}, NumberCase{"", 0},
                                         NumberCase{"ghij", 0},
                                         NumberCase{"00C 5CFC1200", 0xC5CFC1200 & 0xFFFFFFFF},
                                         NumberCase{"DeadBeef", 0xDEADBEEF},
                                         // Only the low 32 bits stay.
                                         NumberCase{"123456789", 0x23456789}, NumberCase{"1 2 3", 0x123},
                                         NumberCase{"\xC1\xE1"
                                                    "a",
                                                    0xA}));

class ParseBinaryTest : public testing::TestWithParam<NumberCase> {};
TEST_P(ParseBinaryTest, Reads) {
  EXPECT_EQ(ParseBinary(GetParam().text), GetParam().expected) << GetParam().text;
}
INSTANTIATE_TEST_SUITE_P(Texts, ParseBinaryTest,
                         testing::Values(NumberCase{"101", 5}, NumberCase{std::string(31, '0') + "1", 1},
                                         NumberCase{"1 1", 5}, NumberCase{"", 0}, NumberCase{"2", 0},
                                         NumberCase{std::string(32, '1'), 0xFFFFFFFF},
                                         // A 33rd digit pushes the first one out.
                                         NumberCase{"1" + std::string(32, '0'), 0}, NumberCase{"%1010", 10}));

struct HexCase {
  std::uint64_t value;
  int width;
  std::string expected;
};

class HexTextTest : public testing::TestWithParam<HexCase> {};
TEST_P(HexTextTest, Pads) { EXPECT_EQ(HexText(GetParam().value, GetParam().width), GetParam().expected); }
INSTANTIATE_TEST_SUITE_P(Values, HexTextTest,
                         testing::Values(HexCase{0, 0, "0"}, HexCase{0xAB, 0, "AB"}, HexCase{12, 3, "00C"},
                                         HexCase{1, 8, "00000001"}, HexCase{0x5CFC1200, 8, "5CFC1200"},
                                         // Too long for the width: the leftmost characters stay.
                                         HexCase{0x1234, 3, "123"}, HexCase{0xFFFFFFFD, 3, "FFF"}));

// One reader, two rules for what lies beyond 32 bits: held at the limit, or wrapped.
TEST(ReadDecimal, ReadsAndKeepsEachRuleForLargeValues) {
  struct Case {
    const char* text;
    bool hasDigits;
    std::int32_t saturated;
    std::uint32_t wrapped;
  } cases[] = {
      {" \t+12x", true, 12, 12},
      {"-7", true, -7, 0xFFFFFFF9u},
      {"", false, 0, 0},
      {"- 5", false, 0, 0},  // no blank between sign and digits
      {"2147483648", true, 2147483647, 0x80000000u},
      {"-2147483649", true, -2147483647 - 1, 0x7FFFFFFFu},
      {"4294967297", true, 2147483647, 1},
      {"99999999999999999999", true, 2147483647, 0x630FFFFFu},  // 10^20 - 1 modulo 2^32
  };
  for (const Case& c : cases) {
    const DecimalText d = ReadDecimal(c.text);
    EXPECT_EQ(d.hasDigits, c.hasDigits) << c.text;
    EXPECT_EQ(d.Saturated(), c.saturated) << c.text;
    EXPECT_EQ(d.Wrapped(), c.wrapped) << c.text;
  }
}

TEST(ParseTypedLong, TakesTheFormsUsersTypeAndNothingElse) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> value;
  } cases[] = {
      {"$2A", 42u},
      {"0x2a", 42u},
      {"0X2A", 42u},
      {"%101", 5u},
      {"42", 42u},
      {"+42", 42u},
      {"-1", 0xFFFFFFFFu},
      {"  7 and more", 7u},
      {"4294967295", 0xFFFFFFFFu},
      {"-2147483648", 0x80000000u},
      {"$FFFFFFFF", 0xFFFFFFFFu},
      // Beyond 32 bits, signs where only decimal takes them, and what is no number.
      {"4294967296", std::nullopt},
      {"-2147483649", std::nullopt},
      {"$100000000", std::nullopt},
      {"$-1", std::nullopt},
      {"%2", std::nullopt},
      {"12ab", std::nullopt},
      {"$", std::nullopt},
      {"", std::nullopt},
      {"lots", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseTypedLong(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace virk
