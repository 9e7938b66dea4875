#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace virk {

// How often the instruction at one cog address ran and the clocks it took, hub waits included.
struct ProfileCount {
  std::uint64_t count = 0;
  std::uint64_t clocks = 0;
  bool operator==(const ProfileCount&) const = default;
};
using CogProfile = std::array<ProfileCount, 512>;

// The board's "profile" answer (AAA, COUNT and CLOCKS, tab-separated, for each address that ran).
[[nodiscard]] Result<CogProfile, std::string> ParseProfile(const std::vector<std::string>& lines);
// The listing's profile cell: "COUNTx CLOCKS clk", "" for an address that never ran.
[[nodiscard]] std::string ProfileCellText(const ProfileCount& count);

}  // namespace virk
