// asm FILE [-o OUT] [--symbols]: assembles the DAT sections of a Spin file.
#include <cstdio>
#include <iomanip>
#include <ostream>

#include "asm/assembler.h"
#include "cli.h"
#include "files/path_name.h"

namespace virk::cli {

namespace {

// Diagnostics in the compiler form, so that editors can jump to them.
constexpr int ExitAsmError = 2;

void PrintSymbols(std::ostream& out, const pasm::Program& p) {
  // cog address (longs), object-relative hub address (the value of @name), name
  for (const auto& s : p.symbols)
    out << std::uppercase << std::hex << std::setfill('0') << std::setw(3) << s.cogAddress << ' '
        << std::setw(4) << s.hubAddress << std::dec << ' ' << s.name << '\n';
}

int CommandAsm(Context& ctx, Words& words) {
  std::string file, out;
  bool symbols = false;
  if (!ReadSourceAndOutput(ctx, words, file, out, {{"--symbols", &symbols}})) return ExitNoLink;
  if (file.empty()) {
    ctx.err << "usage: virk-cli asm FILE [-o OUT] [--symbols]\n";
    return ExitNoLink;
  }
  if (!out.empty() && OutputIsSource(ctx, file, out)) return ExitNoLink;
  auto result = pasm::AssembleFile(PathOf(file));
  if (!result) {
    ctx.err << result.error().Text() << '\n';
    return ExitAsmError;
  }
  const pasm::Program& program = *result;
  if (out.empty()) {
    ctx.out.write(reinterpret_cast<const char*>(program.dat.data()),
                  static_cast<std::streamsize>(program.dat.size()));
    ctx.out.flush();
    // The bytes own standard output; the table goes beside them.
    if (symbols) PrintSymbols(ctx.err, program);
    return ExitOk;
  }
  if (!WriteOutputFile(ctx, out, program.dat)) return ExitFailed;
  if (symbols) PrintSymbols(ctx.out, program);
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("asm", CommandAsm, Nothing);

}  // namespace virk::cli
