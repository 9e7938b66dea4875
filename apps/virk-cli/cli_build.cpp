// build SOURCE [-L DIR]... -o OUT: the bootable image every entry point builds for SOURCE, read once.
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "cli.h"
#include "files/path_name.h"
#include "kernel_folder.h"
#include "link/boot_loader.h"
#include "spinc/compiler.h"
#include "spinc/program_build.h"

namespace virk::cli {

namespace {

constexpr int ExitBuildError = 2;

std::string Hex(std::uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%04X", v);
  return buffer;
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
        libraries.push_back(PathOf(value));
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
  options.kernelFolder = apps::KernelFolder();
  const auto built = spinc::BuildProgram(PathOf(file), options);
  if (!built) {
    const pasm::Diagnostic& fault = built.error();
    // Without a line the fault is the file's: unreadable, or no boot image for its DAT alone.
    if (fault.line == 0) {
      ctx.err << "Error: " << fault.file << ": " << fault.message << '\n';
    } else {
      ctx.err << fault.Text() << '\n';
    }
    return ExitBuildError;
  }
  if (built->kind == spinc::BuildKind::BootMethod) {
    const pasm::DebugImage& image = built->bootImage;
    if (!WriteOutputFile(ctx, out, eeprom ? spinc::EepromImage(image.bytes) : image.bytes)) return ExitFailed;
    ctx.out << out << ": " << image.bytes.size() << " bytes; the cog's code at hub " << Hex(image.codeAddress)
            << ", the debug kernel at " << Hex(image.kernelAddress) << " (" << image.kernelBytes
            << " bytes), the boot method at " << Hex(image.bootAddress) << " (" << image.bootBytes
            << " bytes)\n"
            << "The Spin methods of " << file
            << " are not compiled: the image boots into a method that starts the debug kernel and the "
               "first org's cog with PAR 0. For Spin code of your own, start the cog with the start method "
               "of "
            << pasm::KernelFileName << ": the program is then compiled as written.\n";
    return ExitOk;
  }
  const spinc::Image& image = built->compiled;
  if (!WriteOutputFile(ctx, out, eeprom ? spinc::EepromImage(image) : image.binary)) return ExitFailed;
  ctx.out << out << ": " << (eeprom ? spinc::HubBytes : image.binary.size()) << " bytes; " << image.objects
          << (image.objects == 1 ? " object" : " objects") << ", variables at " << Hex(image.vbase)
          << ", the stack at " << Hex(image.dbase) << '\n';
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("build", CommandBuild, Nothing);

}  // namespace virk::cli
