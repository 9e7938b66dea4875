// virk-cli disasm ADDR [COUNT] | registers: the cog as the debugger reads it, from
// the image as it stands (no new dump).
#include <charconv>
#include <cstdint>
#include <ostream>
#include <string>

#include "cli.h"
#include "cli_link.h"
#include "core/disassembler.h"
#include "core/number_text.h"
#include "session/viewers/viewer_commands.h"

namespace virk::cli {

namespace {

// AAA<TAB>WWWWWWWW<TAB>text for COUNT addresses from ADDR (hexadecimal), at most
// to the end of cog RAM.
int Disasm(Context& ctx, Words& words) {
  std::string text;
  std::uint32_t address = 0;
  if (!words.TryNext(text) || !ParseHubAddress(text, address) ||
      address >= static_cast<std::uint32_t>(CogLongs)) {
    ctx.err << "usage: virk-cli disasm ADDR [COUNT]   (ADDR hexadecimal, 0 to 1FF)\n";
    return ExitNoLink;
  }
  int count = 1;
  if (!words.Done() && !FindCommand(words.Peek())) {
    const std::string word = words.Next();
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), count);
    if (ec != std::errc() || end != word.data() + word.size() || count < 1) {
      ctx.err << "usage: virk-cli disasm ADDR [COUNT]   (COUNT 1 or more)\n";
      return ExitNoLink;
    }
  }
  const auto& image = ctx.session.debugger.mirror.cogImage;
  for (std::uint32_t a = address; a < static_cast<std::uint32_t>(CogLongs) && count > 0; ++a, --count)
    ctx.out << HexText(a, 3) << '\t' << HexText(image[a], 8) << '\t' << DisassembleText(image[a]) << '\n';
  return ExitOk;
}

// NAME<TAB>$HHHHHHHH<TAB>decimal: PC, Z, C, then the sixteen special registers.
int Registers(Context& ctx, Words&) {
  for (const NamedValue& named : RegisterValues(ctx.session))
    ctx.out << named.name << "\t$" << HexText(named.value, 8) << '\t'
            << static_cast<std::int32_t>(named.value) << '\n';
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("disasm", Disasm, StepDone);
VIRK_CLI_COMMAND("registers", Registers, StepDone);

}  // namespace virk::cli
