// Start-up in its fixed order, and the orderly end.

#include <algorithm>
#include <optional>

#include "core/commands.h"
#include "session/event_scope.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/settings.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

// Captions that start-up replaces, and the hints it appends to the captions as built.
struct CaptionHint {
  int command;
  const char* text;
};
constexpr CaptionHint ReplacedCaptions[] = {
    {CmdGetAsmCode, "&Get Asm code\tF2"},
    {CmdUploadCode, "Upload code\tF11"},
    {CmdIndex, "User's Manual\tF1"},
};
constexpr CaptionHint AppendedHints[] = {
    {CmdRun, "\tF5"},
    {CmdStop, "\tF6"},
    {CmdStep, "\tF8"},
    {CmdStepOver, "\tF7"},
    {CmdToggleBreakpoint, "\tF9"},
    {CmdToggleWatchpoint, "\tShift+F9"},
    {CmdRunToCursor, "\tCtrl+F10"},
    {CmdStepOut, "\tShift+F8"},
    {CmdStepBack, "\tShift+F7"},
    {CmdRunBack, "\tShift+F5"},
    {CmdOpenSourceFile, "\tCtrl+O"},
    {CmdQuit, "\tCtrl+Q"},
};

// A stored place and size, applied when the width is above 0, kept on the screen.
void PlaceWindow(WindowSystem& windows, int window, int left, int top, int width, int height) {
  if (width <= 0) return;
  const WindowGeometry g = FitToScreen(windows, {left, top, width, height});
  windows.Move(window, g.left, g.top);
  windows.Resize(window, g.innerWidth, g.innerHeight);
}

}  // namespace

WindowGeometry FirstStartMainWindow(const ScreenArea& area) {
  // Wide enough for the address, the instruction and a source line with its comment;
  // a column for the viewers stays free beside it where the screen has room.
  constexpr int Wanted = 1120, WantedHeight = 720, ViewerColumn = 410, Margin = 8;
  const WindowGeometry built = BuiltInWindow(MainWindow).geometry;
  const int width =
      std::clamp(std::min(Wanted, area.width - ViewerColumn - Margin), built.innerWidth, Wanted);
  const int height = std::clamp(area.height - 3 * Margin - 40, built.innerHeight, WantedHeight);
  return FitToScreen(area, {area.left + Margin, area.top + Margin, width, height});
}

const WindowLook& BuiltInWindow(int window) {
  static const WindowLook looks[WindowCount] = {
      {{228, 81, 661, 516}, "VIRK", true},  // as built; a first start makes it larger
      // Wide enough for the address, the value and a label beside them.
      {{613, 133, 380, 316}, "COG RAM viewer", false},
      {{284, 247, 289, 205}, "MainRAM viewer", false},
      {{635, 270, 282, 226}, "Pin Viewer", false},
      {{910, 133, 300, 520}, "Registers", false},
  };
  static const WindowLook none{};
  return window >= 0 && window < WindowCount ? looks[window] : none;
}

void StartUp(Session& s) {
  // Events raised while the windows are built are not handled.
  const EventScope scope(s);
  DebugState& st = s.state;
  ShellState& shell = s.shell;
  WindowSystem& windows = *s.services.windows;

  shell.listingFontPoints = 10;
  shell.baseDirectory.clear();
  st.spinPath = shell.baseDirectory;
  st.comNr = 6;
  s.shell.minimisedMark = MinimisedState::Restored;
  shell.autoDis = 1;
  s.debugger.execution.Reset();
  s.shell.quitRequested = QuitRequest::None;
  s.shell.modifiedWarningRow = 0;
  shell.winMode = 64;
  shell.portChosen = false;
  shell.pinPlaceStored = false;
  shell.recentFiles.clear();

  // A missing or unreadable file leaves the values above, with all geometry 0.
  const Result<void, std::string> settings = LoadSettings(s, shell.baseDirectory + SettingsFileName);
  // Without a settings file the built-in port number is nobody's choice.
  shell.portChosen = settings.has_value();

  // Window 0 with its menu as built, then the hints and the check marks.
  for (int command = 0; command < CommandCount; ++command) s.ui.SetCaption(command, BuiltCaption(command));
  windows.Open(MainWindow);
  for (const CaptionHint& c : ReplacedCaptions) s.ui.SetCaption(c.command, c.text);
  for (const CaptionHint& c : AppendedHints) s.ui.SetCaption(c.command, s.ui.Caption(c.command) + c.text);
  ShowRecentFiles(s);

  s.ui.SetChecked(CmdAutoMode, shell.autoDis != 0);
  s.ui.SetChecked(CmdFontSize10, true);
  s.ui.SetChecked(CmdViewersOnTop, ((shell.winMode & ~RegisterViewerBit) >> 6) != 0);
  s.ui.SetChecked(CmdShowDisassembly, true);
  s.ui.SetChecked(CmdShowToolbar, true);
  UpdateSimulatorCommands(s);

  if (shell.winWidth > 0) {
    PlaceWindow(windows, MainWindow, shell.winLeft, shell.winTop, shell.winWidth, shell.winHeight);
    FitListing(s);
  } else if (const std::optional<ScreenArea> area = windows.AvailableArea(); area && area->width > 0) {
    const WindowGeometry g = FirstStartMainWindow(*area);
    windows.Move(MainWindow, g.left, g.top);
    windows.Resize(MainWindow, g.innerWidth, g.innerHeight);
    FitListing(s);
  }
  // After the check marks: a viewer that opens makes itself topmost when asked to.
  if (shell.winMode & 1) {
    CommandHubViewer(s);
    PlaceWindow(windows, HubViewer, shell.hubLeft, shell.hubTop, shell.hubWidth, shell.hubHeight);
    LayoutHubViewer(s);
  }
  if (shell.winMode & 2) {
    CommandCogViewer(s);
    PlaceWindow(windows, CogViewer, shell.cogLeft, shell.cogTop, shell.cogWidth, shell.cogHeight);
    LayoutCogViewer(s);
  }
  // The pin viewer opens at the stored place by itself.
  if (shell.winMode & 4) CommandPinViewer(s);
  if (shell.winMode & RegisterViewerBit) {
    CommandRegisters(s);
    PlaceWindow(windows, RegisterViewer, shell.regLeft, shell.regTop, shell.regWidth, shell.regHeight);
  }

  // The listing is still empty, so this is always DefaultColour.
  s.shell.defaultRowColour = s.listing.GetColour(0, ColourKind::Back, 0);
  // A settings file that is there but cannot be read is worth more than the hint.
  // A first start has no port yet: F2 would only fail.
  if (!settings && !settings.error().empty())
    s.ui.SetStatus(StatusMessageField, "Settings not read: " + settings.error());
  else
    s.ui.SetStatus(StatusMessageField, shell.portChosen ? "Press F2 to connect" : HowToConnectText);
}

void Shutdown(Session& s) {
  if (s.debugger.client.Connected()) CloseLink(s);
}

void CommandQuit(Session& s) { s.shell.quitRequested = QuitRequest::Requested; }

}  // namespace virk
