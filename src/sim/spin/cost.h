#pragma once

// The clock cost of the bytecodes.
//
// The interpreter is a PASM program in the cog it serves, so a bytecode costs what its
// instructions cost there: every hub access (the opcode, each operand byte, each push and pop,
// each variable read or write) waits for the cog's hub window and takes 8 clocks, exactly as a
// RDxxxx/WRxxxx of a PASM cog (Cog::HubClocks), and each instruction between them takes 4. The
// interpreter keeps in step with the hub: up to two instructions fit between two hub accesses
// one window apart, each four more cost another window. The counts below are the instructions
// before each hub access, in the order the bytecode makes them (or, where no access follows,
// before the next opcode's read); they are taken from the clocks the chip's ROM interpreter
// needs for each construct.
#include <cstdint>

namespace virk::sim::spin::cost {

// After the opcode is read: classifying it and jumping to its handler. A handler adds up to three
// instructions of its own before its first access within the same window.
inline constexpr std::uint32_t Decode = 23;

// Between two operand bytes of a constant; forming a mask constant from its byte.
inline constexpr std::uint32_t ConstantByte = 4;
inline constexpr std::uint32_t Mask = 9;
// A stack pointer step and the move of a value between a variable and the stack.
inline constexpr std::uint32_t Stack = 4;
// A memory operation's size, base and index, after its offset or popped address.
inline constexpr std::uint32_t OffsetAddress = 25;
inline constexpr std::uint32_t PoppedAddress = 13;

// A cog register: the register byte's decoding, before the stack access; a bit or a range of bits
// of it after its index pops; writing the register (no hub access follows).
inline constexpr std::uint32_t Register = 17;
inline constexpr std::uint32_t RegisterField = 13;
inline constexpr std::uint32_t RegisterWrite = 9;
// Where the register is sampled within `Register`: CNT is read this many instructions in.
inline constexpr std::uint32_t RegisterSample = 9;
// An assignment to a register reads and writes it without the hub.
inline constexpr std::uint32_t RegisterRead = 1;
inline constexpr std::uint32_t RegisterStore = 2;

// The math operators, between reading the last operand and writing the result. The long ones
// take the same time for any operands.
inline constexpr std::uint32_t Math = 9;
inline constexpr std::uint32_t Compare = 5;
inline constexpr std::uint32_t LogicalNot = 17;
inline constexpr std::uint32_t Encode = 41;
inline constexpr std::uint32_t Multiply = 147;
inline constexpr std::uint32_t Divide = 147;
inline constexpr std::uint32_t Remainder = 146;
inline constexpr std::uint32_t SquareRoot = 168;

// The assignment operators, after their operator byte: decoding it before the variable's read,
// writing back, and the result's write to the stack, which they always make (only a push keeps
// it). A math operator takes one instruction more here than as a bytecode.
inline constexpr std::uint32_t AssignMath = 37;
inline constexpr std::uint32_t AssignResult = 17;
inline constexpr std::uint32_t AssignStep = 17;
inline constexpr std::uint32_t AssignWrite = 13;
inline constexpr std::uint32_t SignExtend = 17;
inline constexpr std::uint32_t Random = 145;
// REPEAT var FROM a TO b: the range check before the variable's write, the jump after it.
inline constexpr std::uint32_t RepeatCheck = 29;
inline constexpr std::uint32_t RepeatJump = 21;

// Jumps: after the offset (and the pop of a conditional jump).
inline constexpr std::uint32_t Jump = 13;
inline constexpr std::uint32_t Condition = 4;
inline constexpr std::uint32_t ConditionalJump = 9;
// CASE: before each of its two reads; before its jump.
inline constexpr std::uint32_t CaseRead = 17;
inline constexpr std::uint32_t CaseJump = 13;
// LOOKUP/LOOKDOWN: before the reads of the index and the target, the write of the next index,
// and on a hit the reads and writes that leave the answer.
inline constexpr std::uint32_t LookRead = 4;
inline constexpr std::uint32_t LookMiss = 17;
inline constexpr std::uint32_t LookHit = 9;
inline constexpr std::uint32_t LookJump = 4;

// Calls: before the object's table entry is read; after entering the method.
inline constexpr std::uint32_t ObjectEntry = 13;
inline constexpr std::uint32_t Enter = 9;

// One element of a fill or a string scan, besides its hub access; the rest of a fill's or move's
// setup; a string compare's end.
inline constexpr std::uint32_t FillElement = 4;
inline constexpr std::uint32_t ScanElement = 9;
inline constexpr std::uint32_t CompareElement = 4;
inline constexpr std::uint32_t FillSetup = 9;
inline constexpr std::uint32_t MoveSetup = 9;
inline constexpr std::uint32_t NoElements = 4;
inline constexpr std::uint32_t Differ = 4;
inline constexpr std::uint32_t Equal = 9;

// A hub operation (COGINIT, locks, COGSTOP) before it goes to the hub.
inline constexpr std::uint32_t System = 4;
// A wait instruction follows its last pop at once; after it, this many before the next opcode.
inline constexpr std::uint32_t WaitEnd = 1;
// COGINIT of a Spin method: before it, the calling cog runs the ROM's Spin launcher, bytecode
// that sets up the new cog's stack; this is the time its bytecodes take besides the hub accesses
// made here for them.
inline constexpr std::uint32_t Launcher = 3945;

}  // namespace virk::sim::spin::cost
