#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "core/source_text.h"

namespace virk::pasm {

// Assembles a source file's bytes, decoded as a load decodes them; on a fault the
// test fails with its diagnostic.
inline Program AssembleOk(const std::string& source) {
  const SourceText text(source);
  auto r = Assemble(text.ChipText(), "test.spin");
  if (auto* d = (r ? nullptr : &r.error())) {
    ADD_FAILURE() << d->Text() << "\nin:\n" << source;
    return {};
  }
  return r.value();
}

// The diagnostic of a source that must not assemble.
inline Diagnostic AssembleFails(const std::string& source) {
  const SourceText text(source);
  auto r = Assemble(text.ChipText(), "test.spin");
  if (auto* d = (r ? nullptr : &r.error())) return *d;
  ADD_FAILURE() << "assembled, but should not:\n" << source;
  return {};
}

inline std::vector<std::uint32_t> Longs(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint32_t> longs;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
    longs.push_back(bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 |
                    static_cast<std::uint32_t>(bytes[i + 3]) << 24);
  return longs;
}

}  // namespace virk::pasm
