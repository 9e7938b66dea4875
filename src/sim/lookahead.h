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
  std::uint64_t nextAccess;
  std::uint64_t nextWrite;
};

// Bytes of hub memory that one of the accesses a look follows touches, [low, high), and whether it
// writes (or is a HUBOP).
struct HubReached {
  std::uint32_t low = 0, high = 0;
  bool write = false;
};

// Further along the same paths: the accesses whose bytes the code already tells (an immediate
// address, or one from PAR or a register no path writes), up to the earliest slots of an access
// whose bytes it does not tell (`unknownAccess`, and of a write: `unknownWrite`, each as a bound
// like those of HubLookahead). Other cogs may go past the cog's slots up to there as long as they
// keep clear of `reached`.
struct HubReach {
  std::uint64_t unknownAccess = 0;
  std::uint64_t unknownWrite = 0;
  static constexpr std::size_t MaxReached = 4;
  std::array<HubReached, MaxReached> reached{};
  std::size_t count = 0;
};

// One cog's looks past its hub instructions. A look holds again, shifted to the new slot, while
// the cog waits at the same word and the words it read are unchanged: a cog mostly waits at the
// same few places of a loop, so the last looks are kept by place. Checking the words costs far
// less than following the paths again, even for the long stretches of code between the hub
// accesses of a hash's rounds.
class HubLook {
 public:
  [[nodiscard]] HubLookahead Past(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                                  std::uint32_t word, std::uint64_t slot) {
    return Past(id, ram, 0, pc, word, slot, nullptr);
  }
  // The same, and with `reach` the accesses past it whose bytes the code tells (`par`: the cog's).
  [[nodiscard]] HubLookahead Past(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t par,
                                  std::uint32_t pc, std::uint32_t word, std::uint64_t slot, HubReach* reach);

 private:
  static constexpr std::size_t KeptWords = 64;
  // The words a look read, as runs of consecutive addresses with their values one after the
  // other: mostly stretches of code, which compare as blocks.
  struct Run {
    std::uint16_t from = 0;
    std::uint16_t count = 0;
  };
  // What a look keeps of its HubReach: the bounds from the slot, and the words of the accesses
  // whose bytes it tells, which it reads again from the registers every time.
  struct KeptReach {
    std::uint64_t unknownAccess = 0;
    std::uint64_t unknownWrite = 0;
    std::array<std::uint32_t, HubReach::MaxReached> words{};
    std::size_t count = 0;
  };
  static void Tell(const KeptReach& kept, const std::array<std::uint32_t, 512>& ram, std::uint32_t par,
                   std::uint64_t slot, HubReach& reach);
  struct Kept {
    std::uint32_t pc = 0x200;  // none
    std::uint32_t word = 0;
    bool reached = false;   // `reach` was followed too
    std::size_t words = 0;  // more than KeptWords: not kept
    std::array<std::uint16_t, KeptWords> addresses{};
    std::array<std::uint32_t, KeptWords> values{};
    std::array<Run, KeptWords> runs{};
    std::size_t runCount = 0;
    HubLookahead offsets{};  // from the slot; ~0 stays ~0
    KeptReach reach{};
  };
  // Adds the word at `address` to those the look depends on.
  static void Depend(Kept& kept, std::uint32_t address);
  static void KeepRuns(const std::array<std::uint32_t, 512>& ram, Kept& kept);
  static bool Holds(const std::array<std::uint32_t, 512>& ram, const Kept& kept);
  static HubLookahead Follow(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                             std::uint32_t word, std::uint64_t slot, Kept& kept);
  static KeptReach Reach(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                         std::uint32_t word, std::uint64_t slot, Kept& kept);

  std::array<Kept, 16> kept_{};  // by the low bits of pc
};

}  // namespace virk::sim
