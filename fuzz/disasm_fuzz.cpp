// Each four bytes are a cog word. The assembler must read the disassembler's text of it back to
// the same word, save the fields the instruction ignores.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "asm/assembler.h"
#include "core/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint32_t> words(std::min<std::size_t>(size / 4, 64));
  if (words.empty()) return 0;
  std::memcpy(words.data(), data, words.size() * 4);
  std::vector<virk::Disassembly> texts;
  std::string source = "DAT\n        org 0\n";
  for (const std::uint32_t w : words) {
    texts.push_back(virk::Disassemble(w));
    source += "        " + texts.back().Text() + "\n";
  }
  const auto result = virk::pasm::Assemble(source, "fuzz.spin", "/nonexistent/virk-fuzz");
  const auto* program = (result ? &result.value() : nullptr);
  if (program == nullptr || program->dat.size() != 4 * words.size()) __builtin_trap();
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::uint8_t* b = program->dat.data() + 4 * i;
    const std::uint32_t assembled = b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    if (((assembled ^ words[i]) & ~texts[i].ignored) != 0) __builtin_trap();
  }
  return 0;
}
