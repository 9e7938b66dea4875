#include "sim/decode.h"

#include <gtest/gtest.h>

#include "sim/ops.h"

namespace virk::sim::test {
namespace {

TEST(DispatchTable, FollowsTheDecodeRows) {
  constexpr auto None = static_cast<std::size_t>(CounterWork::None),
                 Due = static_cast<std::size_t>(CounterWork::Due);
  const ExecFn* dispatch = DispatchTable(CounterWork::None);
  const ExecFn* counting = DispatchTable(CounterWork::Due);
  for (std::uint32_t top = 0; top < 1024; ++top) {
    ASSERT_NE(dispatch[top], nullptr) << top;
    ASSERT_NE(counting[top], nullptr) << top;
  }
  // TEST and AND differ only in R: both run AND's routines, the one for each value of the bits.
  EXPECT_EQ(dispatch[0x607C0000 >> 22], ops::And[None][BitI]);
  EXPECT_EQ(dispatch[0x60FC0000 >> 22], ops::And[None][BitR | BitI]);
  EXPECT_NE(ops::And[None][BitI], ops::And[None][BitR | BitI]);
  EXPECT_EQ(counting[0x60FC0000 >> 22], ops::And[Due][BitR | BitI]);
  EXPECT_EQ(dispatch[0x1C000000 >> 22], ops::UnusedHub[None][0]);
}

}  // namespace
}  // namespace virk::sim::test
