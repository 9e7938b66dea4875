#pragma once

// The clock cost of the bytecodes.
//
// The interpreter is a PASM program in the cog it serves, so a bytecode costs what its
// instructions cost there: every hub access (the opcode, each operand byte, each push and pop,
// each variable read or write) waits for the cog's hub window and takes 8 clocks, exactly as a
// RDxxxx/WRxxxx of a PASM cog (Cog::HubClocks), and the instructions between hub accesses take 4
// clocks each. The counts below are those in-between instructions per group; the hub accesses
// come on top, in the order the bytecode makes them, so the hub rotation shapes the time as on the
// chip. The decode count is set so that `waitcnt(381 + cnt)` is the shortest delay that does not
// miss its count, the figure the Propeller manual gives.
#include <cstdint>

namespace virk::sim::spin::cost {

// After the opcode is read: classifying it and jumping to its handler.
inline constexpr std::uint32_t Decode = 18;
// Merging one operand byte (a constant, an offset, a method number).
inline constexpr std::uint32_t OperandByte = 1;
// The pointer update of a push or a pop.
inline constexpr std::uint32_t Stack = 2;
// Forming a variable's address from its base, offset and index.
inline constexpr std::uint32_t Address = 3;
// The plain math operators; the long ones loop over the bits.
inline constexpr std::uint32_t Math = 8;
inline constexpr std::uint32_t Encode = 12;
inline constexpr std::uint32_t Multiply = 70;
inline constexpr std::uint32_t Divide = 100;
inline constexpr std::uint32_t SquareRoot = 70;
// An assignment operator: reading the operator byte's meaning and writing back.
inline constexpr std::uint32_t Assign = 4;
// ?x and x?: 32 steps of two instructions.
inline constexpr std::uint32_t Random = 66;
// Building a call frame, entering a method (its table entries are read from hub), leaving it.
inline constexpr std::uint32_t Frame = 4;
inline constexpr std::uint32_t Call = 6;
inline constexpr std::uint32_t Return = 6;
// A jump, a compare of CASE or LOOKUP.
inline constexpr std::uint32_t Branch = 3;
// One element of a fill, move or string operation (besides its hub accesses).
inline constexpr std::uint32_t Element = 2;
// Setting up a hub operation, a wait or a cog start.
inline constexpr std::uint32_t System = 12;
// From the last pop of a wait to its wait instruction.
inline constexpr std::uint32_t Wait = 7;

}  // namespace virk::sim::spin::cost
