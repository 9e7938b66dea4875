#pragma once

#include "core/commands.h"
#include "session/session.h"

namespace virk {

// Why the commands of the past are greyed out on a real board.
inline constexpr const char* NoPastOnARealBoard =
    "Only the simulated board keeps the past (File > Simulate...)";

// What the cog is doing as window 0 shows it, and the commands that cannot act in
// that state greyed out: stepping while it runs; stopping while it stands where a
// load or a stop left it. Stopped anywhere else, Stop still resets it to the start.
inline void ShowCogActivity(Session& s) {
  const bool linked = s.debugger.client.Connected();
  const bool running = !s.debugger.execution.IsStopped();
  ShellState& shell = s.shell;
  shell.cogAtStart = shell.cogAtStart && !running && s.debugger.mirror.programCounter == ProgramStart;
  s.ui.SetActivity(!linked ? CogActivity::NoLink : running ? CogActivity::Running : CogActivity::Stopped);
  for (const int command : {CmdRun, CmdStep, CmdStepOver, CmdStepOut, CmdRunToCursor, CmdSetAddress})
    s.ui.SetEnabled(command, !running);
  s.ui.SetEnabled(CmdStop, running || (linked && !shell.cogAtStart));
  // Only a simulated board keeps the past, while the link goes to it.
  const bool simulated =
      s.services.board && linked && !shell.simulatorPort.empty() && s.state.comPort == shell.simulatorPort;
  for (const int command : {CmdStepBack, CmdRunBack}) {
    s.ui.SetEnabled(command, simulated && !running);
    s.ui.SetTip(command, simulated ? "" : NoPastOnARealBoard);
  }
}

// What an event is to the rule below: the user's (a command, a click, a key, a
// window's change), the user's Stop, or the loop's own service of the link and the clock.
enum class EventKind { User, Stop, Service };

// Marks one event's handling; Entered() is false when another handler is running.
// While the cog shows itself at a watchpoint the user's events are taken and not
// carried out, as they always were in that moment; the loop's service goes on,
// since it ends the pause. So does a Stop: the pause fills nearly all of a run from
// watchpoint to watchpoint, and a Stop held back there would never be carried out.
class EventScope {
 public:
  explicit EventScope(Session& s, EventKind kind = EventKind::User)
      : s_(s),
        shell_(s.shell),
        entered_(!s.shell.handlingEvent &&
                 (kind != EventKind::User || s.debugger.execution.State() != ExecState::WatchPause)) {
    if (entered_) shell_.handlingEvent = true;
  }
  // Every event may start or end a run: the window follows once it is handled.
  ~EventScope() {
    if (!entered_) return;
    shell_.handlingEvent = false;
    ShowCogActivity(s_);
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  Session& s_;
  ShellState& shell_;
  bool entered_;
};

}  // namespace virk
