#include "sim/decode.h"

#include <gtest/gtest.h>

#include "sim/ops.h"

namespace virk::sim::test {
namespace {

TEST(DispatchTable, FollowsTheDecodeRows) {
  const ExecFn* dispatch = DispatchTable();
  for (std::uint32_t top = 0; top < 1024; ++top) ASSERT_NE(dispatch[top], nullptr) << top;
  // TEST and AND differ only in R: both run AND's routines, the one for each value of the bits.
  EXPECT_EQ(dispatch[0x607C0000 >> 22], ops::kAnd[kBitI]);
  EXPECT_EQ(dispatch[0x60FC0000 >> 22], ops::kAnd[kBitR | kBitI]);
  EXPECT_NE(ops::kAnd[kBitI], ops::kAnd[kBitR | kBitI]);
  EXPECT_EQ(dispatch[0x1C000000 >> 22], ops::kUnusedHub[0]);
}

}  // namespace
}  // namespace virk::sim::test
