#pragma once

// What every entry point boots for a source: the program compiled as written, or, for a top object
// alone whose first org leaves the debug kernel its twelve longs, the image of VIRK's own boot
// method (its Spin methods uncompiled), which starts the kernel for that org with PAR 0.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "base/result.h"
#include "spinc/compiler.h"

namespace virk::spinc {

enum class BuildKind : std::uint8_t {
  BootMethod,  // the boot method of VIRK's own, the kernel and the source's DAT
  Compiled,    // the whole program
};

struct ProgramBuild {
  BuildKind kind = BuildKind::Compiled;
  std::vector<std::uint8_t> binary;  // the .binary file
  Image compiled;                    // with kind Compiled
  pasm::DebugImage bootImage;        // with kind BootMethod
  // The top object's CON values by upper-case name.
  std::map<std::string, std::uint32_t> constants;
};

using BuildResult = Result<ProgramBuild, pasm::Diagnostic>;

// Reads the source once and builds it. A fault names the file, line and column; one that keeps a
// source without Spin methods from its boot image has line 0.
[[nodiscard]] BuildResult BuildProgram(const std::filesystem::path& source, const CompileOptions& options);
[[nodiscard]] BuildResult BuildProgramText(std::string_view bytes, const std::filesystem::path& source,
                                           const CompileOptions& options);

}  // namespace virk::spinc
