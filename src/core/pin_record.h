#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace virk {

inline constexpr int PinCount = 32;
inline constexpr int RecordedCogs = 8;

// What each cog drives and what comes from outside at one clock: the pins follow from them.
struct PinLevels {
  std::uint32_t inputs = 0;                       // the levels outside the chip holds
  std::array<std::uint32_t, RecordedCogs> out{};  // the pins each cog drives high
  std::array<std::uint32_t, RecordedCogs> dir{};  // the pins each cog drives

  // A pin a cog drives is high when some cog drives it high; the others read the outside.
  [[nodiscard]] std::uint32_t Pins() const;
  [[nodiscard]] std::uint32_t Driven() const;

  bool operator==(const PinLevels&) const = default;
};

// One change: a cog's outputs (cog 0 to 7), or the levels from outside (cog -1, in `out`).
struct PinChange {
  std::uint64_t clock = 0;
  std::int8_t cog = -1;
  std::uint32_t out = 0;
  std::uint32_t dir = 0;

  bool operator==(const PinChange&) const = default;
};

void ApplyChange(PinLevels& levels, const PinChange& change);

// The pins over a stretch of time: the levels at `start`, then every change up to `end`, by
// clock. A bounded record forgets its oldest changes first: they move `start` and `first` on and
// count in `dropped`.
struct PinRecord {
  std::uint32_t frequency = 0;  // the chip's clock at `end`, in Hz
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  std::uint64_t dropped = 0;
  PinLevels first;
  std::vector<PinChange> changes;

  bool operator==(const PinRecord&) const = default;
};

// The levels the record holds just after `clock`.
[[nodiscard]] PinLevels LevelsAt(const PinRecord& record, std::uint64_t clock);

}  // namespace virk
