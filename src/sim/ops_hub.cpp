// Hub group: the hub memory instructions and HUBOP. Each waits for the cog's hub slot.
#include "sim/flags.h"
#include "sim/ops.h"

namespace virk::sim::ops {

namespace {

// Bits 27..26 give the width; R set reads into D, R clear writes D. Z reports a zero result, C is
// whatever the hub's system logic last answered.
struct HubMemoryRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    constexpr bool Reads = (Bits & BitR) != 0;
    cog.SetState(st);  // the hub slot follows the cog's clock
    const std::uint32_t clocks = cog.TakeHubSlot(w, Reads ? HubAccess::Read : HubAccess::Write);
    if (clocks == 0) return st;  // it waits: TakeHubSlot ended the chain
    const auto width = static_cast<HubWidth>((w >> 26) & 3u);
    const std::uint32_t address = cog.Source<Bits>(w, st) & 0xFFFFu;
    const HubAnswer a =
        Reads ? cog.Bus().HubRead(address, width) : cog.Bus().HubWrite(address, width, cog.ram[Cog::Dest(w)]);
    cog.Store<Bits>(w, {a.value, a.carry, a.value == 0}, st);
    return Cog::Next(st, clocks);
  }
};

struct HubOperation {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    cog.SetState(st);
    const std::uint32_t clocks = cog.TakeHubSlot(w, HubAccess::Write);
    if (clocks == 0) return st;  // it waits: TakeHubSlot ended the chain
    const auto op = static_cast<HubOp>(cog.Source<Bits>(w, st) & 7u);
    const HubAnswer a = cog.Bus().HubOperation(cog.Id(), op, cog.ram[Cog::Dest(w)], st.time + clocks);
    cog.Store<Bits>(w, {a.value, a.carry, a.value == 0}, st);
    // A COGINIT or COGSTOP that ends the cog's run ends the chain of instructions with it.
    if (cog.stopRequested) cog.EndChain();
    return Cog::Next(st, clocks);
  }
};

// Opcodes 000100..000111 reach no hub; the ALU passes on what the hub bus holds.
struct UnusedHubRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    const HubAnswer a = cog.Bus().StaleBus();
    cog.Store<Bits>(w, {a.value, a.carry, a.value == 0}, st);
    return Cog::Next(st, 4);
  }
};

}  // namespace

constexpr Routines HubMemory = Specialise<HubMemoryRoutine>();
constexpr Routines Hubop = Specialise<HubOperation>();
constexpr Routines UnusedHub = Specialise<UnusedHubRoutine>();

}  // namespace virk::sim::ops
