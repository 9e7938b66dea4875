#include "sim/uart.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sim/propeller.h"
#include "sim_test_support.h"

namespace virk::sim {
namespace {

using test::Word;

constexpr std::uint32_t Bit = 80'000'000 / 115200 + 1;  // 694.4 clocks, rounded

// A cog that copies P31 to P30 for ever: the line comes back as it went in.
std::array<std::uint32_t, 6> Loopback() {
  using namespace test;
  return {
      Word(MOV, WR, 0x1F6, 5),  // dira := P30
      Word(AND, WC, 4, 0x1F2),  // test P31
      Word(MUXC, WR, 0x1F4, 5), Word(JMPRET, IMM, 0, 1), 1u << 31, 1u << 30,
  };
}

// A cog that holds P30 high: the chip's side of the line is up.
std::array<std::uint32_t, 4> LineUp() {
  using namespace test;
  return {Word(MOV, WR, 0x1F4, 3), Word(MOV, WR, 0x1F6, 3), Word(JMPRET, IMM, 0, 2), 1u << 30};
}

TEST(PinUart, ReceivePinCarriesStartDataAndTwoStopBitsAtTheBitTime) {
  Propeller chip;
  const auto code = LineUp();
  chip.StartCog(0, code, 0, 0);
  PinUart uart(chip);
  (void)uart.RunUntil(8);
  EXPECT_NE(chip.Pins() & (1u << ReceivePin), 0u) << "the line idles high";
  const std::uint8_t byte = 0x35;  // 0011 0101, sent least significant bit first
  uart.Send(std::vector<std::uint8_t>{byte});
  const std::array<int, 11> levels = {0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 1};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    (void)uart.RunUntil(8 + Bit * i + Bit / 2);
    EXPECT_EQ((chip.Pins() >> ReceivePin) & 1u, static_cast<std::uint32_t>(levels[i])) << "bit " << i;
  }
  (void)uart.RunUntil(12 * Bit);
  EXPECT_FALSE(uart.NextEdge()) << "the line is idle again";
}

TEST(PinUart, BytesThroughTheChipComeBackWholeAtEachRateTheLineIsSetTo) {
  for (const std::uint32_t baud : {230400u, 921600u, 2000000u}) {
    Propeller chip;
    const auto code = Loopback();
    chip.StartCog(0, code, 0, 0);
    PinUart uart(chip);
    uart.SetBaud(baud);
    const std::uint64_t bit = 80'000'000 / baud;
    const std::vector<std::uint8_t> sent = {0x00, 0xFF, 0x55, 0xAA, 0x05};
    uart.Send(sent);
    std::vector<std::uint8_t> back;
    // The five bytes take 55 bit times at this rate; they are all back soon after.
    for (std::uint64_t t = 0; t < 60 * bit; t += bit / 3) {
      (void)uart.RunUntil(t);
      const auto got = uart.TakeReceived();
      back.insert(back.end(), got.begin(), got.end());
    }
    EXPECT_EQ(back, sent) << baud;
    EXPECT_EQ(uart.FramingErrors(), 0u) << baud;
  }
}

TEST(PinUart, BytesWaitUntilTheChipDrivesItsTransmitPin) {
  Propeller chip;
  PinUart uart(chip);
  uart.Send(std::vector<std::uint8_t>{0x00});
  (void)uart.RunUntil(20 * Bit);
  EXPECT_FALSE(uart.NextEdge()) << "nobody listens yet: the byte waits";
  EXPECT_NE(chip.Pins() & (1u << ReceivePin), 0u);
  const auto code = LineUp();
  chip.StartCog(0, code, 0, chip.Now());
  (void)uart.RunUntil(chip.Now() + 8);
  (void)uart.RunUntil(chip.Now() + Bit / 2);
  EXPECT_EQ(chip.Pins() & (1u << ReceivePin), 0u) << "the start bit, once the line is up";
}

TEST(PinUart, BytesThroughTheChipComeBackWhole) {
  Propeller chip;
  const auto code = Loopback();
  chip.StartCog(0, code, 0, 0);
  PinUart uart(chip);
  const std::vector<std::uint8_t> sent = {0x00, 0xFF, 0x55, 0xAA, 0x05, 0xE4, 0x80, 0x01};
  uart.Send(sent);
  std::vector<std::uint8_t> back;
  for (std::uint64_t t = 0; t < 20 * 11 * Bit; t += 997) {
    (void)uart.RunUntil(t);
    const auto got = uart.TakeReceived();
    back.insert(back.end(), got.begin(), got.end());
  }
  EXPECT_EQ(back, sent);
  EXPECT_EQ(uart.FramingErrors(), 0u);
}

TEST(PinUart, ALineHeldLowIsAFramingErrorNotAByte) {
  Propeller chip;
  // Drives P30 low for good: a break on the line.
  const std::array<std::uint32_t, 3> code = {test::Word(test::MOV, test::WR, 0x1F6, 2),
                                             test::Word(test::JMPRET, test::IMM, 0, 1), 1u << 30};
  PinUart uart(chip);
  chip.StartCog(0, code, 0, 0);
  (void)uart.RunUntil(30 * Bit);
  EXPECT_TRUE(uart.TakeReceived().empty());
  EXPECT_EQ(uart.FramingErrors(), 1u);
}

}  // namespace
}  // namespace virk::sim
