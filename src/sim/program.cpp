#include "sim/program.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "files/path_name.h"
#include "files/read_file.h"

namespace virk::sim {

namespace {

// Files larger than this are refused before they are read.
constexpr std::uintmax_t LargestProgramFile = 4u << 20;
// The booter writes two longs of $FFF9FFFF below the stack base: the top object's return frame.
constexpr std::uint8_t StackFrame[8] = {0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF};

std::map<std::string, ProgramLoader>& Loaders() {
  static std::map<std::string, ProgramLoader> loaders;
  return loaders;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string Hex(std::uint32_t v, int digits = 4) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, v);
  return buffer;
}

std::uint32_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}

std::uint32_t Long(std::span<const std::uint8_t> b, std::size_t at) {
  return Word(b, at) | Word(b, at + 2) << 16;
}

// Checks PAR and fills the cog image from hub RAM at `address` (the ROM above RAM reads as 0).
ProgramLoad Finish(LoadedProgram program, std::uint32_t address, const LoadOptions& options) {
  if (options.par > 0xFFFF || (options.par & 3u) != 0) {
    return Failure{"PAR " + Hex(options.par) +
                   " cannot be held: PAR is a long-aligned hub address below $10000"};
  }
  program.par = options.par;
  program.codeAddress = address;
  for (std::uint32_t i = 0; i < CogImageLongs; ++i) {
    const std::uint32_t a = address + 4 * i;
    program.cog[i] = a + 3 < HubRamBytes ? Long(program.hub, a) : 0;
  }
  return program;
}

std::optional<std::uint32_t> CheckCogOffset(const LoadOptions& options, std::string& error) {
  if (!options.cogOffset) return std::nullopt;
  const std::uint32_t a = *options.cogOffset;
  if (a >= HubRamBytes || (a & 3u) != 0) {
    error = "cog offset " + Hex(a) + " is not a long-aligned hub RAM address ($0000..$7FFC)";
  }
  return a;
}

}  // namespace

void RegisterProgramLoader(std::string_view extension, ProgramLoader loader) {
  Loaders()[Lower(extension)] = loader;
}

ProgramLoad LoadProgramFile(const std::filesystem::path& path, const LoadOptions& options) {
  const std::string extension = Lower(NameOf(path.extension()));
  if (auto it = Loaders().find(extension); it != Loaders().end()) return it->second(path, options);

  const std::string name = NameOf(path);
  const FileContents contents = ReadRegularFile(name, LargestProgramFile);
  if (!contents) return Failure{contents.error().Message(name)};
  const std::vector<std::uint8_t> bytes(contents->begin(), contents->end());

  ProgramLoad result = [&]() -> ProgramLoad {
    if (extension == ".binary") return LoadSpinImage(bytes, SpinImageKind::Binary, options);
    if (extension == ".eeprom") return LoadSpinImage(bytes, SpinImageKind::Eeprom, options);
    if (bytes.size() == RawCogImageBytes) return LoadCogImage(bytes, options);
    std::string known = ".binary, .eeprom";
    for (const auto& [ext, loader] : Loaders()) known += ", " + ext;
    return Failure{"not a program this target can run (" + known + " or a raw cog image of " +
                   std::to_string(RawCogImageBytes) + " bytes; this file has " +
                   std::to_string(bytes.size()) + ")"};
  }();
  if (!result) return Failure{name + ": " + result.error()};
  return result;
}

