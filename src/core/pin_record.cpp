#include "core/pin_record.h"

#include <algorithm>

namespace virk {

std::uint32_t PinLevels::Driven() const {
  std::uint32_t driven = 0;
  for (const std::uint32_t d : dir) driven |= d;
  return driven;
}

std::uint32_t PinLevels::Pins() const {
  std::uint32_t high = 0;
  for (const std::uint32_t o : out) high |= o;
  return high | (inputs & ~Driven());
}

void ApplyChange(PinLevels& levels, const PinChange& change) {
  if (change.cog < 0) {
    levels.inputs = change.out;
  } else if (change.cog < RecordedCogs) {
    levels.out[static_cast<std::size_t>(change.cog)] = change.out;
    levels.dir[static_cast<std::size_t>(change.cog)] = change.dir;
  }
}

PinLevels LevelsAt(const PinRecord& record, std::uint64_t clock) {
  PinLevels levels = record.first;
  const auto last =
      std::upper_bound(record.changes.begin(), record.changes.end(), clock,
                       [](std::uint64_t c, const PinChange& change) { return c < change.clock; });
  for (auto it = record.changes.begin(); it != last; ++it) ApplyChange(levels, *it);
  return levels;
}

}  // namespace virk
