#pragma once

#include <string>

#include "sim/propeller.h"

namespace virk::sim {

// What cog `id` is doing at the chip's present clock, as one line "N\tMODE\tPC\tSTATE":
//   MODE   off, PASM, Spin or ROM (code the simulator does not carry out)
//   PC     PASM: the cog address (3 hex digits) of the instruction it carries out or waits in;
//          Spin: the hub address (4 hex digits) of the next bytecode; else -
//   STATE  stopped, running, held (by the debugger), hub (waiting for its hub slot),
//          waitcnt $TARGET, waitpeq $STATE $MASK, waitpne $STATE $MASK or waitvid
[[nodiscard]] std::string CogStateLine(const Propeller& chip, int id);

}  // namespace virk::sim
