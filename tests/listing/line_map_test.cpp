/*
 * Checks that a LineMap answers 0 for an address without a row, drops writes outside 0 to 511, and
 * compares rows as well as the coded count.
 */
#include "listing/line_map.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace virk {
namespace {

TEST(LineMap, StartsEmpty) {
  const LineMap map;
  EXPECT_EQ(map.CodedCount(), 0);
  for (int a = 0; a < CogLongs; ++a) EXPECT_EQ(map.RowOf(a), 0) << a;
}

TEST(LineMap, OnlyCogAddressesHaveRows) {
  LineMap map;
  map.SetRow(0, 1);
  map.SetRow(511, 70000);  // more rows than 16 bits count
  map.SetRow(512, 5);
  map.SetRow(-1, 6);
  EXPECT_EQ(map.RowOf(0), 1);
  EXPECT_EQ(map.RowOf(511), 70000);
  for (const std::int64_t outside : {std::int64_t{-1}, std::int64_t{512}, std::int64_t{1} << 40})
    EXPECT_EQ(map.RowOf(outside), 0) << outside;
  // Comparing with a map that never saw 512 or -1 shows those writes left nothing behind.
  LineMap same;
  same.SetRow(0, 1);
  same.SetRow(511, 70000);
  EXPECT_EQ(map, same);
  same.SetCodedCount(2);
  EXPECT_NE(map, same);
}

}  // namespace
}  // namespace virk
