// Going back in time on the simulated board: its control channel takes the whole chip back,
// then the mirror reads the cog as after a stop there.
#include <charconv>
#include <string>
#include <vector>

#include "core/commands.h"
#include "core/number_text.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"

namespace virk {

namespace {

struct BoardAnswer {
  int pc = 0;
  int zBit = 0;
  int c = 0;
  bool oldest = false;
};

// "ADDR Z C", then "oldest" when a run back met no breakpoint.
std::optional<BoardAnswer> ParseAnswer(const std::vector<std::string>& lines) {
  if (lines.size() != 1) return std::nullopt;
  const std::string& line = lines.front();
  BoardAnswer answer;
  const char* p = line.data();
  const char* end = line.data() + line.size();
  auto [afterPc, pcError] = std::from_chars(p, end, answer.pc, 16);
  if (pcError != std::errc() || afterPc + 4 > end || afterPc[0] != ' ' || afterPc[2] != ' ')
    return std::nullopt;
  answer.zBit = afterPc[1] - '0';
  answer.c = afterPc[3] - '0';
  const std::string rest(afterPc + 4, end);
  if ((answer.zBit != 0 && answer.zBit != 1) || (answer.c != 0 && answer.c != 1)) return std::nullopt;
  if (!rest.empty() && rest != " oldest") return std::nullopt;
  answer.oldest = !rest.empty();
  if (answer.pc < 0 || answer.pc >= CogLongs) return std::nullopt;
  return answer;
}

}  // namespace

Result<WentBack, std::string> GoBack(Session& s, BackKind kind) {
  const char* what = kind == BackKind::Step ? "Step Back" : "Run Back";
  auto refuse = [&](const std::string& why) -> Result<WentBack, std::string> {
    s.ui.SetStatus(StatusMessageField, std::string(what) + ": " + why);
    return Failure{why};
  };
  if (RefusedForLostLink(s)) return Failure{std::string("no link")};
  if (!s.services.board || s.shell.simulatorPort.empty() || s.state.comPort != s.shell.simulatorPort)
    return refuse(NoPastOnARealBoard);
  Execution& execution = s.debugger.execution;
  if (!execution.IsStopped()) return refuse("the cog runs");
  std::string request = kind == BackKind::Step ? "step-back" : "run-back";
  if (const std::optional<int> from = execution.StepOverFrom(); kind == BackKind::Step && from) {
    // Back over the routine a step over ran: to where that step began.
    request = "run-back $" + HexText(static_cast<std::uint32_t>(*from), 3);
  } else if (kind == BackKind::Run) {
    // Where a run stops: every breakpoint of the user's, watchpoints too.
    for (const auto& [address, breakKind] : s.debugger.breakpoints.All())
      request += " $" + HexText(static_cast<std::uint32_t>(address), 3);
  }
  const auto answer = s.services.board->Control(request);
  if (!answer) return refuse(answer.error());
  const std::optional<BoardAnswer> stop = ParseAnswer(*answer);
  if (!stop) return refuse("the board's answer is not a place of the cog");
  TargetMirror& mirror = s.debugger.mirror;
  s.listing.MarkAddressRow(s.lineMap, mirror.programCounter, s.shell.defaultRowColour);
  s.shell.cogAtStart = false;
  const StopReason reason =
      kind == BackKind::Step || stop->oldest ? StopReason::Step : StopReason::Breakpoint;
  execution.WentBack(stop->pc, stop->zBit, stop->c, reason);
  s.ui.SetStatus(StatusMessageField, stop->oldest ? std::string(what) + ": the oldest state kept" : what);
  return WentBack{stop->pc, stop->oldest};
}

void CommandStepBack(Session& s) { (void)GoBack(s, BackKind::Step); }

void CommandRunBack(Session& s) { (void)GoBack(s, BackKind::Run); }

}  // namespace virk
