// What the run does, as the windows show it: the current line, the status fields,
// the viewers and the breakpoints' check boxes.
#include <string>
#include <type_traits>
#include <variant>

#include "core/commands.h"
#include "core/number_text.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

void ShowStop(Session& s, const exec_event::Stopped& stop) {
  s.listing.MarkAddressRow(s.lineMap, stop.pc, CurrentLineColour);
  s.ui.SetStatusField0("PC=$" + HexText(static_cast<std::uint32_t>(stop.pc), 3) +
                       "  Z=" + std::to_string(stop.z) + " C=" + std::to_string(stop.c));
  s.ui.SetStatus(StatusMessageField, "Break");
  WindowSystem* windows = s.services.windows;
  if (windows && windows->IsOpen(CogViewer)) RefreshCogViewer(s);
  RefreshRegisterViewer(s);
  if (windows && windows->IsOpen(HubViewer)) {
    ReadHubBlock(s);
    RenderHubViewer(s);
  }
  DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
  RefreshCogsView(s);
  RefreshProfile(s);
}

}  // namespace

ExecutionPresenter::ExecutionPresenter(Session& s) : s_(s) {
  s_.debugger.execution.AddObserver(this);
  s_.debugger.breakpoints.SetObserver(this);
}

void ExecutionPresenter::OnExecutionEvent(const ExecutionEvent& event) {
  Session& s = s_;
  std::visit(
      [&s](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, exec_event::StepSent>) {
          if (e.nop) s.ui.SetStatus(StatusMessageField, "NOP Step");
          s.listing.MarkAddressRow(s.lineMap, e.from, s.shell.defaultRowColour);
        } else if constexpr (std::is_same_v<E, exec_event::ReportDumped>) {
          s.listing.RefreshCodeColumn(s.lineMap, s.debugger.mirror.cogImage, s.debugger.mirror.shadowTable);
        } else if constexpr (std::is_same_v<E, exec_event::RanOn>) {
          s.ui.SetStatus(StatusMessageField, "Run..");
        } else if constexpr (std::is_same_v<E, exec_event::Stopped>) {
          ShowStop(s, e);
        } else if constexpr (std::is_same_v<E, exec_event::WatchHit>) {
          // The stopped state shows and the windows repaint until the pause ends.
          s.ui.SetStatus(StatusMessageField, "Watch..");
        } else if constexpr (std::is_same_v<E, exec_event::Pins>) {
          DrawPins(s, e.ina);
        } else if constexpr (std::is_same_v<E, exec_event::DumpFailed>) {
          ShowDumpFailure(s);
        }
      },
      event);
}

// A breakpoint is the check box of the row its address has, a watchpoint a checked
// row in the watch colour.
void ExecutionPresenter::BreakpointChanged(int address) {
  const int row = s_.lineMap.RowOf(address);
  if (row == 0) return;
  const std::optional<BreakKind> kind = s_.debugger.breakpoints.At(address);
  ListingModel& listing = s_.listing;
  listing.SetRowState(row, kind ? listing.RowState(row) | RowChecked : listing.RowState(row) & ~RowChecked);
  listing.SetColour(row, ColourKind::Front, kind == BreakKind::Watch ? WatchColour : BlackColour, 0);
}

void ExecutionPresenter::BreakpointsCleared() {
  ListingModel& listing = s_.listing;
  for (int row = 0; row < listing.RowCount(); ++row) {
    listing.SetRowState(row, 0);
    listing.SetColour(row, ColourKind::Front, BlackColour, 0);
  }
}

void BreakPoll(Session& s) {
  s.debugger.execution.Serve();
  s.debugger.execution.Poll();
}

}  // namespace virk
