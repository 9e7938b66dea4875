#include "sim/lookahead.h"

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <span>

#include "core/instruction_table.h"

namespace virk::sim {

namespace {

constexpr std::uint64_t Never = ~std::uint64_t{0};
constexpr std::uint32_t R = 1u << 23, I = 1u << 22;
constexpr std::uint32_t Always = 0xFu << 18, Condition = 0xFu << 18;
// Paths are followed over this many places, and twice as many steps (a place is seen again when a
// path reaches it earlier); past that the bound is the earliest clock still to be followed.
constexpr std::size_t MaxSteps = 48;

// What the look needs to know of a word, by its top ten bits.
enum class Kind : std::uint8_t { Plain, HubRead, HubWrite, Jump, Branch };

const std::array<Kind, 1024> Kinds = [] {
  std::array<Kind, 1024> kinds{};
  for (std::uint32_t top = 0; top < kinds.size(); ++top) {
    const std::uint32_t w = top << 22;
    switch (OperationOf(w)) {
      case Operation::HubOp:
        kinds[top] = Kind::HubWrite;
        break;
      case Operation::HubMemory:
        kinds[top] = (w & R) ? Kind::HubRead : Kind::HubWrite;
        break;
      case Operation::Jmpret:
        kinds[top] = Kind::Jump;
        break;
      case Operation::Djnz:
      case Operation::Tjnz:
      case Operation::Tjz:
        kinds[top] = Kind::Branch;
        break;
      default:
        kinds[top] = Kind::Plain;
        break;
    }
  }
  return kinds;
}();

struct Place {
  std::uint64_t pc;
  std::uint64_t time;  // the earliest clock the instruction at pc can start
};

}  // namespace

// Every instruction takes at least 4 clocks and a hub instruction reaches the hub no earlier than
// its own slot, so the earliest start of each hub instruction along the paths bounds its slot. The
// code is read as the cog holds it now: a path that writes into an instruction it runs, or into a
// register an indirect jump takes its target from, makes the look worthless.
HubLookahead HubLook::Follow(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                             std::uint32_t word, std::uint64_t slot, Kept& kept) {
  std::bitset<512> readFrom;
  auto depend = [&](std::uint32_t address) {
    if (readFrom.test(address)) return;
    readFrom.set(address);
    Depend(kept, address);
  };
  std::bitset<512> written;
  if (word & R) written.set((word >> 9) & 0x1FFu);
  // Each step leaves at most one place to come back to.
  std::array<Place, 2 * MaxSteps> todo;
  std::size_t pending = 0;
  std::array<Place, MaxSteps> seen;
  std::size_t known = 0;
  std::uint64_t access = Never;
  std::uint64_t write = Never;
  Place at{(pc + 1) & 0x1FFu, slot + 5};
  std::size_t steps = 0;
  for (;;) {
    bool goOn = at.time < write;
    if (goOn) {
      Place* const end = seen.data() + known;
      Place* const earlier = std::find_if(seen.data(), end, [&](const Place& p) { return p.pc == at.pc; });
      goOn = earlier == end || at.time < earlier->time;
      if (goOn && (steps == todo.size() || (earlier == end && known == seen.size()))) {
        for (std::size_t k = 0; k < pending; ++k) at.time = std::min(at.time, todo[k].time);
        access = std::min(access, at.time);
        write = std::min(write, at.time);
        break;
      }
      if (goOn) {
        ++steps;
        if (earlier == end) {
          seen[known++] = at;
        } else {
          earlier->time = at.time;
        }
      }
    }
    if (goOn) {
      depend(static_cast<std::uint32_t>(at.pc));
      const std::uint32_t w = ram[at.pc];
      const std::uint64_t next = (at.pc + 1) & 0x1FFu;
      const std::uint64_t after = at.time + 4;
      // The instruction fetched from $1FF never runs, nor one whose condition is never.
      const bool runs = (w & Condition) != 0 && at.pc != 0x1FF;
      const bool always = (w & Condition) == Always;
      if (runs && (w & R)) written.set((w >> 9) & 0x1FFu);
      const std::uint32_t s = w & 0x1FFu;
      switch (runs ? Kinds[w >> 22] : Kind::Plain) {
        case Kind::HubWrite:
          access = std::min(access, at.time);
          write = std::min(write, at.time);
          goOn = false;
          break;
        case Kind::HubRead:
          access = std::min(access, at.time);
          at = {next, always ? HubSlotAt(id, at.time) + 5 : after};
          break;
        case Kind::Jump:
        case Kind::Branch:
          if (!(w & I)) depend(s);
          if (!always || Kinds[w >> 22] == Kind::Branch) todo[pending++] = {next, after};
          at = {(w & I) ? s : ram[s] & 0x1FFu, after};
          break;
        case Kind::Plain:
          at = {next, after};
          break;
      }
    }
    if (!goOn) {
      if (pending == 0) break;
      at = todo[--pending];
    }
  }
  const std::uint64_t noLook = slot + 16;
  if ((readFrom & written).any()) return {noLook, noLook};
  auto bound = [&](std::uint64_t start) {
    return start == Never ? Never : std::max(noLook, HubSlotAt(id, start));
  };
  return {bound(access), bound(write)};
}

void HubLook::Depend(Kept& kept, std::uint32_t address) {
  const auto a = static_cast<std::uint16_t>(address);
  const std::size_t listed = std::min(kept.words, KeptWords);
  if (std::find(kept.addresses.begin(), kept.addresses.begin() + static_cast<std::ptrdiff_t>(listed), a) !=
      kept.addresses.begin() + static_cast<std::ptrdiff_t>(listed))
    return;
  if (kept.words < KeptWords) kept.addresses[kept.words] = a;
  ++kept.words;
}

// The same paths as Follow's, on past writes up to the first access whose bytes the code does not
// tell. An address from a register holds until the earliest clock a path may write the register;
// the paths' own code must not change on the way.
HubLook::KeptReach HubLook::Reach(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t pc,
                                  std::uint32_t word, std::uint64_t slot, Kept& kept) {
  std::bitset<512> readFrom;
  auto depend = [&](std::uint32_t address) {
    if (readFrom.test(address)) return;
    readFrom.set(address);
    Depend(kept, address);
  };
  std::bitset<512> written;
  // Where each path writes a register first, at the earliest.
  struct Write {
    std::uint32_t address;
    std::uint64_t start;
  };
  std::array<Write, 2 * MaxSteps + 1> writes;
  std::size_t writeCount = 0;
  if (word & R) {
    written.set((word >> 9) & 0x1FFu);
    writes[writeCount++] = {(word >> 9) & 0x1FFu, slot};
  }
  struct Access {
    std::uint32_t word;
    std::uint64_t start;
  };
  std::array<Access, 2 * MaxSteps> accesses;
  std::size_t accessCount = 0;
  std::array<Place, 2 * MaxSteps> todo;
  std::size_t pending = 0;
  std::array<Place, MaxSteps> seen;
  std::size_t known = 0;
  std::uint64_t unknown = Never;       // the earliest start of an access not told
  std::uint64_t unknownWrite = Never;  // of a write
  Place at{(pc + 1) & 0x1FFu, slot + 5};
  std::size_t steps = 0;
  for (;;) {
    bool goOn = at.time < unknown;
    if (goOn) {
      Place* const end = seen.data() + known;
      Place* const earlier = std::find_if(seen.data(), end, [&](const Place& p) { return p.pc == at.pc; });
      goOn = earlier == end || at.time < earlier->time;
      if (goOn && (steps == todo.size() || (earlier == end && known == seen.size()))) {
        for (std::size_t k = 0; k < pending; ++k) at.time = std::min(at.time, todo[k].time);
        unknown = std::min(unknown, at.time);
        unknownWrite = std::min(unknownWrite, at.time);
        break;
      }
      if (goOn) {
        ++steps;
        if (earlier == end) {
          seen[known++] = at;
        } else {
          earlier->time = at.time;
        }
      }
    }
    if (goOn) {
      depend(static_cast<std::uint32_t>(at.pc));
      const std::uint32_t w = ram[at.pc];
      const std::uint64_t next = (at.pc + 1) & 0x1FFu;
      const std::uint64_t after = at.time + 4;
      const bool runs = (w & Condition) != 0 && at.pc != 0x1FF;
      const bool always = (w & Condition) == Always;
      if (runs && (w & R)) {
        written.set((w >> 9) & 0x1FFu);
        writes[writeCount++] = {(w >> 9) & 0x1FFu, at.time};
      }
      const std::uint32_t s = w & 0x1FFu;
      const Kind kind = runs ? Kinds[w >> 22] : Kind::Plain;
      switch (kind) {
        case Kind::HubWrite:
        case Kind::HubRead:
          if ((w >> 26) == 0b000011u) {
            // A HUBOP reaches what every cog shares: nothing past it counts.
            unknown = std::min(unknown, at.time);
            unknownWrite = std::min(unknownWrite, at.time);
            goOn = false;
            break;
          }
          accesses[accessCount++] = {w, at.time};
          at = {next, always ? HubSlotAt(id, at.time) + 5 : after};
          break;
        case Kind::Jump:
        case Kind::Branch:
          if (!(w & I)) depend(s);
          if (!always || kind == Kind::Branch) todo[pending++] = {next, after};
          at = {(w & I) ? s : ram[s] & 0x1FFu, after};
          break;
        case Kind::Plain:
          at = {next, after};
          break;
      }
    }
    if (!goOn) {
      if (pending == 0) break;
      at = todo[--pending];
    }
  }
  const std::uint64_t noLook = slot + 16;
  KeptReach reach;
  auto bound = [&](std::uint64_t start) {
    return start == Never ? Never : std::max(noLook, HubSlotAt(id, start));
  };
  if ((readFrom & written).any()) {
    reach.unknownAccess = reach.unknownWrite = noLook;
    return reach;
  }
  for (std::size_t i = 0; i < accessCount; ++i) {
    const auto [w, start] = accesses[i];
    const std::uint32_t s = w & 0x1FFu;
    const bool isWrite = (w & R) == 0;
    // From the clock its register may change on, the address is no longer told.
    std::uint64_t untold = start;
    if ((w & I) != 0 || s == 0x1F0u) {
      untold = Never;
    } else if (s < 0x1F0u) {
      untold = Never;
      for (std::size_t k = 0; k < writeCount; ++k) {
        if (writes[k].address == s) untold = std::min(untold, std::max(start, writes[k].start));
      }
    }
    if (untold != start) {
      if (reach.count == reach.words.size()) {
        untold = start;
      } else {
        reach.words[reach.count++] = w;
      }
    }
    unknown = std::min(unknown, untold);
    if (isWrite) unknownWrite = std::min(unknownWrite, untold);
  }
  reach.unknownAccess = bound(unknown);
  reach.unknownWrite = bound(unknownWrite);
  return reach;
}

void HubLook::Tell(const KeptReach& kept, const std::array<std::uint32_t, 512>& ram, std::uint32_t par,
                   std::uint64_t slot, HubReach& reach) {
  auto shift = [](std::uint64_t v, std::uint64_t by) { return v == Never ? Never : v + by; };
  reach.unknownAccess = shift(kept.unknownAccess, slot);
  reach.unknownWrite = shift(kept.unknownWrite, slot);
  reach.count = kept.count;
  for (std::size_t i = 0; i < kept.count; ++i) {
    const std::uint32_t w = kept.words[i];
    const std::uint32_t s = w & 0x1FFu;
    const std::uint32_t address = ((w & I) ? s : s == 0x1F0u ? par : ram[s]) & 0xFFFFu;
    const std::uint32_t bytes = 1u << ((w >> 26) & 3u);
    const std::uint32_t low = address & ~(bytes - 1);
    reach.reached[i] = {low, low + bytes, (w & R) == 0};
  }
}

void HubLook::KeepRuns(const std::array<std::uint32_t, 512>& ram, Kept& kept) {
  kept.runCount = 0;
  if (kept.words > KeptWords) return;
  const auto addresses = std::span(kept.addresses).first(kept.words);
  std::sort(addresses.begin(), addresses.end());
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    kept.values[i] = ram[addresses[i]];
    if (i != 0 && addresses[i] == addresses[i - 1] + 1) {
      ++kept.runs[kept.runCount - 1].count;
    } else {
      kept.runs[kept.runCount++] = {addresses[i], 1};
    }
  }
}

