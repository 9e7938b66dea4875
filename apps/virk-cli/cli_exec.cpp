// Scripted sessions: listing clicks, menu commands, the timer tick and what the
// debugger knows, printed for scripts to check.
#include <charconv>
#include <limits>
#include <ostream>
#include <string>

#include "cli.h"
#include "cli_link.h"
#include "core/commands.h"
#include "core/number_text.h"
#include "debugger/mirror_reads.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/shell/shell.h"

namespace virk::cli {

namespace {

constexpr int DefaultWaitMs = 5000;

bool ParseInt(const std::string& text, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// A click on column 0 of ROW selects it and is a listing event.
int SelectRow(Context& ctx, Words& words, const char* command) {
  std::string word;
  int row = 0;
  if (!words.TryNext(word) || !ParseInt(word, row)) {
    ctx.err << "usage: virk-cli " << command << " ROW\n";
    return ExitNoLink;
  }
  if (row < 0 || row >= ctx.session.listing.RowCount()) {
    ctx.err << "Error: the listing has no row " << row << '\n';
    return ExitFailed;
  }
  OnListingClick(ctx.session, row, ListingHit::AddressText);
  return ExitOk;
}

int Select(Context& ctx, Words& words) { return SelectRow(ctx, words, "select"); }

int Command(Context& ctx, Words& words) {
  std::string word;
  int id = 0;
  if (!words.TryNext(word) || !ParseInt(word, id) || id < 0 || id >= CommandCount) {
    ctx.err << "usage: virk-cli command N (0 to " << CommandCount - 1 << ")\n";
    return ExitNoLink;
  }
  // The menu's commands of execution control need what their named commands need.
  for (const int moves : {CmdRun, CmdStep, CmdStepOver, CmdRunToCursor, CmdStepOut})
    if (id == moves && !CogReady(ctx, CogNeed::StoppedCog)) return ExitFailed;
  RunCommand(ctx.session, id);
  return ExitOk;
}

// The names scripts use for the commands of execution control.
#define VIRK_NAMED_COMMAND(function, id) \
  int function(Context& ctx, Words&) {   \
    RunCommand(ctx.session, id);         \
    return ExitOk;                       \
  }
VIRK_NAMED_COMMAND(Run, CmdRun)
VIRK_NAMED_COMMAND(Stop, CmdStop)
VIRK_NAMED_COMMAND(Step, CmdStep)
VIRK_NAMED_COMMAND(StepOver, CmdStepOver)
VIRK_NAMED_COMMAND(SetAddress, CmdSetAddress)
VIRK_NAMED_COMMAND(ClearBreakpoints, CmdClearBreakpoints)
VIRK_NAMED_COMMAND(StepOut, CmdStepOut)
#undef VIRK_NAMED_COMMAND

// step-back, run-back: the simulated board takes the cog back; where it cannot, the
// reason is an error.
int Back(Context& ctx, BackKind kind) {
  const EventScope scope(ctx.session);
  if (!scope.Entered()) return ExitOk;
  const auto went = GoBack(ctx.session, kind);
  if (!went) {
    ctx.err << "Error: " << went.error() << '\n';
    return ExitFailed;
  }
  return ExitOk;
}

int StepBack(Context& ctx, Words&) { return Back(ctx, BackKind::Step); }

int RunBack(Context& ctx, Words&) { return Back(ctx, BackKind::Run); }

// toggle-bp [$ADDR], toggle-wp [$ADDR]: at the cog address when one is given, else
// on the selected row as the menu command does.
int ToggleAt(Context& ctx, Words& words, BreakKind kind, int command, const char* name) {
  if (words.Done() || !words.Peek().starts_with("$")) {
    RunCommand(ctx.session, command);
    return ExitOk;
  }
  const std::string word = words.Next();
  const std::string digits = word.substr(1);
  int address = 0;
  const char* end = digits.data() + digits.size();
  const auto [ptr, ec] = std::from_chars(digits.data(), end, address, 16);
  if (digits.empty() || ec != std::errc() || ptr != end || address < 0 || address >= CogLongs) {
    ctx.err << "usage: virk-cli " << name << " [$ADDR] (a cog address, $000 to $1FF)\n";
    return ExitNoLink;
  }
  if (!ToggleBreakpointAt(ctx.session, address, kind)) {
    ctx.err << "Error: no row of the listing holds " << word << '\n';
    return ExitFailed;
  }
  return ExitOk;
}

int ToggleBreakpoint(Context& ctx, Words& words) {
  return ToggleAt(ctx, words, BreakKind::Break, CmdToggleBreakpoint, "toggle-bp");
}

int ToggleWatchpoint(Context& ctx, Words& words) {
  return ToggleAt(ctx, words, BreakKind::Watch, CmdToggleWatchpoint, "toggle-wp");
}

// run-to ROW: the row becomes the cursor, as after select ROW, and the cog runs
// to its address.
int RunTo(Context& ctx, Words& words) {
  const int code = SelectRow(ctx, words, "run-to");
  if (code == ExitOk) RunCommand(ctx.session, CmdRunToCursor);
  return code;
}

// wait [MS]: the 40 ms tick, and the break poll as soon as a report comes, until
// the cog has stopped after a report or MS milliseconds have passed. Without a link
// no report can come, so it ends then too. Running on after that is not an error:
// state shows it.
int Wait(Context& ctx, Words& words) {
  int limit = DefaultWaitMs;
  // A word that starts as a number is meant as MS, even when it is not one that fits.
  const auto meantAsNumber = [](const std::string& w) {
    const std::size_t digit = w.starts_with('-') || w.starts_with('+') ? 1 : 0;
    return w.size() > digit && w[digit] >= '0' && w[digit] <= '9';
  };
  if (!words.Done() && meantAsNumber(words.Peek())) {
    const std::string word = words.Next();
    if (!ParseInt(word, limit) || limit < 0) {
      ctx.err << "usage: virk-cli wait [MS] (milliseconds, 0 to " << std::numeric_limits<int>::max()
              << ", not " << word << ")\n";
      return ExitNoLink;
    }
  }
  RunUntilStopped(ctx.session, limit);
  return ExitOk;
}

int State(Context& ctx, Words&) {
  const Session& s = ctx.session;
  ctx.out << "PC\t" << HexText(static_cast<std::uint32_t>(s.debugger.mirror.programCounter), 3) << '\n'
          << "RunState\t" << static_cast<int>(s.debugger.execution.RunModeNumber()) << '\n'
          << "Field0\t" << s.ui.Status(StatusAddressField) << '\n'
          << "Field1\t" << s.ui.Status(StatusMessageField) << '\n';
  // A script's reader may be watching a live session.
  ctx.out.flush();
  return ExitOk;
}

// The image as last dumped; no new dump.
int Cog(Context& ctx, Words&) {
  PrintCogImage(ctx);
  return ExitOk;
}

// check-mirror: a full dump compared with the mirror, which must equal it but for the
// registers that change by themselves and the kernel's work registers; the differing addresses go to stderr.
// Nothing to check while the cog runs or without a link.
int CheckMirror(Context& ctx, Words&) {
  Session& s = ctx.session;
  if (!s.debugger.client.Connected() || !s.debugger.execution.IsStopped()) return ExitOk;
  const LinkResult<CogWords> dump = s.debugger.client.Dump();
  if (!dump) {
    ctx.err << "check-mirror: no dump\n";
    return ExitFailed;
  }
  int differing = 0;
  for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(CogLongs); ++a) {
    if (ChangesByItself(a) || KernelWorkRegister(a) || (*dump)[a] == s.debugger.mirror.cogImage[a]) continue;
    ctx.err << "check-mirror: $" << HexText(a, 3) << " is " << HexText((*dump)[a]) << ", the mirror has "
            << HexText(s.debugger.mirror.cogImage[a]) << '\n';
    ++differing;
  }
  return differing == 0 ? ExitOk : ExitFailed;
}

}  // namespace

VIRK_CLI_COMMAND("check-mirror", CheckMirror, StepDone);
VIRK_CLI_COMMAND("select", Select, StepDone);
VIRK_CLI_COMMAND("command", Command, StepDone);
VIRK_CLI_COMMAND("run", Run, StoppedCog);
VIRK_CLI_COMMAND("stop", Stop, Nothing);
VIRK_CLI_COMMAND("step", Step, StoppedCog);
VIRK_CLI_COMMAND("step-over", StepOver, StoppedCog);
VIRK_CLI_COMMAND("set-address", SetAddress, StepDone);
VIRK_CLI_COMMAND("toggle-bp", ToggleBreakpoint, StepDone);
VIRK_CLI_COMMAND("toggle-wp", ToggleWatchpoint, StepDone);
VIRK_CLI_COMMAND("clear-bps", ClearBreakpoints, StepDone);
VIRK_CLI_COMMAND("run-to", RunTo, StoppedCog);
VIRK_CLI_COMMAND("step-out", StepOut, StoppedCog);
VIRK_CLI_COMMAND("step-back", StepBack, StoppedCog);
VIRK_CLI_COMMAND("run-back", RunBack, StoppedCog);
VIRK_CLI_COMMAND("wait", Wait, Nothing);
VIRK_CLI_COMMAND("state", State, StepDone);
VIRK_CLI_COMMAND("cog", Cog, StepDone);

}  // namespace virk::cli
