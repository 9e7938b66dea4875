// virk-cli vcd against the simulated board: a cog blinks a pin the source names, and the dump
// gives its period back to the clock.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"
#include "vcd_reading.h"

namespace virk::e2e {
namespace {

// The time between two edges, half of a full blink. The program and the expected spacing both take
// it from here, so they cannot drift apart.
constexpr std::uint32_t Half = 40'000;  // clocks: 500 us at 80 MHz

// The crystal's 5 MHz times 16 gives the 80 MHz clock. waitcnt adds the delay to the previous
// target, not to the current count, so the time the xor and jmp take does not build up and the
// edges stay exactly one delay apart. The twelve longs at the start keep cog addresses 0 to 11
// free for the kernel.
std::string BlinkSource() {
  return "CON\n"
         "  _clkmode = xtal1 + pll16x\n"
         "  _xinfreq = 5_000_000\n"
         "  LED_PIN = 20\n"
         "  HALF = " +
         std::to_string(Half) +
         "\n"
         "PUB start\n"
         "  cognew(@entry, 0)\n"
         "DAT\n"
         "              org       0\n"
         "kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
         "entry         mov       dira, pinmask\n"
         "              mov       time, cnt\n"
         "              add       time, delay\n"
         "loop          waitcnt   time, delay\n"
         "              xor       outa, pinmask\n"
         "              jmp       #loop\n"
         "pinmask       long      |< LED_PIN\n"
         "delay         long      HALF\n"
         "time          res       1\n";
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(LogicCli, VcdGivesABlinkingPinsPeriodToTheClockUnderItsSourceName) {
  TempDir dir;
  const std::filesystem::path source = dir.Path() / "blink.spin";
  std::ofstream(source) << BlinkSource();
  const CliResult r = RunCli(dir.Path(), {"--simulate", source.string()}, "run\nwait 300\nvcd blink.vcd\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string vcd = ReadText(dir.Path() / "blink.vcd");
  // 80 MHz: 12500 ps a clock.
  const auto edges = test::VcdEdges(vcd, "P20_LED_PIN");
  // Without this minimum, a dump with no edges would pass the loop below unchecked.
  ASSERT_GE(edges.size(), 10u) << vcd.substr(0, 2000);
  // Starts at 1 because a gap needs an earlier edge. Each must be 40,000 * 12,500 = 500,000,000
  // ps.
  for (std::size_t i = 1; i < edges.size(); ++i)
    EXPECT_EQ(edges[i] - edges[i - 1], std::uint64_t{Half} * 12'500) << "edge " << i;
  // Where GTKWave is installed, its own reading of the dump must give the same edges.
  if (test::HaveGtkwave()) {
    EXPECT_EQ(test::VcdEdges(test::GtkwaveRoundTrip(dir.Path() / "blink.vcd"), "P20_LED_PIN"), edges);
  }
}

TEST(LogicCli, VcdOnARealBoardOrWithoutAFileSaysWhy) {
  TempDir dir;
  // Without --simulate the command is valid but cannot run, which exits with 1; a missing file
  // name is a usage error and exits with 2.
  const CliResult noBoard = RunCli(dir.Path(), {"vcd", "x.vcd"});
  EXPECT_EQ(noBoard.exitCode, 1);
  EXPECT_NE(noBoard.err.find("Error: Only a simulated board shows this: File > Simulate..."),
            std::string::npos)
      << noBoard.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x.vcd"));
  const CliResult noFile = RunCli(dir.Path(), {"vcd"});
  EXPECT_EQ(noFile.exitCode, 2);
  EXPECT_NE(noFile.err.find("usage: virk-cli vcd FILE"), std::string::npos) << noFile.err;
}

}  // namespace
}  // namespace virk::e2e