bool HubLook::Holds(const std::array<std::uint32_t, 512>& ram, const Kept& kept) {
  const std::uint32_t* value = kept.values.data();
  for (std::size_t i = 0; i < kept.runCount; ++i) {
    const Run run = kept.runs[i];
    const std::uint32_t* at = &ram[run.from];
    std::uint32_t differ = 0;
    for (std::size_t k = 0; k < run.count; ++k) differ |= at[k] ^ value[k];
    if (differ != 0) return false;
    value += run.count;
  }
  return true;
}

HubLookahead HubLook::Past(int id, const std::array<std::uint32_t, 512>& ram, std::uint32_t par,
                           std::uint32_t pc, std::uint32_t word, std::uint64_t slot, HubReach* reach) {
  auto shift = [](std::uint64_t v, std::uint64_t by) { return v == Never ? Never : v + by; };
  Kept& kept = kept_[pc & (kept_.size() - 1)];
  if (pc == kept.pc && word == kept.word && kept.words <= KeptWords && (reach == nullptr || kept.reached) &&
      Holds(ram, kept)) {
    if (reach != nullptr) Tell(kept.reach, ram, par, slot, *reach);
    return {shift(kept.offsets.nextAccess, slot), shift(kept.offsets.nextWrite, slot)};
  }
  kept.words = 0;
  const HubLookahead look = Follow(id, ram, pc, word, slot, kept);
  kept.reached = reach != nullptr;
  if (reach != nullptr) {
    kept.reach = Reach(id, ram, pc, word, slot, kept);
    kept.reach.unknownAccess = shift(kept.reach.unknownAccess, 0 - slot);
    kept.reach.unknownWrite = shift(kept.reach.unknownWrite, 0 - slot);
    Tell(kept.reach, ram, par, slot, *reach);
  }
  KeepRuns(ram, kept);
  kept.pc = pc;
  kept.word = word;
  kept.offsets = {shift(look.nextAccess, 0 - slot), shift(look.nextWrite, 0 - slot)};
  return look;
}

}  // namespace virk::sim
