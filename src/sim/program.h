#pragma once

// Programs the simulated target can run, and the loaders that read them.
//
// A loader turns a file into a LoadedProgram: the 32 KB hub RAM image, the 496 longs the debugged
// cog starts with (COGINIT's image), PAR, the hub address of the code (the kernel's "i" answer) and
// the clock. LoadProgramFile picks the loader by the file's extension:
//   .binary / .eeprom  a Spin image as the compilers write it (LoadSpinImage)
//   anything else      a raw cog image of exactly 2048 bytes (LoadCogImage)
//
// Adding a kind of program (for example PASM source): write a function of type ProgramLoader and
// register it for its extension from a file of the program that links this library, e.g.
// apps/virk-target/spin_source_loader.cpp:
//
//   namespace {
//   virk::sim::ProgramLoad LoadSpinSource(const std::filesystem::path& path,
//                                        const virk::sim::LoadOptions& options) { ... }
//   const virk::sim::ProgramLoaderRegistration SpinSource(".spin", LoadSpinSource);
//   }  // namespace
//
// A registered loader is asked before the built-in ones. It may build its result with
// LoadSpinImage (from an assembled image) or ProgramFromCogImage (from 496 longs), which apply the
// options (--cog-offset, --par) and checks the same way for every kind of program.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "sim/cog.h"
#include "sim/propeller.h"

namespace virk::sim {

inline constexpr std::uint32_t DefaultClockFrequency = 80'000'000;
inline constexpr std::uint8_t DefaultClockMode = 0x6F;  // XTAL1 + PLL16X
inline constexpr std::size_t RawCogImageBytes = 4 * CogLongs;

// How the chip runs a program.
enum class ProgramStart : std::uint8_t {
  // The debugged cog starts from `cog` at once; cog 0 counts as running code that is not emulated.
  CogImage,
  // The chip boots the hub image (Spin in cog 0); the debugged cog is the one the program starts.
  Boot,
};

// What the hub image holds: a Spin image the chip can boot (--run-for), or only a cog image in
// empty RAM. `start` says how the debug kernel runs it.
enum class ProgramKind : std::uint8_t { SpinImage, CogImage };

struct LoadedProgram {
  ProgramKind kind = ProgramKind::CogImage;
  std::vector<std::uint8_t> hub = std::vector<std::uint8_t>(HubRamBytes, 0);  // 32 KB hub RAM
  std::array<std::uint32_t, CogImageLongs> cog{};  // the longs the cog is loaded with
  std::uint32_t par = 0;
  std::uint32_t codeAddress = 0;  // hub address the cog image came from
  std::uint32_t clockFrequency = DefaultClockFrequency;
  std::uint8_t clockMode = DefaultClockMode;
  std::string description;  // one line for the user, e.g. "Spin image, cog image from hub $0018"
  ProgramStart start = ProgramStart::CogImage;
};

// Whether the program must bring a cog image for the debugged cog; booting the chip needs none.
enum class CogImage : std::uint8_t { Required, Optional };

// What a source becomes: a cog image for the simulator's own kernel, or an image that boots
// into the open debug kernel (as virk-cli build makes it); "when possible" takes the cog image
// for a source the open kernel cannot carry.
enum class SourceBuild : std::uint8_t { CogImage, OpenKernel, OpenKernelWhenPossible };

struct LoadOptions {
  std::optional<std::uint32_t> cogOffset = std::nullopt;  // hub address of the cog image (--cog-offset)
  std::uint32_t par = 0;                                  // --par
  CogImage cogImage = CogImage::Required;
  SourceBuild sourceBuild = SourceBuild::CogImage;
};

// A program ready to run, or why the file cannot be run.
using ProgramLoad = Result<LoadedProgram, std::string>;

enum class SpinImageKind : std::uint8_t { Binary, Eeprom };

[[nodiscard]] ProgramLoad LoadProgramFile(const std::filesystem::path& path, const LoadOptions& options);
[[nodiscard]] ProgramLoad LoadSpinImage(std::span<const std::uint8_t> bytes, SpinImageKind kind,
                                        const LoadOptions& options);
[[nodiscard]] ProgramLoad LoadCogImage(std::span<const std::uint8_t> bytes, const LoadOptions& options);
// A program of only a cog image: hub RAM empty, code address 0, 80 MHz.
[[nodiscard]] ProgramLoad ProgramFromCogImage(std::span<const std::uint32_t> longs,
                                              const LoadOptions& options);

using ProgramLoader = ProgramLoad (*)(const std::filesystem::path& path, const LoadOptions& options);

// Registers `loader` for files ending in `extension` (".spin"; compared without case).
void RegisterProgramLoader(std::string_view extension, ProgramLoader loader);

struct ProgramLoaderRegistration {
  ProgramLoaderRegistration(std::string_view extension, ProgramLoader loader) {
    RegisterProgramLoader(extension, loader);
  }
};

}  // namespace virk::sim
