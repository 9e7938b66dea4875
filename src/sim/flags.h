#pragma once

#include <bit>
#include <cstdint>

#include "sim/cog.h"
#include "sim/ops.h"

// The flag arithmetic the instruction groups share: the cog's one adder and the parity rule.
namespace virk::sim::flags {

struct AdderOut {
  std::uint32_t r;
  bool carry;     // carry out of bit 31
  bool overflow;  // signed overflow
  bool negative;  // sign of the exact (33-bit signed) result: "less than" for a subtraction
};

// a + b + cin as the cog's adder does it; a subtraction feeds ~s with a carry in of 1.
constexpr AdderOut Adder(std::uint32_t a, std::uint32_t b, std::uint32_t cin) {
  const std::uint64_t sum = std::uint64_t{a} + b + cin;
  const bool carry = (sum >> 32) != 0;
  const bool carryIntoMsb = (((a & 0x7FFFFFFFu) + (b & 0x7FFFFFFFu) + cin) >> 31) != 0;
  return {static_cast<std::uint32_t>(sum), carry, carry != carryIntoMsb,
          (carry ^ (a >> 31) ^ (b >> 31)) != 0};
}

// d - s - borrow, with carry meaning "no borrow" as in the adder.
constexpr AdderOut Subtract(std::uint32_t d, std::uint32_t s, bool borrow) {
  return Adder(d, ~s, borrow ? 0u : 1u);
}

// C of the logic instructions: set when the result has an odd number of ones.
constexpr bool Parity(std::uint32_t v) { return (std::popcount(v) & 1) != 0; }

constexpr bool Z(std::uint32_t f) { return (f & FlagZ) != 0; }
constexpr bool C(std::uint32_t f) { return (f & FlagC) != 0; }

// Runs a pure ALU operation (d, s, flags) -> AluOut on the word and moves on by one instruction.
template <class Op>
struct Alu {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    const AluOut o = Op{}(cog.ram[Cog::Dest(w)], cog.Source<Bits>(w, st), st.flags);
    cog.Store<Bits>(w, o, st);
    return Cog::Next(st, 4);
  }
};

// The routines of an ALU operation given as a lambda.
template <class Op>
constexpr ops::Routines AluRoutines(Op) {
  return ops::Specialise<Alu<Op>>();
}

}  // namespace virk::sim::flags
