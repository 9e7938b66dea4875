// The pace of the line: a busy line lets a byte through every 11 bit times from the moment it
// went busy, makes up time the host lost, and takes back the time of bytes a write left behind.
#include "platform/pty/line_pacer.h"

#include <gtest/gtest.h>

namespace virk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Time = LinePacer::Time;
constexpr auto Byte = LinePacer::BytePeriod;

TEST(LinePacer, UnpacedLineTakesEverythingAtOnce) {
  const Time start{};
  LinePacer line(start);
  EXPECT_FALSE(line.Wait(start, false));
  line.Queue(Bytes{1, 2, 3});
  EXPECT_EQ(line.Due(start, false), (Bytes{1, 2, 3}));
  line.Written(2);
  EXPECT_EQ(line.Wait(start, false), std::chrono::milliseconds(10));  // a full terminal is tried again
  EXPECT_EQ(line.Due(start, false), (Bytes{3}));
  line.Written(1);
  EXPECT_FALSE(line.Wait(start, false));
}

TEST(LinePacer, PacedBytesGoOneAByteTimeFromTheMomentTheLineWentBusy) {
  const Time start{};
  LinePacer line(start);
  const Time busy = start + std::chrono::seconds(1);
  line.Queue(Bytes{1, 2, 3});
  // The first byte is whole one byte time after the line went busy, not at once.
  EXPECT_TRUE(line.Due(busy, true).empty());
  EXPECT_EQ(line.Wait(busy, true), Byte);
  const struct {
    std::chrono::nanoseconds at;
    Bytes due;
  } turns[] = {
      {Byte - std::chrono::nanoseconds(1), {}},
      {Byte, {1}},
      {Byte + Byte / 2, {}},
      {3 * Byte, {2, 3}},  // a host that came late makes the time up
  };
  for (const auto& turn : turns) {
    const auto due = line.Due(busy + turn.at, true);
    EXPECT_EQ(due, turn.due) << turn.at.count();
    line.Written(due.size());
  }
  EXPECT_FALSE(line.Wait(busy + 3 * Byte, true));
}

TEST(LinePacer, BytesAWriteLeftBehindKeepTheirTime) {
  const Time start{};
  LinePacer line(start);
  line.Queue(Bytes{1, 2, 3, 4});
  (void)line.Due(start, true);
  const auto due = line.Due(start + 3 * Byte, true);
  ASSERT_EQ(due, (Bytes{1, 2, 3}));
  line.Written(1);
  // Bytes 2 and 3 are due at once again; byte 4 one byte time later.
  EXPECT_EQ(line.Wait(start + 3 * Byte, true), std::chrono::nanoseconds(0));
  EXPECT_EQ(line.Due(start + 3 * Byte, true), (Bytes{2, 3}));
  line.Written(2);
  EXPECT_EQ(line.Wait(start + 3 * Byte, true), Byte);
}

TEST(LinePacer, ARateSetGoesForTheBytesNotDueYet) {
  const Time start{};
  LinePacer line(start);
  line.Queue(Bytes{1, 2, 3});
  (void)line.Due(start, true);
  ASSERT_EQ(line.Due(start + Byte, true), (Bytes{1}));
  line.Written(1);
  // At 921600 a byte takes 11.9 us: the one already timed keeps its time, the next follows at
  // the new rate.
  line.SetRate(921600);
  const auto fast = LinePacer::PeriodAt(921600);
  EXPECT_EQ(fast, std::chrono::nanoseconds(11'935));
  EXPECT_EQ(line.Due(start + 2 * Byte, true), (Bytes{2}));
  line.Written(1);
  EXPECT_TRUE(line.Due(start + 2 * Byte + fast - std::chrono::nanoseconds(1), true).empty());
  EXPECT_EQ(line.Due(start + 2 * Byte + fast, true), (Bytes{3}));
}

TEST(LinePacer, OutputNobodyTakesIsCutAtTheLimitAndClearedOnReset) {
  const Time start{};
  LinePacer line(start);
  line.Queue(Bytes(LinePacer::OutputLimit - 1, 7));
  line.Queue(Bytes{8, 9});
  const auto due = line.Due(start, false);
  ASSERT_EQ(due.size(), LinePacer::OutputLimit);
  EXPECT_EQ(due.back(), 8);
  line.Clear();
  EXPECT_FALSE(line.Wait(start, false));
  EXPECT_TRUE(line.Due(start, false).empty());
}

// One stop bit: 10 bit times a byte.
TEST(LinePacer, ALineOfOneStopBitTakesTenBitTimesAByte) {
  const Time start{};
  LinePacer line(start);
  line.SetRate(1000000, 10);
  EXPECT_EQ(LinePacer::PeriodAt(1000000, 10), std::chrono::nanoseconds(10'000));
  line.Queue(Bytes{1, 2});
  EXPECT_TRUE(line.Due(start, true).empty());
  EXPECT_TRUE(line.Due(start + std::chrono::nanoseconds(9'999), true).empty());
  ASSERT_EQ(line.Due(start + std::chrono::nanoseconds(10'000), true), (Bytes{1}));
  line.Written(1);
  EXPECT_EQ(line.Due(start + std::chrono::nanoseconds(20'000), true), (Bytes{2}));
}

}  // namespace
}  // namespace virk::test
