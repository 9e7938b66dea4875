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
extern const Routines kHubMemory;  // WRBYTE/RDBYTE, WRWORD/RDWORD, WRLONG/RDLONG
extern const Routines kHubOp;      // CLKSET, COGID, COGINIT, COGSTOP, LOCKNEW ... LOCKCLR
extern const Routines kUnusedHub;  // 000100..000111: no hub access, picks up the bus

// ops_logic.cpp
extern const Routines kRor;
extern const Routines kRol;
extern const Routines kShr;
extern const Routines kShl;
extern const Routines kRcr;
extern const Routines kRcl;
extern const Routines kSar;
extern const Routines kRev;
extern const Routines kMovs;
extern const Routines kMovd;
extern const Routines kMovi;
extern const Routines kAnd;
extern const Routines kAndn;
extern const Routines kOr;
extern const Routines kXor;
extern const Routines kMuxc;
extern const Routines kMuxnc;
extern const Routines kMuxz;
extern const Routines kMuxnz;

// ops_arith.cpp
extern const Routines kMins;
extern const Routines kMaxs;
extern const Routines kMin;
extern const Routines kMax;
extern const Routines kAdd;
extern const Routines kSub;
extern const Routines kAddabs;
extern const Routines kSubabs;
extern const Routines kSumc;
extern const Routines kSumnc;
extern const Routines kSumz;
extern const Routines kSumnz;
extern const Routines kMov;
extern const Routines kNeg;
extern const Routines kAbs;
extern const Routines kAbsneg;
extern const Routines kNegc;
extern const Routines kNegnc;
extern const Routines kNegz;
extern const Routines kNegnz;
extern const Routines kCmps;
extern const Routines kCmpsx;
extern const Routines kAddx;
extern const Routines kSubx;
extern const Routines kAdds;
extern const Routines kSubs;
extern const Routines kAddsx;
extern const Routines kSubsx;
extern const Routines kCmpsub;

// ops_flow.cpp
extern const Routines kJmpret;  // JMP, JMPRET, CALL, RET
extern const Routines kDjnz;
extern const Routines kTjnz;
extern const Routines kTjz;

// ops_wait.cpp
extern const Routines kWaitpeq;
extern const Routines kWaitpne;
extern const Routines kWaitcnt;
extern const Routines kWaitvid;

}  // namespace virk::sim::ops
