#pragma once

// The Spin compiler: a top object and the objects its OBJ blocks name, compiled into the image the
// chip boots (header, objects with their method and object tables, DAT, bytecode and strings).
// CON and DAT go through the assembler, so both languages share one lexer, one constant
// evaluator and one source decoder.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "base/result.h"

namespace virk::spinc {

struct CompileOptions {
  // Folders searched for a child object after the folder of the object that names it, in order.
  std::vector<std::filesystem::path> libraries;
  // Searched last: where the installed kernel object lives (empty: none).
  std::filesystem::path kernelFolder;
};

inline constexpr std::uint32_t HubBytes = 0x8000;

// A stretch of the image and what it holds ("header", "FILE method NAME", ...).
struct Region {
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  std::string what;
};

struct Image {
  std::vector<std::uint8_t> binary;  // the .binary file: header and objects, up to vbase
  std::uint32_t clockFrequency = 0;
  std::uint8_t clockMode = 0;
  std::uint16_t vbase = 0;
  std::uint16_t dbase = 0;
  std::uint16_t pcurr = 0;
  std::uint16_t dcurr = 0;
  int objects = 0;  // distinct object files in the image
  std::vector<Region> regions;

  // What lies at an offset of the binary.
  [[nodiscard]] std::string Place(std::uint32_t offset) const;
};

using CompileResult = Result<Image, pasm::Diagnostic>;

// Compiles a top object file. A fault names the file, line and column (Diagnostic::Text()).
[[nodiscard]] CompileResult CompileFile(const std::filesystem::path& top, const CompileOptions& options = {});

// As CompileFile, for a top object whose bytes are given: path says where it is (its folder is
// searched for its children) and names it in faults.
[[nodiscard]] CompileResult CompileText(std::string_view bytes, const std::filesystem::path& path,
                                        const CompileOptions& options = {});

// The 32 KB EEPROM image: the binary, zeros up to the stack, the two stack marks below the dbase
// that the binary's header gives.
[[nodiscard]] std::vector<std::uint8_t> EepromImage(const std::vector<std::uint8_t>& binary);
[[nodiscard]] std::vector<std::uint8_t> EepromImage(const Image& image);

}  // namespace virk::spinc
