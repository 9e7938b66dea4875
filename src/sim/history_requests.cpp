// The control channel's requests that take the simulated board back in time.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/control.h"

namespace virk::sim {

namespace {

// "ADDR Z C", the address in three hexadecimal digits, then "oldest" when a run back met no
// breakpoint and stopped at the oldest state kept.
ControlAnswer Stopped(const Result<BackStop, std::string>& stop) {
  if (!stop) return Failure{stop.error()};
  char text[32];
  std::snprintf(text, sizeof text, "%03X %u %u%s", stop->pc, stop->flags & 1u, (stop->flags >> 1) & 1u,
                stop->oldest ? " oldest" : "");
  return std::vector<std::string>{text};
}

ControlAnswer StepBack(Board& board, std::span<const std::string> args) {
  if (!args.empty()) return Failure{std::string("step-back takes no arguments")};
  return Stopped(board.StepBack());
}

ControlAnswer RunBack(Board& board, std::span<const std::string> args) {
  std::vector<std::uint32_t> addresses;
  for (const std::string& arg : args) {
    const auto address = ControlNumber(arg, "run-back");
    if (!address) return Failure{address.error()};
    if (*address >= CogLongs) return Failure{"run-back takes cog addresses, 0 to $1FF, not " + arg};
    addresses.push_back(*address);
  }
  return Stopped(board.RunBack(addresses));
}

ControlAnswer Past(Board& board, std::span<const std::string> args) {
  if (!args.empty()) return Failure{std::string("history takes no arguments")};
  const Board::PastKept kept = board.Past();
  return std::vector<std::string>{std::to_string(kept.states) + " " + std::to_string(kept.bytes)};
}

}  // namespace

void AddHistoryRequests(ControlTable& table) {
  table.Add("step-back",
            "step-back: the debugged cog back before its last instruction, the whole chip as it was; "
            "answers ADDR Z C",
            StepBack);
  table.Add("run-back",
            "run-back [ADDR]...: back to the latest instruction at one of the addresses (the "
            "breakpoints), else to the oldest state kept; answers ADDR Z C, and oldest then",
            RunBack);
  table.Add("history", "history: the whole-chip states kept for going back, and their bytes", Past);
}

}  // namespace virk::sim
