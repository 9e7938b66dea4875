/*
 * Takes the debugged cog back in time by restoring a kept state and running the chip forward
 * again. Keep adds marks, each a copy of chip and kernel with the command that followed it, in
 * order of time. Back keeps the present as the last mark, then lists the instruction starts after
 * each earlier mark, newest mark first, and GoTo makes the chosen one the present. The searches
 * overwrite the live chip and kernel, so a failed search must put the last mark back.
 */
#include "sim/history.h"

#include <algorithm>
#include <utility>

#include "sim/lookahead.h"

namespace virk::sim {

namespace {

bool StartsInstructions(std::optional<KernelLetter> letter) {
  return letter == KernelLetter::Run || letter == KernelLetter::Step || letter == KernelLetter::StepWord;
}

}  // namespace

History::History(Propeller& chip, DebugKernel& kernel, HistoryOptions options)
    : chip_(chip), kernel_(kernel), options_(options) {}

void History::BeforeChange(KernelLetter letter, std::uint32_t argument) {
  if (options_.limit == 0 || !kernel_.Found()) return;
  Keep(letter, argument);
}

void History::AfterRun() {
  if (options_.limit == 0 || !kernel_.Found() || kernel_.CurrentState() != DebugKernel::State::Running)
    return;
  // Keep sets lastTime_ for marks made before commands too, so the interval counts from the latest
  // mark of either kind.
  if (chip_.Now() - lastTime_ >= options_.interval) Keep(std::nullopt, 0);
}

void History::Keep(std::optional<KernelLetter> letter, std::uint32_t argument) {
  // The limit must not be 0 here, since front() needs a mark to take; the callers return early in
  // that case.
  Mark mark;
  if (marks_.size() >= options_.limit) {
    // The oldest goes; its memory holds the newest.
    mark = std::move(marks_.front());
    marks_.pop_front();
    chip_.SnapshotInto(*mark.chip);
    mark.kernel->RestoreFrom(kernel_);
  } else {
    mark.chip = chip_.Snapshot();
    mark.kernel = std::make_unique<DebugKernel>(kernel_);
  }
  mark.letter = letter;
  mark.argument = argument;
  mark.time = chip_.Now();
  lastTime_ = mark.time;
  marks_.push_back(std::move(mark));
  while (marks_.size() > options_.limit) marks_.pop_front();
}

std::size_t History::Bytes() const {
  // The cogs' kept looks live beside them; a profile, while one is counted, comes on top.
  return marks_.size() * (sizeof(Mark) + sizeof(Propeller) + CogCount * (sizeof(Cog) + sizeof(HubLook)) +
                          CogCount * sizeof(spin::Interpreter) + sizeof(DebugKernel));
}

void History::PutBack(const Mark& mark) {
  chip_.Restore(*mark.chip);
  kernel_.RestoreFrom(*mark.kernel);
}

template <typename Visit>
void History::RunOn(std::uint64_t end, Visit visit) {
  Cog& cog = kernel_.CogUnderDebug();
  std::optional<std::uint64_t> told;
  while (kernel_.CurrentState() == DebugKernel::State::Running) {
    const CogWait wait = cog.Waiting();
    if (wait == CogWait::None) {
      if (cog.time >= end) return;
      // The cog can stand at the same start over several passes while the rest of the chip catches
      // up; `told` keeps that start from being visited twice.
      if (cog.time != told) {
        told = cog.time;
        visit(cog.time, cog.pc);
      }
    }
    // One instruction of the debugged cog at a time, the others up to it.
    std::uint64_t until = std::max(cog.NextSharedClock(), cog.time) + 1;
    if (wait == CogWait::Pins) {
      std::uint64_t next = 0;
      if (!chip_.NextActivity(next)) return;  // nothing will ever change the pins
      until = next + 1;
    }
    // At least one clock passes each time round, or the loop would hang: with `end` and Now both
    // 480, the chip still runs until 481.
    until = std::max(std::min(until, end), chip_.Now() + 1);
    (void)chip_.RunUntil(until);
    // Service sees a trapped cog and halts the kernel, which ends the loop.
    kernel_.Service();
    if (wait == CogWait::Pins && chip_.Now() >= end) return;
  }
}

std::vector<History::Position> History::Positions(std::size_t index, std::uint64_t end) {
  const Mark& mark = marks_[index];
  // What comes after the next mark belongs to that mark's own run, which may start with another
  // command.
  if (index + 1 < marks_.size()) end = std::min(end, marks_[index + 1].time);
  std::vector<Position> out;
  PutBack(mark);
  bool skipFirst = false;
  if (mark.letter) {
    if (StartsInstructions(mark.letter)) out.push_back({index, true, mark.time, mark.argument & 0x1FFu});
    // The run's first instruction is the stop it starts from.
    skipFirst = mark.letter == KernelLetter::Run;
    kernel_.Replay(*mark.letter, mark.argument);
  }
  RunOn(end, [&](std::uint64_t time, std::uint32_t pc) {
    if (std::exchange(skipFirst, false)) return;
    out.push_back({index, false, time, pc});
  });
  // The break that stopped the run is no place of the program's: the stop there is the next one.
  if (kernel_.CogUnderDebug().Trapped() && !out.empty()) out.pop_back();
  return out;
}

Result<BackStop, std::string> History::GoTo(const Position& position, bool oldest) {
  const Mark& mark = marks_[position.mark];
  PutBack(mark);
  if (!position.kept) {
    if (mark.letter) kernel_.Replay(*mark.letter, mark.argument);
    RunOn(position.time, [](std::uint64_t, std::uint32_t) {});
    const Cog& cog = kernel_.CogUnderDebug();
    // The replay must reach the very start that Positions listed. If it does not, the present that
    // Back kept last is put back and its mark dropped.
    if (cog.time != position.time || cog.pc != position.pc) {
      PutBack(marks_.back());
      marks_.pop_back();
      return Failure{std::string("the run from the kept state went another way")};
    }
  }
  // This is the present now; what followed it is gone.
  marks_.erase(marks_.begin() + static_cast<std::ptrdiff_t>(position.mark) + 1, marks_.end());
  // The command that once followed this state is now undone; left in the mark, it would be
  // replayed by a later search.
  if (position.kept) marks_.back().letter.reset();
  if (kernel_.CurrentState() != DebugKernel::State::Halted) kernel_.Halt();
  if (!position.kept) Keep(std::nullopt, 0);
  // Time has gone back. With lastTime_ still ahead of Now, the unsigned difference in AfterRun
  // would wrap to a huge value and a state would be kept too early.
  lastTime_ = chip_.Now();
  return BackStop{position.pc, kernel_.CogUnderDebug().flags & 3u, oldest};
}

Result<BackStop, std::string> History::Back(std::span<const std::uint32_t> addresses, bool anyStop) {
  if (options_.limit == 0) return Failure{std::string("no history is kept (--history 0)")};
  if (!kernel_.Found()) return Failure{std::string("the debugged cog has not started yet")};
  if (kernel_.CurrentState() != DebugKernel::State::Halted)
    return Failure{std::string("the cog is not stopped")};
  // The present, to come back to when there is nowhere to go.
  Keep(std::nullopt, 0);
  const std::uint64_t present = chip_.Now();
  std::optional<Position> first;
  // The last mark is the present itself and is passed over: with three marks, k is 1, then 0.
  for (std::size_t k = marks_.size() - 1; k-- > 0;) {
    const std::vector<Position> places = Positions(k, present);
    if (places.empty()) continue;
    first = places.front();
    for (auto it = places.rbegin(); it != places.rend(); ++it) {
      if (anyStop || std::find(addresses.begin(), addresses.end(), it->pc) != addresses.end())
        return GoTo(*it, false);
    }
  }
  // The loop went back through the marks, so `first` is now the earliest place of all. With no
  // addresses given, a run back ends here.
  if (first && !anyStop) return GoTo(*first, true);
  PutBack(marks_.back());
  marks_.pop_back();
  return Failure{std::string("no earlier instruction is kept")};
}

Result<BackStop, std::string> History::StepBack() {
  // RestoreFrom leaves the kernel's output alone, so reports made during the replays would
  // otherwise reach the host. What was waiting before is noted here and the rest dropped
  // afterwards, on failure too.
  const DebugKernel::Pending pending = kernel_.Unsent();
  auto result = Back({}, true);
  kernel_.DropAfter(pending);
  return result;
}

Result<BackStop, std::string> History::RunBack(std::span<const std::uint32_t> addresses) {
  const DebugKernel::Pending pending = kernel_.Unsent();
  auto result = Back(addresses, false);
  kernel_.DropAfter(pending);
  return result;
}

}  // namespace virk::sim
