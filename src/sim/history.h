#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "link/protocol.h"
#include "sim/kernel.h"
#include "sim/propeller.h"

namespace virk::sim {

// How much of the past a board keeps: at most `limit` states of the whole chip (the oldest go
// first; 0 keeps none), one before every command that changes the chip and one every `interval`
// clocks while the debugged cog runs.
struct HistoryOptions {
  std::size_t limit = 0;
  std::uint64_t interval = std::uint64_t{1} << 21;
};

// Where a step back or a run back left the debugged cog: stopped before the instruction at `pc`,
// with its flags (Z bit 0, C bit 1). `oldest`: a run back met no breakpoint and stopped at the
// oldest state kept.
struct BackStop {
  std::uint32_t pc = 0;
  std::uint32_t flags = 0;
  bool oldest = false;
};

// The debugged cog's past under the simulator's own kernel. It keeps copies of the whole chip and
// the kernel and goes back by putting one back and running the chip on from it: between two
// copies nothing but the chip itself changes it, so the run is the one that happened.
class History {
 public:
  History(Propeller& chip, DebugKernel& kernel, HistoryOptions options);

  // The kernel is about to carry out a command that changes the chip.
  void BeforeChange(KernelLetter letter, std::uint32_t argument);
  // After the chip ran and the kernel saw it: keeps a state when the interval is over.
  void AfterRun();

  // Back to the stop before the debugged cog's last instruction.
  [[nodiscard]] Result<BackStop, std::string> StepBack();
  // Back to the latest instruction before this one at one of `addresses`, or to the oldest state.
  [[nodiscard]] Result<BackStop, std::string> RunBack(std::span<const std::uint32_t> addresses);

  [[nodiscard]] std::size_t Count() const { return marks_.size(); }
  // Memory the kept states take.
  [[nodiscard]] std::size_t Bytes() const;

 private:
  struct Mark {
    std::unique_ptr<Propeller> chip;
    std::unique_ptr<DebugKernel> kernel;
    std::optional<KernelLetter> letter;  // the command carried out from this state, if any
    std::uint32_t argument = 0;
    std::uint64_t time = 0;
  };
  // A place the debugged cog stood at, just before an instruction: a kept state itself (the stop
  // a command started from), or `time` in the run from mark `mark` on.
  struct Position {
    std::size_t mark = 0;
    bool kept = false;
    std::uint64_t time = 0;
    std::uint32_t pc = 0;
  };

  void Keep(std::optional<KernelLetter> letter, std::uint32_t argument);
  void PutBack(const Mark& mark);
  // The places in the run from `mark` on, before `end` and before the next mark. The chip is left
  // where that run got to.
  std::vector<Position> Positions(std::size_t mark, std::uint64_t end);
  // Runs on from the state PutBack and the mark's command left until the debugged cog is about to
  // start an instruction at or after `end`, telling each start before it.
  template <typename Visit>
  void RunOn(std::uint64_t end, Visit visit);
  [[nodiscard]] Result<BackStop, std::string> GoTo(const Position& position, bool oldest);
  [[nodiscard]] Result<BackStop, std::string> Back(std::span<const std::uint32_t> addresses, bool anyStop);

  Propeller& chip_;
  DebugKernel& kernel_;
  HistoryOptions options_;
  std::deque<Mark> marks_;
  std::uint64_t lastTime_ = 0;
};

}  // namespace virk::sim
