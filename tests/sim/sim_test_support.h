#pragma once

#include <cstdint>

#include "sim/cog.h"
#include "sim/propeller.h"

namespace virk::sim::test {

// Effects and the immediate bit of an instruction word.
enum Bits : std::uint32_t { WZ = 1u << 25, WC = 1u << 24, WR = 1u << 23, IMM = 1u << 22 };
inline constexpr std::uint32_t Always = 0xFu;

// Instruction fields (bits 31..26) as the P8X32A tables list them.
enum Op : std::uint32_t {
  RDBYTE = 0b000000,
  RDWORD,
  RDLONG,
  HUBOP,
  WRBYTE = 0b000000,
  WRWORD,
  WRLONG,
  ROR = 0b001000,
  ROL,
  SHR,
  SHL,
  RCR,
  RCL,
  SAR,
  REV,
  MINS = 0b010000,
  MAXS,
  MIN,
  MAX,
  MOVS,
  MOVD,
  MOVI,
  JMPRET,
  AND = 0b011000,
  ANDN,
  OR,
  XOR,
  MUXC,
  MUXNC,
  MUXZ,
  MUXNZ,
  ADD = 0b100000,
  SUB,
  ADDABS,
  SUBABS,
  SUMC,
  SUMNC,
  SUMZ,
  SUMNZ,
  MOV = 0b101000,
  NEG,
  ABS,
  ABSNEG,
  NEGC,
  NEGNC,
  NEGZ,
  NEGNZ,
  CMPS = 0b110000,
  CMPSX,
  ADDX,
  SUBX,
  ADDS,
  SUBS,
  ADDSX,
  SUBSX,
  CMPSUB = 0b111000,
  DJNZ,
  TJNZ,
  TJZ,
  WAITPEQ,
  WAITPNE,
  WAITCNT,
  WAITVID,
};

// An instruction word: 6-bit instruction, effects/immediate bits, condition, destination, source.
constexpr std::uint32_t Word(std::uint32_t instruction, std::uint32_t bits, std::uint32_t d, std::uint32_t s,
                             std::uint32_t condition = Always) {
  return instruction << 26 | bits | condition << 18 | (d & 0x1FFu) << 9 | (s & 0x1FFu);
}

// A chip with one emulated cog (cog 1, code at 12 as under the kernel).
struct Bench {
  Propeller chip;
  Cog& cog = chip.CogAt(1);
  Bench() {
    chip.StartCog(1, {}, 0, 0);
    cog.pc = 12;
  }
  // Steps until pc reaches `stop` or `limit` instructions ran; returns the instructions run.
  int RunTo(std::uint32_t stop, int limit = 100000) {
    int n = 0;
    while (cog.pc != stop && n < limit) {
      cog.Step();
      ++n;
    }
    return n;
  }
};

}  // namespace virk::sim::test
