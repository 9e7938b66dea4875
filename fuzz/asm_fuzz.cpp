// Any bytes as a source file. The directory does not exist, so that OBJ blocks
// read no files of the machine.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "asm/assembler.h"
#include "core/source_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const virk::SourceText text(bytes);
  auto result = virk::pasm::Assemble(text.ChipText(), "fuzz.spin", "/nonexistent/virk-fuzz");
  if (const auto* p = (result ? &result.value() : nullptr)) {
    // What callers rely on: the image lies inside the DAT bytes and fits a cog.
    if (p->imageOffset > p->dat.size() || p->cogImage.size() > 496) __builtin_trap();
  }
  return 0;
}
