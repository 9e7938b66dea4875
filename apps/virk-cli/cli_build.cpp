// build SOURCE -o OUT: a bootable image that runs SOURCE's first org under the debug kernel.
#include <cstdio>
#include <ostream>
#include <string>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "cli.h"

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
  if (!ReadSourceAndOutput(ctx, words, file, out)) return ExitNoLink;
  if (file.empty() || out.empty()) {
    ctx.err << "usage: virk-cli build SOURCE.spin -o OUT.binary\n";
    return ExitNoLink;
  }
  if (!out.empty() && OutputIsSource(ctx, file, out)) return ExitNoLink;
  const auto assembled = pasm::AssembleForDebugImage(file);
  if (!assembled) {
    ctx.err << assembled.error().Text() << '\n';
    return ExitBuildError;
  }
  const auto built = pasm::BuildDebugImage(*assembled);
  if (!built) {
    ctx.err << "Error: " << file << ": " << built.error() << '\n';
    return ExitBuildError;
  }
  const pasm::DebugImage& image = *built;
  if (!WriteOutputFile(ctx, out, image.bytes)) return ExitFailed;
  ctx.out << out << ": " << image.bytes.size() << " bytes; the cog's code at hub " << Hex(image.codeAddress)
          << ", the debug kernel at " << Hex(image.kernelAddress) << " (" << image.kernelBytes
          << " bytes), the boot method at " << Hex(image.bootAddress) << " (" << image.bootBytes
          << " bytes)\n"
          << "The Spin methods of " << file
          << " are not compiled: the image boots into a method that starts the debug kernel and the "
             "first org's cog with PAR 0. For Spin code of your own, add "
          << pasm::KernelFileName << " to your program and build it with your Spin compiler.\n";
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("build", CommandBuild, Nothing);

}  // namespace virk::cli
