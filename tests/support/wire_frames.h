#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "link/protocol.h"

namespace virk::test {

using Bytes = std::vector<std::uint8_t>;

// A command frame as it goes out on the line.
inline Bytes Frame(KernelLetter letter, std::uint32_t argument) {
  const KernelCommand frame = EncodeKernelCommand(letter, argument);
  return {frame.begin(), frame.end()};
}

// The command a 4-byte write carries, as the kernel reads it; nothing for
// anything else (a control byte, noise, an unknown letter).
struct ParsedFrame {
  KernelLetter letter;
  std::uint32_t argument;
};
inline std::optional<ParsedFrame> ParseFrame(const std::uint8_t* data, std::size_t count) {
  if (count != KernelCommandBytes || data[0] != FrameStart) return std::nullopt;
  const auto letter = DecodeKernelLetter(data[1]);
  if (!letter) return std::nullopt;
  return ParsedFrame{*letter, data[2] | std::uint32_t{data[3]} << 8};
}

inline Bytes Frames(std::initializer_list<Bytes> frames) {
  Bytes all;
  for (const Bytes& f : frames) all.insert(all.end(), f.begin(), f.end());
  return all;
}

inline Bytes WriteLongFrames(int address, std::uint32_t value) {
  return Frames({Frame(KernelLetter::Low, value & 0xFFFF), Frame(KernelLetter::High, value >> 16),
                 Frame(KernelLetter::Write, static_cast<std::uint32_t>(address))});
}
// A break report for the address after the break instruction and the flag bits.
inline Bytes ReportBytes(int address, int c = 0, int zbit = 0) {
  const std::uint32_t f = static_cast<std::uint32_t>(address) << 2 | static_cast<std::uint32_t>(c) << 1 |
                          static_cast<std::uint32_t>(zbit);
  return {ReportMark, BreakMark, static_cast<std::uint8_t>(f & 0xFF), static_cast<std::uint8_t>(f >> 8)};
}

}  // namespace virk::test
