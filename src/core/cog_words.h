#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/instruction.h"

namespace virk {

inline constexpr int CogLongs = 512;

using CogWords = std::array<std::uint32_t, CogLongs>;

// A word of cog RAM at any address; 0 outside 0..511, since the parser's counter can
// run past the end.
inline std::uint32_t CogWordAt(const CogWords& words, std::int64_t address) {
  return address >= 0 && address < CogLongs ? words[static_cast<std::size_t>(address)] : 0;
}
// The user's word at an address: the saved word wherever the cog holds a breakpoint.
inline std::uint32_t EffectiveWord(const CogWords& cog, const CogWords& saved, std::int64_t address) {
  const std::uint32_t word = CogWordAt(cog, address);
  return word == BreakInstruction ? CogWordAt(saved, address) : word;
}

}  // namespace virk
