#pragma once

#include "sim/cog.h"

namespace virk::sim {

// The routine for each value of the top ten bits (instruction, Z, C, R, I), built from the
// decode rows of the instruction table, with or without the counters after each instruction. A
// row without a routine stops the program on first use.
[[nodiscard]] const ExecFn* DispatchTable(CounterWork work);

}  // namespace virk::sim
