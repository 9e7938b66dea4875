#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/pin_record.h"

namespace virk::sim {

// Keeps the changes the chip tells (Propeller::RecordPins) up to a bound of changes; beyond it
// the oldest go first, folded into the levels the record starts from, so that what is kept
// always reads from a known state.
class PinRecorder {
 public:
  explicit PinRecorder(std::size_t limit) : limit_(limit < 1 ? 1 : limit) {}

  // Starts afresh from the chip's levels at `clock`.
  void Begin(std::uint64_t clock, const PinLevels& levels);
  void Note(const PinChange& change);
  // Keeps at most `limit` changes (at least one) from now on.
  void SetLimit(std::size_t limit);
  [[nodiscard]] std::size_t Limit() const { return limit_; }
  [[nodiscard]] std::size_t Size() const { return changes_.size(); }
  [[nodiscard]] std::uint64_t Dropped() const { return dropped_; }
  // What is kept, up to `end` at `frequency`.
  [[nodiscard]] PinRecord Record(std::uint64_t end, std::uint32_t frequency) const;

 private:
  void Trim();

  std::size_t limit_;
  std::uint64_t start_ = 0;
  std::uint64_t dropped_ = 0;
  PinLevels first_;
  PinLevels last_;  // after the last change told
  std::deque<PinChange> changes_;
};

}  // namespace virk::sim
