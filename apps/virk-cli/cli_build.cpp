// build SOURCE [-L DIR]... -o OUT: a bootable image of SOURCE. A source whose first org leaves the
// debug kernel its twelve longs runs that org under the kernel; any other program is compiled.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "cli.h"
#include "link/boot_loader.h"
#include "spinc/compiler.h"

namespace virk::cli {

namespace {

constexpr int ExitBuildError = 2;

std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%04X", v);
  return buffer;
}

// Where a child object is looked for after the source's folder and the -L folders: the installed
// kernel folder, or this build's own.
std::filesystem::path KernelFolder() {
  std::error_code ec;
  const std::filesystem::path installed = VIRK_INSTALLED_KERNEL_DIR;
  if (std::filesystem::is_directory(installed, ec)) return installed;
  return VIRK_SOURCE_KERNEL_DIR;
}

int CommandBuild(Context& ctx, Words& words) {
  std::string file, out;
  std::vector<std::filesystem::path> libraries;
  // One source, its -L folders and -o; the next word after them starts the next command.
  while (!words.Done()) {
    if (words.Peek() == "-o" || words.Peek() == "-L") {
      const std::string option = words.Next();
      std::string value;
      if (!words.TryNext(value)) {
        ctx.err << "Error: " << option << (option == "-o" ? " needs a file name\n" : " needs a folder\n");
        return ExitNoLink;
      }
      if (option == "-o") {
        out = value;
      } else {
        libraries.emplace_back(value);
      }
      continue;
    }
    if (!file.empty()) break;
    file = words.Next();
  }
  if (file.empty() || out.empty()) {
    ctx.err << "usage: virk-cli build SOURCE.spin [-L DIR]... -o OUT.binary|OUT.eeprom\n";
    return ExitNoLink;
  }
  if (OutputIsSource(ctx, file, out)) return ExitNoLink;
  const bool eeprom = boot::ImageKindOf(out) == boot::ImageKind::Eeprom;
  spinc::CompileOptions options;
  options.libraries = libraries;
  options.kernelFolder = KernelFolder();
  const auto compiled = spinc::CompileFile(file, options);
  // A program of one object whose first org leaves the debug kernel its twelve longs keeps the
  // image of old: the boot method of VIRK's own starts the kernel for it. A program with objects
  // (the kernel object among them) is compiled as written.
  const auto assembled = pasm::AssembleForDebugImage(file);
  if (assembled && !(compiled && compiled->objects > 1)) {
    if (const auto built = pasm::BuildDebugImage(*assembled)) {
      const pasm::DebugImage& image = *built;
      if (!WriteOutputFile(ctx, out, eeprom ? spinc::EepromImage(image.bytes) : image.bytes))
        return ExitFailed;
      ctx.out << out << ": " << image.bytes.size() << " bytes; the cog's code at hub "
              << Hex(image.codeAddress) << ", the debug kernel at " << Hex(image.kernelAddress) << " ("
              << image.kernelBytes << " bytes), the boot method at " << Hex(image.bootAddress) << " ("
              << image.bootBytes << " bytes)\n"
              << "The Spin methods of " << file
              << " are not compiled: the image boots into a method that starts the debug kernel and the "
                 "first org's cog with PAR 0. For Spin code of your own, add "
              << pasm::KernelFileName << " to your program and build it with your Spin compiler.\n";
      return ExitOk;
    }
  }
  if (!compiled) {
    // A source without Spin methods says, as before, why the image of old cannot be made.
    if (assembled && compiled.error().message == "the top object has no PUB method") {
      ctx.err << "Error: " << file << ": " << pasm::BuildDebugImage(*assembled).error() << '\n';
    } else {
      ctx.err << compiled.error().Text() << '\n';
    }
    return ExitBuildError;
  }
  const spinc::Image& image = *compiled;
  if (!WriteOutputFile(ctx, out, eeprom ? spinc::EepromImage(image) : image.binary)) return ExitFailed;
  ctx.out << out << ": " << (eeprom ? spinc::HubBytes : image.binary.size()) << " bytes; " << image.objects
          << (image.objects == 1 ? " object" : " objects") << ", variables at " << Hex(image.vbase)
          << ", the stack at " << Hex(image.dbase) << '\n';
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("build", CommandBuild, Nothing);

}  // namespace virk::cli
