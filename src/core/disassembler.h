#pragma once

// PASM text of any cog word, in the syntax the assembler reads back: assembling Text() gives the
// word again, except for the bits in `ignored`.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/instruction_table.h"

namespace virk {

struct Disassembly {
  // The decode row or alias the text spells; for a word no instruction decodes, the row that
  // says so (operands Data) and the mnemonic is LONG.
  const InstructionForm* form = nullptr;
  std::string_view condition;         // "IF_C"; empty when the instruction always runs
  std::string_view mnemonic;          // "MOV", "COGID", "NOP", "LONG"
  std::vector<std::string> operands;  // "$00C", "OUTA", "#$01F"; LONG's value "$12345678"
  std::vector<Effect> effects;        // in the order WZ, WC, then WR or NR where R differs from the default
  // Fields the instruction ignores and the text leaves out (JMP's destination): the assembler
  // writes zeros there.
  std::uint32_t ignored = 0;

  // "IF_C ADD $014, #$001 WZ, WC".
  [[nodiscard]] std::string Text() const;
};

// The name a source gives a cog address ("loop"); empty where it gives none.
using AddressNames = std::function<std::string(std::uint32_t address)>;

[[nodiscard]] Disassembly Disassemble(std::uint32_t word);
// With the source's names for the registers an instruction reads and for the targets of its
// jumps (JMP #loop); constants (ADD x, #1) keep their numbers. Names take the place of the
// hexadecimal text where they resolve; the special registers keep theirs.
[[nodiscard]] Disassembly Disassemble(std::uint32_t word, const AddressNames& names);
[[nodiscard]] inline std::string DisassembleText(std::uint32_t word) { return Disassemble(word).Text(); }

}  // namespace virk
