#pragma once

#include <cstdint>

#include "debugger/kernel_client.h"
#include "debugger/target_mirror.h"

namespace virk {

// The registers whose value changes without an instruction writing them: CNT, INA,
// INB, PHSA and PHSB. A read of what a step changed always takes them.
inline constexpr std::uint32_t CounterRegister = 0x1F1;
inline constexpr bool ChangesByItself(std::uint32_t address) {
  return (address >= 0x1F1 && address <= 0x1F3) || address == 0x1FC || address == 0x1FD;
}

// After one instruction `word` ran in the cog, reads into the mirror only what it and
// the writes sent since the last read could have changed: its destination when it
// writes one, every address written, and the registers that change by themselves.
// A step that ended on a break instruction also wrote its return register. At a faster
// rate a kernel with SumRuns sums the blocks that were read: a block that does not come out
// at its sum sends the line back to 115200 and fails as a short answer. Needs a kernel with
// the Reads feature.
[[nodiscard]] LinkResult<void> ReadWhatAStepChanged(KernelClient& client, TargetMirror& mirror,
                                                    std::uint32_t word, bool endedOnBreak);

// After the cog ran freely (a run, a step over a call, a stop), reads into the mirror the
// blocks whose sums differ from the mirror's, then the registers that change by themselves. A
// block read that does not come out at the kernel's sum fails as a short answer: the mirror is
// unsure and a full dump mends it. Needs a kernel with Reads and CogSums.
[[nodiscard]] LinkResult<void> ReadWhatARunChanged(KernelClient& client, TargetMirror& mirror);

// The registers of the kernel's stub that its own reads use (the scratch long and the
// park's wait): no read can show them as they were, so no mirror can keep them.
inline constexpr bool KernelWorkRegister(std::uint32_t address) { return address == 8 || address == 10; }
// The break instruction's return address goes here.
inline constexpr std::uint32_t BreakReturnRegister = 9;

}  // namespace virk
