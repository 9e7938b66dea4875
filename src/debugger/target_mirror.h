#pragma once

#include <cstdint>

#include "core/debug_state.h"
#include "core/instruction.h"

namespace virk {

// What the debugger last saw of the target: the cog as dumped, the user's words
// where breakpoints stand, the cog before the last stop, one block of hub RAM, and
// where the cog stands with its flags.
struct TargetMirror {
  CogWords cogImage{};
  // The user's word of every address, as loaded or written; under a planted
  // breakpoint the cog holds the break instruction instead.
  CogWords shadowTable{};
  CogWords previousImage{};
  std::array<std::uint8_t, HubBlockBytes> hubBlock{};
  std::int32_t hubBaseAddress = 0;

  std::int32_t programCounter = 0;
  // The flags of the last break report that stopped the cog.
  std::int32_t zeroFlag = 0;
  std::int32_t carryFlag = 0;

  std::uint32_t CogAt(std::int64_t address) const { return CogWordAt(cogImage, address); }
  std::uint32_t ShadowAt(std::int64_t address) const { return CogWordAt(shadowTable, address); }
};

inline std::uint32_t EffectiveWord(const TargetMirror& mirror, std::int64_t address) {
  return EffectiveWord(mirror.cogImage, mirror.shadowTable, address);
}

}  // namespace virk
