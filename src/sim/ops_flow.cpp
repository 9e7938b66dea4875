// Flow group: JMPRET (JMP, CALL, RET) and the conditional jumps DJNZ, TJNZ, TJZ.
#include "core/instruction.h"
#include "sim/flags.h"
#include "sim/ops.h"

namespace virk::sim::ops {

namespace {

// The return address goes into the source field of D; C is the adder's unsigned D < S.
struct JmpretRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    if (cog.trapsBreaks && w == BreakInstruction) [[unlikely]] {
      cog.breakReturn = (st.pc + 1) & 0x1FFu;
      cog.EndChain();
      return {st.time + 4, st.pc, st.flags, st.started};
    }
    const std::uint32_t d = cog.ram[Cog::Dest(w)];
    const std::uint32_t s = cog.Source<Bits>(w, st);
    const std::uint32_t r = (d & ~0x1FFu) | ((st.pc + 1) & 0x1FFu);
    cog.Store<Bits>(w, {r, d < s, r == 0}, st, s & 0x1FFu);
    return cog.Jump(st, s, 4);
  }
};

// The cog fetches the jump target ahead; a conditional jump that falls through drops it, fetches
// pc + 1 anew and takes 8 clocks instead of 4.
inline CogState JumpOrFallThrough(Cog& cog, CogState st, bool jump, std::uint32_t target) {
  return jump ? cog.Jump(st, target, 4) : Cog::Next(st, 8);
}
inline std::uint32_t Fetched(bool jump, std::uint32_t target) {
  return jump ? target & 0x1FFu : Cog::NoAddress;
}

struct DjnzRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    const std::uint32_t d = cog.ram[Cog::Dest(w)];
    const std::uint32_t s = cog.Source<Bits>(w, st);
    const std::uint32_t r = d - 1u;
    const bool jump = r != 0;
    cog.Store<Bits>(w, {r, d == 0, r == 0}, st, Fetched(jump, s));
    return JumpOrFallThrough(cog, st, jump, s);
  }
};

// TJNZ jumps when D is not zero, TJZ when it is.
template <bool WhenNonZero>
struct TestJump {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    const std::uint32_t d = cog.ram[Cog::Dest(w)];
    const std::uint32_t s = cog.Source<Bits>(w, st);
    const bool jump = (d != 0) == WhenNonZero;
    cog.Store<Bits>(w, {d, false, d == 0}, st, Fetched(jump, s));
    return JumpOrFallThrough(cog, st, jump, s);
  }
};

}  // namespace

constexpr Routines Jmpret = Specialise<JmpretRoutine>();
constexpr Routines Djnz = Specialise<DjnzRoutine>();
constexpr Routines Tjnz = Specialise<TestJump<true>>();
constexpr Routines Tjz = Specialise<TestJump<false>>();

}  // namespace virk::sim::ops
