#pragma once

#include <array>
#include <cstdint>

namespace virk::sim {

// The first clock from `time + 3` on that is cog `id`'s hub slot (cog n has the clocks 2n
// modulo 16): where a hub instruction starting at `time` meets the hub.
constexpr std::uint64_t HubSlotAt(int id, std::uint64_t time) {
  return time + 3 + ((2u * static_cast<unsigned>(id) - (time + 3)) & 15u);
}

// Lower bounds for the hub slots of the accesses that follow a PASM cog's hub instruction at `pc`
// (`word`, meeting the hub at `slot`), found by following every path of its code from there: the
// next access of any kind and the next write (or HUBOP). ~0 where no path reaches one;
// `slot + 16`, the next rotation, the bound that needs no look at the code, where a path runs
// into code the cog may change on the way.
struct HubLookahead {
  std::uint64_t next_access;
  std::uint64_t next_write;
};

// One cog's looks past its hub instructions. The last one holds again, shifted to the new slot,
// while the cog waits at the same word and the words it read are unchanged: a cog mostly waits in
// the same loop.
class HubLook {
 public:
  [[nodiscard]] HubLookahead Past(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                                  std::uint32_t word, std::uint64_t slot);

 private:
  HubLookahead Follow(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc, std::uint32_t word,
                      std::uint64_t slot);

  static constexpr std::size_t kKeptWords = 16;
  std::uint32_t pc_ = 0x200;  // no look kept
  std::uint32_t word_ = 0;
  std::size_t kept_ = 0;  // more than kKeptWords: the look is not kept
  std::array<std::uint16_t, kKeptWords> addresses_{};
  std::array<std::uint32_t, kKeptWords> words_{};
  HubLookahead offsets_{};  // from the slot; ~0 stays ~0
};

}  // namespace virk::sim
