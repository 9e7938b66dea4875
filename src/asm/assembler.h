#pragma once

// Assembler for the DAT sections of Propeller 1 Spin files. It reads the CON
// blocks for constants, counts the methods and object instances of the other
// blocks (they decide where DAT starts in the object) and assembles every DAT
// block into the bytes the object carries.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asm/expression.h"
#include "base/result.h"

namespace virk::pasm {

// The first fault of a source; Text() is "FILE:LINE:COLUMN: error: message".
struct Diagnostic {
  std::string file;
  int line = 0;
  int column = 0;
  std::string message;

  std::string Text() const;
};

struct Symbol {
  std::string name;          // as written; a local label is "global:local"
  std::uint32_t cogAddress;  // long address in cog RAM (org based)
  std::uint32_t hubAddress;  // object-relative hub address, the value of @name
};

struct Program {
  std::vector<std::uint8_t> dat;  // every DAT block, in order
  std::uint32_t datOffset = 0;    // object-relative hub address of dat[0]
  std::uint32_t imageOffset = 0;  // offset in dat of the code of the first org
  // The longs a cog loads from the first org: up to the end of dat, at most 496.
  std::vector<std::uint32_t> cogImage;
  std::vector<Symbol> symbols;                     // labels in source order
  std::map<std::string, std::uint32_t> constants;  // CON values by upper-case name
  SymbolTable table;                               // constants and labels, with their kinds
};

// OBJECT-FILE#CONSTANT for a caller that finds the children's files itself: the file as the OBJ
// block names it, the constant's upper-case name.
using ObjectFileConstantLookup =
    std::function<ObjectConstant(const std::string& file, const std::string& name)>;

struct AssembleOptions {
  ObjectFileConstantLookup objects;  // empty: the children are read from the source's folder
};

using AssembleResult = Result<Program, Diagnostic>;

// Assembles a source's text in the chip's character set (SourceText::ChipText).
// fileName names it in diagnostics; directory is where the files named in OBJ
// blocks are looked for.
[[nodiscard]] AssembleResult Assemble(std::string_view text, const std::string& fileName,
                                      const std::filesystem::path& directory = {});

// As above, with the children's constants looked up as options say.
[[nodiscard]] AssembleResult Assemble(std::string_view text, const std::string& fileName,
                                      const std::filesystem::path& directory, const AssembleOptions& options);

// Reads a file, decodes it and assembles it; a file that cannot be read gives a
// diagnostic at line 0.
[[nodiscard]] AssembleResult AssembleFile(const std::filesystem::path& path);

}  // namespace virk::pasm
