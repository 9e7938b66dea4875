// The Spin interpreter on hand-written bytecodes: how it starts and ends a cog, its time model
// and the cog resources it works on.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/program.h"
#include "sim/propeller.h"
#include "spin_image.h"

namespace virk::sim::test {
namespace {

// Cog 0 after boot, run for `clocks`.
struct Booted {
  explicit Booted(const HandImage& image, std::uint64_t clocks) : dat(image.dat) {
    LoadOptions options;
    options.cogImage = CogImage::Optional;
    auto loaded = LoadSpinImage(image.bytes, SpinImageKind::Binary, options);
    EXPECT_TRUE(loaded) << loaded.error();
    if (!loaded) return;
    chip.LoadHub(loaded->hub);
    chip.Boot();
    (void)chip.RunUntil(clocks);
  }
  std::uint32_t Dat(std::uint32_t index) const { return chip.PeekHubLong(dat + 4 * index); }
  Propeller chip;
  std::uint32_t dat;
};

constexpr std::uint8_t Cnt = 0x91;  // register op byte: read CNT
constexpr std::uint8_t Forever[] = {0x04, 0x7E};

// Stores the top of the stack into DAT long `index` of the one-method images below.
std::vector<std::uint8_t> StoreDat(std::uint32_t index) {
  return {0xC5, static_cast<std::uint8_t>(8 + 4 * index)};
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> code;
  for (const auto& p : parts) code.insert(code.end(), p.begin(), p.end());
  return code;
}

// The Propeller manual's rule: in `waitcnt(offset + cnt)` the offset must be at least 381, or the
// count has passed before the wait begins and the cog waits for the counter to come round.
TEST(SpinInterpreter, WaitcntNeedsAnOffsetOfAtLeast381) {
  for (const std::uint32_t offset : {381u, 380u, 2000u}) {
    const auto code = Join({{0x39, static_cast<std::uint8_t>(offset >> 8), static_cast<std::uint8_t>(offset),
                             0x3F, Cnt, 0xEC, 0x23, 0x36},
                            StoreDat(0),
                            {Forever[0], Forever[1]}});
    Booted b(MakeHandImage({{code}}), 80'000);
    EXPECT_EQ(b.Dat(0), offset >= 381 ? 1u : 0u) << offset;
  }
}

// The first method returns (or aborts) into the frame the booter left: cog 0 stops.
TEST(SpinInterpreter, CogZeroStopsWhenItsFirstMethodEnds) {
  for (const auto& code : {std::vector<std::uint8_t>{0x32}, std::vector<std::uint8_t>{0x38, 7, 0x31}}) {
    Booted b(MakeHandImage({{code}}), 20'000);
    EXPECT_EQ(b.chip.Mode(0), CogMode::Off);
  }
}

// Cog 0 starts after the interpreter has loaded; its CNT then runs on with every bytecode.
TEST(SpinInterpreter, FirstBytecodeRunsAfterTheLoadAndTimeAdvances) {
  const auto code = Join({{0x3F, Cnt}, StoreDat(0), {0x3F, Cnt}, StoreDat(1), {Forever[0], Forever[1]}});
  Booted b(MakeHandImage({{code}}), 20'000);
  EXPECT_GT(b.Dat(0), CogLoadClocks);
  EXPECT_GT(b.Dat(1), b.Dat(0) + 100) << "a store and a CNT read take more than 100 clocks";
  EXPECT_LT(b.Dat(1), b.Dat(0) + 1000);
}

// CLKSET(mode, frequency) writes both into the header longs and switches the clock.
TEST(SpinInterpreter, ClksetSetsTheClockAndTheHeader) {
  const auto code = Join({{0x35, 0x3A, 0xB7, 0x1B, 0x00, 0x20}, {Forever[0], Forever[1]}});  // RCFAST, 12 MHz
  Booted b(MakeHandImage({{code}}), 20'000);
  EXPECT_EQ(b.chip.ClockFrequency(), 12'000'000u);
  EXPECT_EQ(b.chip.PeekHubLong(0), 12'000'000u);
  EXPECT_EQ(b.chip.PeekHub(4), 0u);
}

// The counters are the cog's: in NCO mode PHSA counts FRQA every clock, also while Spin runs.
TEST(SpinInterpreter, CountersRunInASpinCog) {
  const auto code = Join({{0x36, 0x3F, 0xBA},                          // FRQA := 1
                          {0x3B, 0x10, 0x00, 0x00, 0x00, 0x3F, 0xB8},  // CTRA := NCO, pin 0
                          {0x3F, Cnt},
                          StoreDat(0),
                          {0x3F, 0x9C},  // PHSA
                          StoreDat(1),
                          {0x3F, Cnt},
                          StoreDat(2),
                          {Forever[0], Forever[1]}});
  Booted b(MakeHandImage({{code}}), 40'000);
  // The three reads are alike, a read and a store apart: PHSA, counting since CTRA was set before
  // the first CNT read, holds at least that distance and not much more.
  const std::uint32_t apart = (b.Dat(2) - b.Dat(0)) / 2;
  EXPECT_GT(b.Dat(1), apart) << "PHSA counted the clocks since CTRA was set";
  EXPECT_LT(b.Dat(1), apart + 400);
}

}  // namespace
}  // namespace virk::sim::test
