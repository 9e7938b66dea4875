#include "link/second_stage.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "session/link/chip_loader.h"

namespace virk::stage {
namespace {

std::uint32_t LongAt(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16 |
         std::uint32_t{bytes[at + 3]} << 24;
}

TEST(SecondStageRate, IsTheFastestTheClockTimesWithRoomForTheLoadersWork) {
  struct Case {
    std::uint32_t frequency;
    std::uint8_t mode;
    std::optional<std::uint32_t> rate;
  };
  for (const Case& c :
       {Case{80'000'000, 0x6F, 1'000'000},                                      // 80 clocks a bit
        Case{79'999'999, 0x6F, 921'600},                                        // 79 for 1 Mbaud: one too few
        Case{160'000'000, 0x6F, 2'000'000},                                     // 80 again
        Case{40'000'000, 0x6E, 460'800}, Case{10'000'000, 0x6A, std::nullopt},  // 43 clocks at 230400
        Case{80'000'000, 0x00, std::nullopt},  // RCFAST, whatever the header says
        Case{80'000'000, 0x01, std::nullopt}}) {
    SCOPED_TRACE(c.frequency);
    EXPECT_EQ(RateFor(c.frequency, c.mode), c.rate);
  }
}

TEST(SecondStageFrame, CarriesCommandLengthLongsAndBothSums) {
  const std::vector<std::uint32_t> longs = {0x04030201, 0xFFFFFFFF, 0x00000002};
  const auto frame = EncodeFrame(boot::Command::ProgramEepromRun, longs);
  ASSERT_EQ(frame.size(), 1 + 4 * (2 + longs.size() + 2));
  EXPECT_EQ(frame[0], Begin);
  EXPECT_EQ(LongAt(frame, 1), 3u);
  EXPECT_EQ(LongAt(frame, 5), 3u);
  EXPECT_EQ(frame[9], 0x01);  // lowest byte first
  EXPECT_EQ(LongAt(frame, 13), 0xFFFFFFFFu);
  // a wraps: 0x04030201 + 0xFFFFFFFF + 2; b sums the running a's.
  EXPECT_EQ(LongAt(frame, 21), 0x04030202u);
  EXPECT_EQ(LongAt(frame, 25), 0x04030201u + 0x04030200u + 0x04030202u);
  // b tells two longs that trade places apart, which a alone does not.
  const std::vector<std::uint32_t> swapped = {0xFFFFFFFF, 0x04030201, 0x00000002};
  EXPECT_EQ(SumsOf(swapped).a, SumsOf(longs).a);
  EXPECT_NE(SumsOf(swapped).b, SumsOf(longs).b);
}

TEST(SecondStageLoader, TakesTheImagesClockAndTheRateAndStaysAnImageTheRomTakes) {
  const auto& binary = SecondStageBinary();
  ASSERT_TRUE(binary) << binary.error();
  const auto longs = PrepareLoader(*binary, 100'000'000, 0x6F, 1'000'000);
  ASSERT_TRUE(longs) << longs.error();
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t value : *longs)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  EXPECT_EQ(LongAt(bytes, 0), 100'000'000u);
  EXPECT_EQ(bytes[4], 0x6F);
  EXPECT_EQ(boot::HubChecksum(bytes), 0);
  const auto signature = std::search(bytes.begin(), bytes.end(), Signature.begin(), Signature.end());
  ASSERT_NE(signature, bytes.end());
  EXPECT_EQ(LongAt(bytes, static_cast<std::size_t>(signature - bytes.begin()) - 4), 1'000'000u);
  // Small, since the ROM's loader takes 11 bytes a long: under a quarter of a second at 115200.
  EXPECT_LT(longs->size(), 256u);

  // Without its signature the rate's long cannot be found.
  std::vector<std::uint8_t> unsignedBinary(binary->begin(), binary->end());
  *std::search(unsignedBinary.begin(), unsignedBinary.end(), Signature.begin(), Signature.end()) = 'v';
  EXPECT_FALSE(PrepareLoader(unsignedBinary, 80'000'000, 0x6F, 1'000'000));
}

}  // namespace
}  // namespace virk::stage
