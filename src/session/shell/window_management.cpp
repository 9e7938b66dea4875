// Window 0's listing size and font, and keeping the viewers in front.

#include "core/commands.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {
constexpr int ListingWidthMargin = 11;
constexpr int ListingHeightMargin = 52;  // the menu line, the status bar and the borders

void NotifyShell(Session& s, void (ShellState::Observer::*change)()) {
  if (s.shell.observer) (s.shell.observer->*change)();
}
}  // namespace

void FitListing(Session& s) {
  const WindowGeometry g = s.services.windows->Geometry(MainWindow);
  s.shell.listingWidth = g.innerWidth - ListingWidthMargin;
  s.shell.listingHeight = g.innerHeight - ListingHeightMargin;
  NotifyShell(s, &ShellState::Observer::ListingSizeChanged);
}

void SetListingFontSize(Session& s, int points) {
  if (points != 10 && points != 12 && points != 14) return;
  s.shell.listingFontPoints = points;
  NotifyShell(s, &ShellState::Observer::ListingFontChanged);
  s.ui.SetChecked(CmdFontSize10, points == 10);
  s.ui.SetChecked(CmdFontSize12, points == 12);
  s.ui.SetChecked(CmdFontSize14, points == 14);
}

void SetViewersOnTop(Session& s, OnTop onTop) {
  WindowSystem& windows = *s.services.windows;
  for (int w : ViewerOrder) {
    if (!windows.IsOpen(w)) continue;
    windows.SetTopmost(w, onTop);
    windows.Activate(w);
  }
}

void CommandShowDisassembly(Session& s) {
  s.ui.SetChecked(CmdShowDisassembly, !s.ui.Checked(CmdShowDisassembly));
}

void CommandShowToolbar(Session& s) { s.ui.SetChecked(CmdShowToolbar, !s.ui.Checked(CmdShowToolbar)); }

void CommandViewersOnTop(Session& s) {
  const bool wasOn = s.ui.Checked(CmdViewersOnTop);
  s.ui.SetChecked(CmdViewersOnTop, !wasOn);
  SetViewersOnTop(s, wasOn ? OnTop::Off : OnTop::On);
}

}  // namespace virk
