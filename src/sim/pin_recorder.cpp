#include "sim/pin_recorder.h"

#include <algorithm>

namespace virk::sim {

void PinRecorder::Begin(std::uint64_t clock, const PinLevels& levels) {
  start_ = clock;
  dropped_ = 0;
  first_ = levels;
  last_ = levels;
  changes_.clear();
}

void PinRecorder::Note(const PinChange& change) {
  // The outside's levels are set again whether they change or not.
  const PinLevels before = last_;
  ApplyChange(last_, change);
  if (last_ == before) return;
  PinChange kept = change;
  // Nothing goes before the levels the record starts from.
  if (kept.clock < start_) kept.clock = start_;
  // Cogs run ahead of each other between two shared clocks, so a change may come a little after
  // a later one; it goes in its place, after any change of the same clock.
  if (changes_.empty() || changes_.back().clock <= kept.clock) {
    changes_.push_back(kept);
  } else {
    const auto at = std::upper_bound(changes_.begin(), changes_.end(), kept.clock,
                                     [](std::uint64_t c, const PinChange& other) { return c < other.clock; });
    changes_.insert(at, kept);
  }
  Trim();
}

void PinRecorder::SetLimit(std::size_t limit) {
  limit_ = std::max<std::size_t>(limit, 1);
  Trim();
}

void PinRecorder::Trim() {
  while (changes_.size() > limit_) {
    ApplyChange(first_, changes_.front());
    start_ = changes_.front().clock;
    changes_.pop_front();
    ++dropped_;
  }
}

PinRecord PinRecorder::Record(std::uint64_t end, std::uint32_t frequency) const {
  PinRecord record;
  record.frequency = frequency;
  record.start = start_;
  record.end = std::max(end, changes_.empty() ? start_ : changes_.back().clock);
  record.dropped = dropped_;
  record.first = first_;
  record.changes.assign(changes_.begin(), changes_.end());
  return record;
}

}  // namespace virk::sim
