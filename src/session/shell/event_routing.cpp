// How the events of the loop reach their handlers.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "core/commands.h"
#include "core/number_text.h"
#include "ports/keys.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/port_sharing.h"
#include "session/shell/shell.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

bool IsViewer(int window) { return window >= CogViewer && window <= RegisterViewer; }
}  // namespace

void OnListingClick(Session& s, int row, ListingHit hit) {
  const bool margin = hit == ListingHit::MarginBreak || hit == ListingHit::MarginWatch;
  if (margin && RowOwnAddress(s, row) < 0) return;
  const EventScope scope(s);
  if (!scope.Entered()) return;
  ListingModel& listing = s.listing;
  const int state = listing.RowState(row);
  switch (hit) {
    case ListingHit::CheckBox:
      ToggleRowCheck(s, row);
      break;
    case ListingHit::AddressText:
    case ListingHit::OtherCell:  // any cell of a row selects it, not only its address
      listing.SetRowState(row, state | RowSelected);
      break;
    case ListingHit::MarginBreak:
    case ListingHit::MarginWatch:
      ToggleMarginMark(s, row, hit == ListingHit::MarginWatch ? BreakKind::Watch : BreakKind::Break);
      break;
    case ListingHit::Nowhere:
      if (const int selected = listing.SelectedRow(); selected >= 0)
        listing.SetRowState(selected, listing.RowState(selected) & ~RowSelected);
      break;
  }
  ModifiedInstructionCheck(s);
}

void OnControlEvent(Session& s, int control, ViewerEvent eventType) {
  const EventScope scope(s);
  if (!scope.Entered()) return;
  switch (control) {
    case ListingControl:
      ModifiedInstructionCheck(s);
      break;
    case CogListControl:
    case CogUpdateControl:
    case CogEntryControl:
    case HubAddressControl:
    case HubUpdateControl:
    case HubFormatControl:
    case HubPageDownControl:
    case HubPageUpControl:
    case RegListControl:
    case RegAddControl:
    case RegRemoveControl:
    case RegFormatControl:
      OnViewerControlEvent(s, control, eventType);
      break;
    default:  // the ruler, "from Addr", the hub list and the pin picture: no actions
      break;
  }
}

void OnKeyDown(Session& s, int virtualKey, KeyModifier modifier) {
  // The shortcuts are bound to window 0; from a viewer they bring it forward and
  // act all the same, so stepping goes on while the user watches a viewer.
  int command = -1;
  for (const Shortcut& shortcut : Shortcuts())
    if (shortcut.virtualKey == virtualKey && shortcut.modifier == modifier) command = shortcut.command;
  const EventScope scope(s, command == CmdStop ? EventKind::Stop : EventKind::User);
  if (!scope.Entered() || s.services.windows->ActiveWindow() == MainWindow) return;
  if (command >= 0 || (virtualKey > KeyF1 && virtualKey <= KeyF12)) s.services.windows->Activate(MainWindow);
  // A greyed-out command's key does nothing here either.
  if (command >= 0 && s.ui.Enabled(command)) CarryOutCommand(s, command);
}

void OnResize(Session& s, int window) {
  const EventScope scope(s);
  if (!scope.Entered()) return;
  switch (window) {
    case HubViewer:
      LayoutHubViewer(s);
      break;
    case CogViewer:
      LayoutCogViewer(s);
      break;
    case PinViewer:
      if (s.shell.aboutShown)
        DrawAbout(s);
      else
        DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
      break;
    case RegisterViewer:  // its controls follow the window by themselves
      break;
    default:
      FitListing(s);
      break;
  }
}

void OnCloseRequest(Session& s, int window) {
  const EventScope scope(s);
  if (!scope.Entered()) return;
  int target = s.services.windows->ActiveWindow();
  if (target == NoWindow) target = window;
  if (IsViewer(target))
    s.services.windows->Close(target);
  else if (target == MainWindow)
    s.shell.quitRequested = QuitRequest::Requested;
}

