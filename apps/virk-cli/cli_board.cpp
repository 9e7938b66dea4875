// virk-cli cogs | profile [on|off|reset]: what only a simulated board shows, through its control
// channel.
#include <ostream>
#include <string>

#include "cli.h"
#include "core/number_text.h"
#include "session/viewers/viewer_commands.h"

namespace virk::cli {

namespace {

// N<TAB>MODE<TAB>PC<TAB>STATE for each of the eight cogs.
int CogsCommand(Context& ctx, Words&) {
  const auto cogs = ReadCogs(ctx.session);
  if (!cogs) {
    ctx.err << "Error: " << cogs.error() << '\n';
    return ExitFailed;
  }
  for (const CogRow& row : *cogs) ctx.out << CogRowLine(row) << '\n';
  return ExitOk;
}

// With on, off or reset: the board counts from now, stops counting, or counts from zero again.
// Without: AAA<TAB>COUNT<TAB>CLOCKS for each address of the debugged cog that ran.
int ProfileCommand(Context& ctx, Words& words) {
  Session& s = ctx.session;
  if (!words.Done() && (words.Peek() == "on" || words.Peek() == "off" || words.Peek() == "reset")) {
    const std::string word = words.Next();
    const ProfileAction action = word == "on"    ? ProfileAction::Start
                                 : word == "off" ? ProfileAction::Stop
                                                 : ProfileAction::Reset;
    if (const auto set = SetProfiling(s, action); !set) {
      ctx.err << "Error: " << set.error() << '\n';
      return ExitFailed;
    }
    return ExitOk;
  }
  const auto profile = ReadProfile(s);
  if (!profile) {
    ctx.err << "Error: " << profile.error() << '\n';
    return ExitFailed;
  }
  for (std::size_t a = 0; a < profile->size(); ++a) {
    const ProfileCount& c = (*profile)[a];
    if (c.count == 0) continue;
    ctx.out << HexText(a, 3) << '\t' << c.count << '\t' << c.clocks << '\n';
  }
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("cogs", CogsCommand, Nothing);
VIRK_CLI_COMMAND("profile", ProfileCommand, StepDone);

}  // namespace virk::cli
