#pragma once

// A bootable Spin image that runs a PASM source under VIRK's open debug kernel
// (kernel/virk_debug.spin): the image header, one Spin method of our own that starts the kernel
// for the source's first org with PAR 0 (as the kernel object's start method does), the source's
// DAT and the kernel's. The source's own Spin methods are not compiled.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "base/result.h"

namespace virk::pasm {

// The kernel object's source as this build carries it.
[[nodiscard]] std::string_view KernelSource();
inline constexpr std::string_view KernelFileName = "virk_debug.spin";

// The clock a source asks for with _clkmode and _xinfreq or _clkfreq: the frequency, and the
// CLK register value the image header carries.
struct ImageClock {
  std::uint32_t frequency = 80'000'000;
  std::uint8_t mode = 0x6F;  // XTAL1 + PLL16X
};
[[nodiscard]] ImageClock ClockOf(const Program& program);

inline constexpr std::uint32_t ImageObjectBase = 0x0010;  // where the top object starts

struct DebugImage {
  std::vector<std::uint8_t> bytes;  // the .binary file: header, object, up to the variables
  std::uint32_t codeAddress = 0;    // hub address of the source's first org
  std::uint32_t kernelAddress = 0;  // hub address of the kernel's DAT
  std::uint32_t kernelBytes = 0;    // its size
  std::uint32_t bootAddress = 0;    // hub address of the boot method's bytecodes
  std::uint32_t bootBytes = 0;
};

using DebugImageResult = Result<DebugImage, std::string>;  // the image, or why not

// Assembles a source file for BuildDebugImage. A source without Spin methods (a DAT section alone,
// or plain assembly) is assembled as if it ended in one PUB method, the boot method, so that its
// DAT sits where that method table leaves it and its @ values stay right.
[[nodiscard]] AssembleResult AssembleForDebugImage(const std::filesystem::path& path);
// As above, for a file whose bytes have been read: path names it and says where its children are.
[[nodiscard]] AssembleResult AssembleForDebugImage(std::string_view bytes, const std::filesystem::path& path);

// Lays out the image for an assembled source. It fails for a source whose first org does not
// begin with the twelve zero longs the kernel's stub goes into, for one without a Spin method
// (its DAT would have to move), and for one that does not fit in hub RAM.
[[nodiscard]] DebugImageResult BuildDebugImage(const Program& source);

}  // namespace virk::pasm
