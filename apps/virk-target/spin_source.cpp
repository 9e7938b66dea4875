// virk-target SOURCE.spin: builds the source as every entry point does and boots it; a source that
// cannot boot runs as the chip would run the object: the top object at $0010, its DAT bytes after
// the object header, the cog loaded from the first org.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "asm/assembler.h"
#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"
#include "kernel_folder.h"
#include "sim/program.h"
#include "spinc/program_build.h"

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

ProgramLoad LoadSpinSource(const std::filesystem::path& path, const LoadOptions& options) {
  const std::string name = virk::NameOf(path);
  const virk::FileContents contents = virk::ReadRegularFile(name);
  if (!contents) return Failure{contents.error().Message(name)};
  std::optional<virk::spinc::BuildResult> built;
  if (options.sourceBuild != virk::sim::SourceBuild::CogImage) {
    virk::spinc::CompileOptions compile;
    compile.kernelFolder = virk::apps::KernelFolder();
    built = virk::spinc::BuildProgramText(*contents, path, compile);
    if (*built) {
      const virk::spinc::ProgramBuild& b = **built;
      auto loaded = virk::sim::LoadSpinImage(b.binary, virk::sim::SpinImageKind::Binary,
                                             {.cogImage = virk::sim::CogImage::Optional});
      if (loaded && b.kind == virk::spinc::BuildKind::Compiled) {
        // The Spin methods run in the interpreter, the cogs start as the program starts them.
        loaded->description = "Spin program compiled (" + std::to_string(b.binary.size()) + " bytes, " +
                              std::to_string(b.compiled.objects) +
                              (b.compiled.objects == 1 ? " object), " : " objects), ") +
                              std::to_string(loaded->clockFrequency) + " Hz";
      } else if (loaded) {
        loaded->description = "Spin source built with the open debug kernel (" +
                              std::to_string(b.binary.size()) + " bytes, code at hub " +
                              Hex(b.bootImage.codeAddress) + "; its Spin methods are not compiled), " +
                              std::to_string(loaded->clockFrequency) + " Hz";
      }
      return loaded;
    }
  }
  const virk::SourceText text(*contents);
  auto assembled = virk::pasm::Assemble(text.ChipText(), name, path.parent_path());
  if (!assembled) {
    // The diagnostic on a line of its own, in the form editors jump to.
    std::cerr << assembled.error().Text() << '\n';
    return Failure{name + ": cannot be assembled"};
  }
  const virk::pasm::Program& p = *assembled;
  if (built) {
    const virk::pasm::Diagnostic& fault = built->error();
    const std::string why = fault.line == 0 ? fault.message : fault.Text();
    if (options.sourceBuild == virk::sim::SourceBuild::OpenKernel) return Failure{name + ": " + why};
    std::cerr << "virk-target: " << name << ": " << why << "; the simulator's own kernel answers instead\n";
  }
  const std::uint32_t dat = ObjectBase + p.datOffset;
  if (dat + p.dat.size() > virk::sim::HubRamBytes)
    return Failure{name + ": the DAT bytes do not fit in hub RAM"};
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