ProgramLoad LoadSpinImage(std::span<const std::uint8_t> bytes, SpinImageKind kind,
                          const LoadOptions& options) {
  if (bytes.size() < 16) {
    return Failure{"truncated image: " + std::to_string(bytes.size()) + " bytes, the header alone takes 16"};
  }
  if (bytes.size() > HubRamBytes) {
    return Failure{"image of " + std::to_string(bytes.size()) + " bytes does not fit the 32768 of hub RAM"};
  }
  if (kind == SpinImageKind::Eeprom && bytes.size() != HubRamBytes) {
    return Failure{"truncated .eeprom image: " + std::to_string(bytes.size()) + " bytes instead of 32768"};
  }
  const std::uint32_t pbase = Word(bytes, 6), vbase = Word(bytes, 8), dbase = Word(bytes, 10),
                      pcurr = Word(bytes, 12), dcurr = Word(bytes, 14);
  if (pbase != 0x0010) return Failure{"corrupt header: program base " + Hex(pbase) + " instead of $0010"};
  if (!(pbase + 4 <= vbase && vbase + 8 <= dbase && dbase <= dcurr && dcurr <= HubRamBytes)) {
    return Failure{"corrupt header: the offsets (program " + Hex(pbase) + ", variables " + Hex(vbase) +
                   ", stack " + Hex(dbase) + ", stack pointer " + Hex(dcurr) +
                   ") are out of order or beyond hub RAM"};
  }
  if (pcurr < pbase || pcurr >= vbase) {
    return Failure{"corrupt header: the start address " + Hex(pcurr) + " lies outside the program"};
  }
  if (bytes.size() < vbase) {
    return Failure{"truncated image: the header says the program takes " + std::to_string(vbase) +
                   " bytes, the file has " + std::to_string(bytes.size())};
  }

  LoadedProgram program;
  std::copy(bytes.begin(), bytes.end(), program.hub.begin());
  std::copy(std::begin(StackFrame), std::end(StackFrame), program.hub.begin() + (dbase - 8));
  unsigned sum = 0;
  for (std::uint8_t b : program.hub) sum += b;
  if ((sum & 0xFFu) != 0) {
    return Failure{"checksum mismatch: the image's bytes sum to " + Hex(sum & 0xFFu, 2) +
                   " instead of $00; the file is corrupt"};
  }

  // The top object starts at pbase: a long of (length, method count + 1, object count), then a long
  // per method and per object, then the DAT section.
  const std::span<const std::uint8_t> hub(program.hub);
  const std::uint32_t objectLength = Word(hub, pbase);
  const std::uint32_t methods = hub[pbase + 2];
  const std::uint32_t objects = hub[pbase + 3];
  if (methods == 0 || pbase + objectLength > vbase) {
    return Failure{"corrupt top object header at " + Hex(pbase) + " (length " + Hex(objectLength) + ", " +
                   std::to_string(methods) + " method entries)"};
  }
  const std::uint32_t dat = pbase + 4 * (methods + objects);
  const std::uint32_t datEnd = methods >= 2 ? pbase + Word(hub, pbase + 4) : pbase + objectLength;

  std::string error;
  const auto offset = CheckCogOffset(options, error);
  if (!error.empty()) return Failure{error};
  const bool hasDat = dat < datEnd && datEnd <= vbase;
  if (!offset && !hasDat && options.cogImage == CogImage::Required) {
    return Failure{"the top object has no DAT section to load into the cog (give --cog-offset)"};
  }

  program.clockFrequency = Long(hub, 0) != 0 ? Long(hub, 0) : DefaultClockFrequency;
  program.clockMode = hub[4];
  program.kind = ProgramKind::SpinImage;
  // A cog image named by its hub address is debugged as it is; otherwise the image boots.
  program.start = offset ? ProgramStart::CogImage : ProgramStart::Boot;
  const std::uint32_t address = offset.value_or(hasDat ? dat : pbase);
  program.description = std::string(kind == SpinImageKind::Eeprom ? "EEPROM" : "Spin") + " image, " +
                        std::to_string(vbase) + " bytes of program, " +
                        (offset ? "cog image from hub " + Hex(address) : std::string("booted")) + ", " +
                        std::to_string(program.clockFrequency) + " Hz";
  return Finish(std::move(program), address, options);
}

ProgramLoad LoadCogImage(std::span<const std::uint8_t> bytes, const LoadOptions& options) {
  if (bytes.size() != RawCogImageBytes) {
    return Failure{"a cog image has " + std::to_string(RawCogImageBytes) + " bytes; this one has " +
                   std::to_string(bytes.size())};
  }
  std::array<std::uint32_t, CogImageLongs> longs{};
  for (std::uint32_t i = 0; i < CogImageLongs; ++i) longs[i] = Long(bytes, 4 * i);
  return ProgramFromCogImage(longs, options);
}

ProgramLoad ProgramFromCogImage(std::span<const std::uint32_t> longs, const LoadOptions& options) {
  if (options.cogOffset) return Failure{"--cog-offset needs a .binary or .eeprom image"};
  if (longs.size() > CogImageLongs) {
    return Failure{"a cog image holds at most " + std::to_string(CogImageLongs) + " longs; this one has " +
                   std::to_string(longs.size())};
  }
  ProgramLoad result = Finish(LoadedProgram{}, 0, options);
  if (!result) return result;
  std::copy(longs.begin(), longs.end(), result->cog.begin());
  result->description = "cog image, " + std::to_string(DefaultClockFrequency) + " Hz";
  return result;
}

}  // namespace virk::sim