void OnTimerTick(Session& s) {
  const EventScope scope(s, EventKind::Service);
  if (!scope.Entered()) return;
  if (s.services.board) {
    if (const std::optional<std::string> ending = s.services.board->TakeEnding())
      SimulatedBoardEnded(s, *ending);
  }
  PortSharingTick(s);
  UpdateSimulatorCommands(s);
  if (s.debugger.client.Connected()) BreakPoll(s);
  ShowCounterWait(s);
}

std::string CounterWaitText(const BoardCounterWait& wait) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.1f", wait.secondsLeft);
  return "WAITCNT at $" + HexText(static_cast<std::uint32_t>(wait.address), 3) + ", " + seconds + " s to go";
}

void ShowCounterWait(Session& s) {
  SimulatedBoard* board = s.services.board;
  if (!board) return;
  // Asked on every tick, so the board's notes never pile up.
  const std::optional<BoardCounterWait> wait = board->CounterWait();
  const bool running = s.debugger.client.Connected() && !s.debugger.execution.IsStopped() &&
                       s.state.comPort == s.shell.simulatorPort;
  ShellState& shell = s.shell;
  const bool shown = !shell.counterWaitText.empty();
  // Only a wait that holds the cog long enough to look like a hang is told; once
  // told it counts down to its end.
  if (running && wait && (shown || wait->secondsLeft >= CounterWaitToldFromSeconds)) {
    if (!shown) shell.field0BeforeWait = s.ui.Status(StatusAddressField);
    shell.counterWaitText = CounterWaitText(*wait);
    s.ui.SetStatusField0(shell.counterWaitText);
    return;
  }
  if (!shown) return;
  // A stop has written its own text there by now; only the wait's text goes.
  if (s.ui.Status(StatusAddressField) == shell.counterWaitText) s.ui.SetStatusField0(shell.field0BeforeWait);
  shell.counterWaitText.clear();
}

int WatchedLinkDescriptor(const Session& s) {
  if (!s.debugger.client.Connected() || s.debugger.execution.IsStopped()) return -1;
  return s.debugger.client.Device()->ReadyDescriptor();
}

void OnLinkInput(Session& s) {
  const EventScope scope(s, EventKind::Service);
  if (!scope.Entered()) return;
  // Taking what came quiets the descriptor until more comes, even when it is less
  // than a report.
  if (s.debugger.client.Connected()) (void)s.debugger.client.Device()->WaitForInput(0);
  if (s.debugger.client.Connected()) BreakPoll(s);
}

namespace {

// Ticks, and input on the link as it comes, while the execution is still on its way.
void ServeWhile(Session& s, int limitMs, bool (*onItsWay)(const Execution&)) {
  Clock& clock = *s.services.clock;
  const Execution& execution = s.debugger.execution;
  const std::int64_t end = clock.NowMs() + limitMs;
  std::int64_t nextTick = clock.NowMs() + TimerTickMs;
  while (onItsWay(execution) && s.debugger.client.Connected()) {
    const std::int64_t now = clock.NowMs();
    if (now >= end) break;
    // A watchpoint's pause ends on time, not at the next tick.
    const std::int64_t deadline = execution.Deadline().value_or(nextTick);
    if (now >= nextTick || now >= deadline) {
      OnTimerTick(s);
      nextTick = now + TimerTickMs;
      continue;
    }
    const std::int64_t wake = std::min({nextTick, end, deadline});
    if (s.debugger.client.WaitForInput(static_cast<int>(wake - now))) OnLinkInput(s);
  }
}

}  // namespace

void RunUntilStopped(Session& s, int limitMs) {
  ServeWhile(s, limitMs, [](const Execution& execution) { return !execution.IsStopped(); });
}

void RunUntilStepDone(Session& s, int limitMs) {
  ServeWhile(s, limitMs, [](const Execution& execution) { return execution.State() == ExecState::Stepping; });
}

void SimulatedBoardEnded(Session& s, const std::string& ending) {
  // Its pty went with it; waiting for the next transfer to notice would leave the
  // link looking open.
  if (s.debugger.client.Connected() && s.state.comPort == s.shell.simulatorPort) MarkLinkLost(s);
  if (s.services.windows) s.services.windows->ErrorBox(SimulatedBoardEndedText + ending);
}

}  // namespace virk
