// virk-target SOURCE.spin: assembles the source and runs it as the chip would
// run the object: the top object at $0010, its DAT bytes after the object
// header, the cog loaded from the first org.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "sim/program.h"
#include "spinc/compiler.h"

namespace {

using virk::Failure;
using virk::sim::LoadOptions;
using virk::sim::ProgramLoad;

constexpr std::uint32_t ObjectBase = 0x0010;  // where the compilers put the top object

std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%04X", v);
  return buffer;
}

// Child objects are looked for in the source's folder, then in the installed kernel folder, or
// this build's own.
std::filesystem::path KernelFolder() {
  std::error_code ec;
  const std::filesystem::path installed = VIRK_INSTALLED_KERNEL_DIR;
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return VIRK_SOURCE_KERNEL_DIR;
}

ProgramLoad LoadSpinSource(const std::filesystem::path& path, const LoadOptions& options) {
  // A program with objects (the debug kernel object among them) runs as compiled: its Spin
  // methods in the interpreter, its cogs started as it starts them.
  if (options.sourceBuild != virk::sim::SourceBuild::CogImage) {
    virk::spinc::CompileOptions compile;
    compile.kernelFolder = KernelFolder();
    auto compiled = virk::spinc::CompileFile(path, compile);
    if (compiled && compiled->objects > 1) {
      auto loaded = virk::sim::LoadSpinImage(compiled->binary, virk::sim::SpinImageKind::Binary,
                                             {.cogImage = virk::sim::CogImage::Optional});
      if (loaded) {
        loaded->description = "Spin program compiled (" + std::to_string(compiled->binary.size()) +
                              " bytes, " + std::to_string(compiled->objects) + " objects), " +
                              std::to_string(loaded->clockFrequency) + " Hz";
      }
      return loaded;
    }
  }
  auto assembled = virk::pasm::AssembleFile(path);
  if (!assembled) {
    // The diagnostic on a line of its own, in the form editors jump to.
    std::cerr << assembled.error().Text() << '\n';
    return Failure{path.string() + ": cannot be assembled"};
  }
  const virk::pasm::Program& p = *assembled;
  if (options.sourceBuild != virk::sim::SourceBuild::CogImage) {
    const auto forImage = virk::pasm::AssembleForDebugImage(path);
    auto built = virk::pasm::BuildDebugImage(forImage ? *forImage : p);
    if (built) {
      auto loaded = virk::sim::LoadSpinImage(built->bytes, virk::sim::SpinImageKind::Binary,
                                             {.cogImage = virk::sim::CogImage::Optional});
      if (loaded) {
        loaded->description = "Spin source built with the open debug kernel (" +
                              std::to_string(built->bytes.size()) + " bytes, code at hub " +
                              Hex(built->codeAddress) + "; its Spin methods are not compiled), " +
                              std::to_string(loaded->clockFrequency) + " Hz";
      }
      return loaded;
    }
    if (options.sourceBuild == virk::sim::SourceBuild::OpenKernel)
      return Failure{path.string() + ": " + built.error()};
    std::cerr << "virk-target: " << path.string() << ": " << built.error()
              << "; the simulator's own kernel answers instead\n";
  }
  const std::uint32_t dat = ObjectBase + p.datOffset;
  if (dat + p.dat.size() > virk::sim::HubRamBytes)
    return Failure{path.string() + ": the DAT bytes do not fit in hub RAM"};
  const std::uint32_t address = options.cogOffset.value_or(dat + p.imageOffset);
  if (address >= virk::sim::HubRamBytes || (address & 3u) != 0)
    return Failure{"cog offset " + Hex(address) + " is not a long-aligned hub RAM address ($0000..$7FFC)"};

  std::vector<std::uint8_t> hub(virk::sim::HubRamBytes, 0);
  std::copy(p.dat.begin(), p.dat.end(), hub.begin() + dat);
  const virk::pasm::ImageClock clock = virk::pasm::ClockOf(p);
  for (int i = 0; i < 4; ++i) hub[i] = static_cast<std::uint8_t>(clock.frequency >> (8 * i));
  hub[4] = clock.mode;

  // The cog loads its longs from hub RAM, as COGINIT would.
  std::vector<std::uint32_t> longs(virk::sim::CogImageLongs, 0);
  for (std::uint32_t i = 0; i < longs.size(); ++i) {
    const std::uint32_t a = address + 4 * i;
    if (a + 3 < hub.size())
      longs[i] = hub[a] | hub[a + 1] << 8 | hub[a + 2] << 16 | static_cast<std::uint32_t>(hub[a + 3]) << 24;
  }
  LoadOptions cogOnly = options;
  cogOnly.cogOffset.reset();
  ProgramLoad result = virk::sim::ProgramFromCogImage(longs, cogOnly);
  if (!result) return result;
  result->hub = std::move(hub);
  result->codeAddress = address;
  result->clockFrequency = clock.frequency;
  result->clockMode = clock.mode;
  result->description = "Spin source, " + std::to_string(p.dat.size()) + " DAT bytes at hub " + Hex(dat) +
                        ", cog image from hub " + Hex(address) + ", " + std::to_string(clock.frequency) +
                        " Hz";
  return result;
}

const virk::sim::ProgramLoaderRegistration SpinSource(".spin", LoadSpinSource);

}  // namespace
