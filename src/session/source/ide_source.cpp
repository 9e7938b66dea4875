// Getting the source out of the IDE, and having the IDE load the chip.
//
// The IDE is another program; the only ways to it are its window title and
// keystrokes, and the only synchronisation is fixed waits and the change of the
// foreground window.

#include <fstream>

#include "core/commands.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/ide_titles.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/window_rules.h"

namespace virk {

namespace {

constexpr const char* UploadStatus = "Upload...";

void Tap(Desktop& desktop, int key) {
  desktop.SendKey(key, KeyDirection::Down);
  desktop.SendKey(key, KeyDirection::Up);
}

void WithControl(Desktop& desktop, int key) {
  desktop.SendKey(KeyControl, KeyDirection::Down);
  Tap(desktop, key);
  desktop.SendKey(KeyControl, KeyDirection::Up);
}

bool Exists(Desktop& desktop, WindowHandle window) { return window != 0 && desktop.IsWindow(window); }

WindowHandle FindWindowByWholeTitle(Desktop& desktop, const std::string& title) {
  for (const TopLevelWindow& window : desktop.TopLevelWindows()) {
    if (window.title == title) return window.handle;
  }
  return 0;
}

// The whole text or nothing: a half-written file must not become the source.
bool WriteAsmSource(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out << text << "\r\n";
  out.close();
  return !out.fail();
}

WindowHandle FindWindowByTitle(Session& s, const IdeTitleRule& rule) {
  for (const TopLevelWindow& window : s.services.desktop->TopLevelWindows()) {
    if (TitleMatches(rule, window.title)) return window.handle;
  }
  return 0;
}

}  // namespace

WindowHandle FindIdeWindow(Session& s) {
  // Rule by rule, each over all windows: an IDE earlier in the table wins even
  // when its window lies lower down.
  for (const IdeTitleRule& rule : IdeTitleRules(s.shell.ideTitles)) {
    const WindowHandle window = FindWindowByTitle(s, rule);
    if (Exists(*s.services.desktop, window)) return window;
  }
  return 0;
}

void WaitForForegroundChange(Session& s) {
  Clock& clock = *s.services.clock;
  Desktop& desktop = *s.services.desktop;
  clock.SleepMs(180);
  const WindowHandle before = desktop.ForegroundWindow();
  for (int i = 0; i < 200; ++i) {
    clock.SleepMs(80);
    // One event per poll keeps the window painted through a wait of many seconds.
    s.services.windows->TakeOnePendingEvent();
    if (desktop.ForegroundWindow() != before) break;
  }
  clock.SleepMs(300);
}

FetchResult FetchFromIde(Session& s) {
  DebugState& st = s.state;
  Desktop& desktop = *s.services.desktop;
  Clock& clock = *s.services.clock;

  st.ideWindow = FindIdeWindow(s);
  if (st.ideWindow == 0) {
    s.services.windows->ErrorBox("Propeller IDE not found");
    // Keys sent now would go to whatever has the focus, and the clipboard holds
    // nobody knows what: keep the source that is loaded.
    s.ui.SetStatus(StatusMessageField, IdeNotFoundStatus);
    RestoreViewers(s);
    return FetchResult::IdeNotFound;
  }

  desktop.SetForeground(st.ideWindow);
  clock.SleepMs(200);
  WithControl(desktop, KeyA);
  clock.SleepMs(50);
  WithControl(desktop, KeyC);
  clock.SleepMs(100);

  const std::string text = desktop.ClipboardText();
  const std::string path = s.shell.baseDirectory + AsmSourceName;
  const bool written = WriteAsmSource(path, text);
  if (written) st.sourcePath = path;

  // Right then Left ends the IDE's selection where it began.
  clock.SleepMs(60);
  Tap(desktop, KeyRight);
  clock.SleepMs(5);
  Tap(desktop, KeyLeft);
  clock.SleepMs(100);

  desktop.SetForeground(desktop.OwnMainWindow());
  clock.SleepMs(200);
  RestoreViewers(s);
  return written ? FetchResult::Fetched : FetchResult::NotWritten;
}

void CommandGetAsmCode(Session& s) {
  MinimiseViewers(s);
  if (FetchFromIde(s) == FetchResult::IdeNotFound) return;
  if (!s.state.sourcePath.empty()) LoadSequence(s);
}

void CommandUploadCode(Session& s) {
  DebugState& st = s.state;
  Desktop& desktop = *s.services.desktop;

  st.ideWindow = FindWindowByWholeTitle(desktop, "Propeller Tool");
  if (st.ideWindow == 0) st.ideWindow = FindIdeWindow(s);

  CloseLink(s);  // the IDE needs the port to load the chip
  MinimiseViewers(s);

  // The wait for the IDE can take many seconds; say why nothing moves.
  const std::string before = s.ui.Status(StatusMessageField);
  s.ui.SetStatus(StatusMessageField, UploadStatus);
  s.services.windows->TakeOnePendingEvent();

  desktop.SetForeground(st.ideWindow);
  s.services.clock->SleepMs(200);
  Tap(desktop, KeyF10);
  WaitForForegroundChange(s);

  if (s.ui.Status(StatusMessageField) == UploadStatus) s.ui.SetStatus(StatusMessageField, before);
  (void)FetchFromIde(s);  // without an IDE the source as it was is loaded again
  LoadSequence(s);
}

}  // namespace virk
