// The programming connector's serial line around a booted program: idle high under --run-for, and
// what the program sends before the debugger opens the terminal reaches it.
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "spin_image.h"
#include "target_process.h"

namespace virk::sim::test {
namespace {

// A booted image whose Spin code starts `pasm` in a new cog with PAR at a zero long after the code,
// then loops. Returns the image and the hub address of that long.
struct Booted {
  std::vector<std::uint8_t> bytes;
  std::uint32_t mailbox = 0;
};

Booted BootsPasm(const std::vector<std::uint32_t>& pasm) {
  const auto longs = static_cast<std::uint32_t>(pasm.size());
  constexpr std::uint32_t Dat = 8;  // object offset of DAT behind one method's entry
  const auto code = static_cast<std::uint8_t>(Dat);
  const auto mailbox = static_cast<std::uint8_t>(Dat + 4 * longs);
  HandImage image = MakeHandImage({{{0x34, 0xC7, code, 0xC7, mailbox, 0x2C, 0x04, 0x7E}}}, longs + 1);
  for (std::uint32_t i = 0; i < longs; ++i) {
    for (std::uint32_t k = 0; k < 4; ++k)
      image.bytes[image.dat + 4 * i + k] = static_cast<std::uint8_t>(pasm[i] >> (8 * k));
  }
  // The bytes and the booter's two stack-frame longs sum to zero.
  image.bytes[5] = 0;
  unsigned sum = 0xEC;
  for (std::uint8_t v : image.bytes) sum += v;
  image.bytes[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  return {image.bytes, image.dat + 4 * longs};
}

// No cog drives P31 and P30: the adapter's pull-ups hold them high, as a serial receiver expects
// of a line at rest. A cog copies INA into hub RAM.
TEST(SerialLine, RunForIdlesHighOnP31AndP30) {
  const Booted image = BootsPasm({
      Word(MOV, WR, 4, reg::Ina),    // 0
      Word(WRLONG, 0, 4, reg::Par),  // 1
      Word(JMPRET, IMM, 0, 0),       // 2
      0,                             // 3
      0,                             // 4 INA
  });
  TempDir dir;
  const auto program = dir.Write("ina.binary", image.bytes);
  const auto dump = dir.Path() / "hub.bin";
  TargetProcess target({"--run-for", "5", "--dump-hub", dump.string(), program.string()});
  ASSERT_EQ(target.Wait(), 0) << target.Stderr();
  std::ifstream in(dump, std::ios::binary);
  const std::vector<std::uint8_t> hub{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_EQ(hub.size(), 0x8000u);
  std::uint32_t ina = 0;
  for (std::uint32_t k = 0; k < 4; ++k) ina |= std::uint32_t{hub[image.mailbox + k]} << (8 * k);
  EXPECT_EQ(ina, 0xC000'0000u);
}

// A program that greets on P30 at 115200 baud as soon as it boots: 'A' to 'Z', then the line idles.
std::vector<std::uint32_t> Greeter() {
  constexpr std::uint32_t Mask = 17, Bit = 18, Ch = 19, T = 20, Data = 21, Bits = 22, Stop = 23;
  constexpr std::uint32_t IfNz = 0b0101;
  return {
      Word(MOV, WR, reg::Outa, Mask),     // 0 the line at rest is high
      Word(MOV, WR, reg::Dira, Mask),     // 1
      Word(MOV, WR | IMM, Ch, 'A'),       // 2
      Word(MOV, WR, T, reg::Cnt),         // 3
      Word(ADD, WR, T, Bit),              // 4
      Word(MOV, WR, Data, Ch),            // 5 next: start bit, 8 data bits, 2 stop bits
      Word(OR, WR, Data, Stop),           // 6
      Word(SHL, WR | IMM, Data, 1),       // 7
      Word(MOV, WR | IMM, Bits, 11),      // 8
      Word(SHR, WR | IMM | WC, Data, 1),  // 9 bit
      Word(MUXC, WR, reg::Outa, Mask),    // 10
      Word(WAITCNT, WR, T, Bit),          // 11
      Word(DJNZ, WR | IMM, Bits, 9),      // 12
      Word(ADD, WR | IMM, Ch, 1),         // 13
      Word(CMPS, WZ | IMM, Ch, 'Z' + 1),  // 14
      Word(JMPRET, IMM, 0, 5, IfNz),      // 15
      Word(JMPRET, IMM, 0, 16),           // 16
      1u << 30,                           // 17 Mask
      694,                                // 18 Bit: 80 MHz / 115200
      0,                                  // 19 Ch
      0,                                  // 20 T
      0,                                  // 21 Data
      0,                                  // 22 Bits
      0x300,                              // 23 Stop
  };
}

// The chip stays at reset until a peer opens the terminal, so the greeting is not sent into a line
// nobody holds.
TEST(SerialLine, WhatTheProgramSendsBeforeTheTerminalIsOpenedArrives) {
  TempDir dir;
  const auto program = dir.Write("greeter.binary", BootsPasm(Greeter()).bytes);
  TargetProcess target({"--kernel", "pasm", "--fast", program.string()});
  const std::string device = target.ReadDevice();
  ASSERT_FALSE(device.empty()) << target.Stderr();
  // Long enough for the greeting to be over on a board that ran on its own.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(target.Open(device));
  const auto bytes = target.Read(26, 5000);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

}  // namespace
}  // namespace virk::sim::test
