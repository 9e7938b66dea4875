/*
 * Puts what one cog is doing into a single tab-separated line. The chip's mode for the cog picks
 * the branch: a Spin cog's address comes from its interpreter, a PASM cog's from its own program
 * counter. In both of these modes a hold is reported ahead of any wait, and a wait ahead of plain
 * running.
 */
#include "sim/cog_states.h"

#include <cstdint>
#include <cstdio>

namespace virk::sim {

namespace {

constexpr std::uint32_t WaitpeqOpcode = 0b111100, WaitpneOpcode = 0b111101, WaitcntOpcode = 0b111110,
                        WaitvidOpcode = 0b111111;
// No instruction but a wait moves a cog's time on further than this past the chip's clock.
constexpr std::uint64_t LongestInstruction = 23;

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

// Reads the state from the cog register that the destination field names, and the mask through the
// source operand. Any other opcode gives just "waiting".
std::string PinWait(const Cog& cog, std::uint32_t word) {
  const std::uint32_t opcode = word >> 26;
  const char* name = opcode == WaitpeqOpcode ? "waitpeq" : opcode == WaitpneOpcode ? "waitpne" : nullptr;
  if (!name) return "waiting";
  return std::string(name) + " $" + Hex(cog.ram[Cog::Dest(word)], 8) + " $" + Hex(cog.Source(word), 8);
}

}  // namespace

std::string CogStateLine(const Propeller& chip, int id) {
  const std::string n = std::to_string(id) + "\t";
  const Cog& cog = chip.CogAt(id);
  const std::uint64_t now = chip.Now();
  switch (chip.Mode(id)) {
    case CogMode::Off:
      return n + "off\t-\tstopped";
    case CogMode::NotEmulated:
      return n + "ROM\t-\trunning";
    case CogMode::Spin: {
      // With no interpreter the address prints as 0000 and the waitcnt test below is skipped.
      const spin::Interpreter* spin = chip.SpinAt(id);
      const std::string head = n + "Spin\t" + Hex(spin ? spin->Pcurr() & 0xFFFFu : 0u, 4) + "\t";
      if (chip.Held(id)) return head + "held";
      if (cog.Waiting() == CogWait::Pins) return head + PinWait(cog, cog.WaitWord());
      if (cog.Waiting() == CogWait::Hub) return head + "hub";
      // Clock times are 64 bits wide but the target prints as 32, so the cast drops the upper
      // half: an end of 0x100000010 prints as $0000000D.
      if (spin && spin->WaitcntEnd() > now)
        return head + "waitcnt $" + Hex(static_cast<std::uint32_t>(spin->WaitcntEnd() - 3), 8);
      return head + "running";
    }
    case CogMode::Pasm:
      break;
  }
  const auto line = [&](std::uint32_t pc, const std::string& state) {
    return n + "PASM\t" + Hex(pc & 0x1FFu, 3) + "\t" + state;
  };
  if (chip.Held(id)) return line(cog.pc, "held");
  switch (cog.Waiting()) {
    case CogWait::Pins:
      return line(cog.pc, PinWait(cog, cog.WaitWord()));
    case CogWait::Hub:
      return line(cog.pc, "hub");
    case CogWait::Count:
      return line(cog.pc,
                  "waitcnt $" + Hex(static_cast<std::uint32_t>(cog.CountedWaitInProgress().end - 3), 8));
    case CogWait::None:
      break;
  }
  // A WAITCNT or WAITVID moves the cog's time on to its end at once, the program counter past it.
  if (cog.time > now + LongestInstruction) {
    // The mask wraps address 0 back to 1FF, so a wait in the last long is still found once the
    // counter has rolled over.
    const std::uint32_t previous = (cog.pc - 1) & 0x1FFu;
    const std::uint32_t opcode = cog.ram[previous] >> 26;
    if (opcode == WaitcntOpcode)
      return line(previous, "waitcnt $" + Hex(static_cast<std::uint32_t>(cog.time - 3), 8));
    if (opcode == WaitvidOpcode) return line(previous, "waitvid");
  }
  return line(cog.pc, "running");
}

}  // namespace virk::sim
