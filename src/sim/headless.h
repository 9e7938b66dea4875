#pragma once

#include <cstdint>
#include <vector>

#include "sim/program.h"

namespace virk::sim {

// Boots a Spin image as the chip does after reset (the image in hub RAM, the Spin interpreter in
// cog 0) and runs `milliseconds` of simulated time as fast as the host allows, without a debug
// kernel; P31 and P30 idle high, as an idle serial line holds them. A reboot by the program boots
// the image again; the time goes on. Returns the 32 KB of hub RAM at the end.
[[nodiscard]] std::vector<std::uint8_t> RunBooted(const LoadedProgram& program, std::uint32_t milliseconds);

}  // namespace virk::sim
