#pragma once

#include <string>
#include <vector>

#include "ports/keys.h"
#include "ports/window_system.h"
#include "viewers/viewers.h"

namespace virk {

struct Session;

// --- Start-up, the event handlers and shutdown. ---
//
// Each handler runs to completion before the next event is taken. An event that
// arrives while a handler runs is dropped, so the entry points below do nothing
// when called from inside another one.

// Everything before the event loop: settings from BaseDirectory + "VIRK.ini",
// window 0 with its captions and check marks, the stored geometry, the viewers
// that were open, defaultRowColour and "Press F2 to connect". The front end
// starts its 40 ms timer afterwards.
void StartUp(Session& s);
// A menu command or shortcut, by CommandId. Unknown ids do nothing.
void RunCommand(Session& s, int command);
// Where a click on the listing landed. Selection is not full-row: only the text
// of column 0 selects.
enum class ListingHit { CheckBox, AddressText, OtherCell, Nowhere, MarginBreak, MarginWatch };
// A click of any button: the check box toggles, column 0 selects the row, the
// empty space below the rows deselects; then the listing event. A click in the
// margin toggles the breakpoint (MarginBreak) or watchpoint (MarginWatch) of a row
// with an address of its own, and on any other row is no event at all.
void OnListingClick(Session& s, int row, ListingHit hit);
// A control event, routed by control number.
void OnControlEvent(Session& s, int control, ViewerEvent eventType);
// A key went down in one of VIRK's windows (virtual-key code). A shortcut key
// pressed while window 0 is not in front brings it forward and then acts as it
// does there; so do F2 to F12 bring it forward.
enum class KeyModifier { None, Shift, Control };
void OnKeyDown(Session& s, int virtualKey, KeyModifier modifier = KeyModifier::None);
// `window` was resized. Routed by that window: during the window manager's
// interactive resize the active window may well be another one.
void OnResize(Session& s, int window);
// A close request for `window`: the viewer in front closes, window 0 in front ends
// VIRK. With no VIRK window in front the window asked to close is taken.
void OnCloseRequest(Session& s, int window);
// The 40 ms tick: a simulated board that has ended, port sharing, then the break
// poll while a link is open.
inline constexpr int TimerTickMs = 40;
void OnTimerTick(Session& s);
// While the cog runs, front ends watch the link's ReadyDescriptor and call this
// when it is readable, so that a report is read when it comes, not at the next
// tick. The descriptor to watch, or -1.
int WatchedLinkDescriptor(const Session& s);
void OnLinkInput(Session& s);
// The event loop of a front end without windows: ticks, and input on the link as
// it comes, until the cog has stopped, the link is gone or limitMs have passed.
void RunUntilStopped(Session& s, int limitMs);
// The same loop until a step in flight has ended (a step always ends, in a stop or in the run
// it begins), the link is gone or limitMs have passed.
void RunUntilStepDone(Session& s, int limitMs);
// The simulated board ended (ending says how): its link is lost, and an "Error"
// box says so.
inline constexpr const char* SimulatedBoardEndedText = "The simulated board ended: ";
void SimulatedBoardEnded(Session& s, const std::string& ending);
// On the simulated board, while the cog runs: a WAITCNT that holds it for a second or
// more is told in field 0 ("WAITCNT at $010, 53.6 s to go") until it ends. Called by
// every tick; the simulator's own notes say where the cog waits.
inline constexpr double CounterWaitToldFromSeconds = 1.0;
struct BoardCounterWait;
[[nodiscard]] std::string CounterWaitText(const BoardCounterWait& wait);
void ShowCounterWait(Session& s);
// After the loop: closes an open link. Settings are never saved here.
void Shutdown(Session& s);

// --- Window 0 and window management. ---

// The listing becomes (inner width - 11) x (inner height - 52) of window 0.
void FitListing(Session& s);
// 10, 12 or 14 points; exactly one of commands 3, 4, 5 ends checked.
void SetListingFontSize(Session& s, int points);
void SetViewersOnTop(Session& s, OnTop onTop);

// The About screen for window 3 at the given inner size, and drawing it there.
struct AboutScreen;
// The host line is left out while the project has no web site.
AboutScreen AboutScreenFor(int innerWidth, int innerHeight, const std::string& websiteHost);
void DrawAbout(Session& s);

// --- Commands of the shell. ---
void CommandSaveSettings(Session& s);
void CommandQuit(Session& s);
void CommandViewersOnTop(Session& s);
void CommandUserManual(Session& s);
void CommandAbout(Session& s);
void CommandWebsite(Session& s);
// Commands 30 and 31: show or hide the listing's disassembly column and the toolbar.
void CommandShowDisassembly(Session& s);
void CommandShowToolbar(Session& s);

// --- The menu tree of window 0, for front ends to build. ---

struct MenuEntry {
  enum class Kind { Menu, Submenu, End, Separator, Command };
  Kind kind = Kind::Command;
  std::string text;  // Menu and Submenu titles
  int command = -1;  // Kind::Command: its CommandId; the caption lives in UiState
};
const std::vector<MenuEntry>& MenuTree();
// The caption each command has when the menu is built (before start-up adds hints).
const std::string& BuiltCaption(int command);
// The shortcuts bound to window 0, in the order they are bound.
struct Shortcut {
  int virtualKey = 0;
  KeyModifier modifier = KeyModifier::None;
  int command = -1;
};
const std::vector<Shortcut>& Shortcuts();
// The commands of the listing's context menu, in their order there.
const std::vector<int>& ListingContextCommands();
// The commands of the toolbar under the menu, in their order.
const std::vector<int>& ToolbarCommands();
// A command's handler, for an event that is already being handled.
void CarryOutCommand(Session& s, int command);

// How each of the four windows is built: place, inner size, title and frame.
struct WindowLook {
  WindowGeometry geometry;
  const char* title = "";
  bool maximiseBox = false;
};
const WindowLook& BuiltInWindow(int window);
// Window 0 on a first start (no stored place): larger than as built, at the top left
// of the screen's area, leaving a column for the viewers where there is room.
[[nodiscard]] WindowGeometry FirstStartMainWindow(const ScreenArea& area);

// The host part of a web address ("https://host:8080/x" gives "host").
[[nodiscard]] std::string WebsiteHost(const std::string& address);

inline constexpr const char* AuthorLine = "by the VIRK team";  // fits beside the gradient
inline constexpr const char* ManualFileName = "VIRK User's Manual.pdf";
inline constexpr const char* SettingsFileName = "VIRK.ini";
// The bit of WinMode that says the registers window was open; it is no part of
// the "Viewers always on &Top" test.
inline constexpr int RegisterViewerBit = 256;

}  // namespace virk
