#pragma once

#include <array>
#include <string>

#include "core/pin_record.h"

namespace virk {

// Names a pin carries beside its number ("" for none).
using PinNames = std::array<std::string, PinCount>;

// The record as a Value Change Dump: the 32 pins as wires P0 to P31 (P16_LED where the pin has a
// name), the levels from outside, and each cog's outputs and directions as 32-bit vectors. Times
// are picoseconds at the record's clock, so a clock of 80 MHz is 12500 to the clock; a record
// without a frequency counts one picosecond a clock.
[[nodiscard]] std::string VcdText(const PinRecord& record, const PinNames& names = {});

}  // namespace virk
