#pragma once

#include <cstdint>
#include <span>

namespace virk::sim {

// Hub addresses of the ROM's math tables, each of 16-bit words.
inline constexpr std::uint32_t RomStart = 0x8000;
inline constexpr std::uint32_t LogTable = 0xC000;      // 2048 words: fraction of log2(1 + i / 2048)
inline constexpr std::uint32_t AntiLogTable = 0xD000;  // 2048 words: 2^(i / 2048) - 1, the 17th bit implied
inline constexpr std::uint32_t SineTable = 0xE000;     // 2049 words: sin(i / 2048 * 90 degrees), 1 = $FFFF

// Writes the ROM's contents into `rom` (the 32 KB from $8000), computed from the tables'
// definitions and rounded to the nearest word. The character font ($8000..$BFFF) and the booter
// and interpreter code ($F004..$FFFF) are not part of this simulator and read as zero.
void FillRom(std::span<std::uint8_t> rom);

}  // namespace virk::sim
