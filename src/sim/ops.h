#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "sim/cog.h"

// The instruction groups: the routines of each instruction, one for each value of its Z, C, R and
// I bits, so that none of them tests those bits as it runs.
namespace virk::sim::ops {

// By CounterWork, then by the four bits.
using Routines = std::array<std::array<ExecFn, 16>, 2>;

// The routine for one value of the bits, as the dispatch table calls it: Routine::Run<Bits> carries
// out the word and returns the state after it. Flattened: the helpers of the instruction fold
// into it.
template <class Routine, std::uint32_t Bits, CounterWork Work>
[[gnu::flatten]] void Entry(Cog& cog, std::uint32_t word, std::uint64_t time, std::uint32_t pc,
                            std::uint32_t flags, std::uint64_t started) {
  cog.Continue<Work>(Routine::template Run<Bits>(cog, word, CogState{time, pc, flags, started}));
}

// Entry for each value of the four bits, with and without counter work.
template <class Routine>
constexpr Routines Specialise() {
  return []<std::uint32_t... Bits>(std::integer_sequence<std::uint32_t, Bits...>) {
    return Routines{
        {{&Entry<Routine, Bits, CounterWork::None>...}, {&Entry<Routine, Bits, CounterWork::Due>...}}};
  }
  (std::make_integer_sequence<std::uint32_t, 16>{});
}

// ops_hub.cpp
extern const Routines HubMemory;  // WRBYTE/RDBYTE, WRWORD/RDWORD, WRLONG/RDLONG
extern const Routines Hubop;      // CLKSET, COGID, COGINIT, COGSTOP, LOCKNEW ... LOCKCLR
extern const Routines UnusedHub;  // 000100..000111: no hub access, picks up the bus

// ops_logic.cpp
extern const Routines Ror;
extern const Routines Rol;
extern const Routines Shr;
extern const Routines Shl;
extern const Routines Rcr;
extern const Routines Rcl;
extern const Routines Sar;
extern const Routines Rev;
extern const Routines Movs;
extern const Routines Movd;
extern const Routines Movi;
extern const Routines And;
extern const Routines Andn;
extern const Routines Or;
extern const Routines Xor;
extern const Routines Muxc;
extern const Routines Muxnc;
extern const Routines Muxz;
extern const Routines Muxnz;

// ops_arith.cpp
extern const Routines Mins;
extern const Routines Maxs;
extern const Routines Min;
extern const Routines Max;
extern const Routines Add;
extern const Routines Sub;
extern const Routines Addabs;
extern const Routines Subabs;
extern const Routines Sumc;
extern const Routines Sumnc;
extern const Routines Sumz;
extern const Routines Sumnz;
extern const Routines Mov;
extern const Routines Neg;
extern const Routines Abs;
extern const Routines Absneg;
extern const Routines Negc;
extern const Routines Negnc;
extern const Routines Negz;
extern const Routines Negnz;
extern const Routines Cmps;
extern const Routines Cmpsx;
extern const Routines Addx;
extern const Routines Subx;
extern const Routines Adds;
extern const Routines Subs;
extern const Routines Addsx;
extern const Routines Subsx;
extern const Routines Cmpsub;

// ops_flow.cpp
extern const Routines Jmpret;  // JMP, JMPRET, CALL, RET
extern const Routines Djnz;
extern const Routines Tjnz;
extern const Routines Tjz;

// ops_wait.cpp
extern const Routines Waitpeq;
extern const Routines Waitpne;
extern const Routines Waitcnt;
extern const Routines Waitvid;

}  // namespace virk::sim::ops
