#include "sim/rom.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace virk::sim {

namespace {

void PutWord(std::span<std::uint8_t> rom, std::uint32_t address, double value) {
  const auto word = static_cast<std::uint32_t>(std::lround(value));
  rom[address - RomStart] = static_cast<std::uint8_t>(word);
  rom[address - RomStart + 1] = static_cast<std::uint8_t>(word >> 8);
}

}  // namespace

void FillRom(std::span<std::uint8_t> rom) {
  std::fill(rom.begin(), rom.end(), std::uint8_t{0});
  for (std::uint32_t i = 0; i < 2048; ++i) {
    const double x = i / 2048.0;
    PutWord(rom, LogTable + 2 * i, std::log2(1.0 + x) * 65536.0);
    PutWord(rom, AntiLogTable + 2 * i, (std::exp2(x) - 1.0) * 65536.0);
  }
  for (std::uint32_t i = 0; i <= 2048; ++i) {
    PutWord(rom, SineTable + 2 * i, std::sin(i / 2048.0 * std::numbers::pi / 2) * 65535.0);
  }
}

}  // namespace virk::sim
