#pragma once

// Viewer window handling that other areas share. Defined beside the viewers so
// that source acquisition and the shell both reach it.

#include "ports/window_system.h"

namespace virk {

struct Session;

// A place and inner size from the settings file, kept to the screen's available
// area: no larger than it, and moved onto it. Unchanged where there is no screen.
[[nodiscard]] WindowGeometry FitToScreen(WindowSystem& windows, WindowGeometry wanted);
[[nodiscard]] WindowGeometry FitToScreen(const ScreenArea& area, WindowGeometry wanted);

// A viewer just opened without a stored place goes beside window 0, not over it:
// into the first gap to its right (then to its left) where it covers neither window
// 0 nor another open viewer. Where none is left it goes to the right of window 0
// over the other viewers, a title line further down for each, when there is room for
// it there; else it stays where it opened. Nothing changes where there is no screen.
void PlaceBesideMain(Session& s, int window);

// The viewers in the order the rules visit them: windows 2, 1, 3 and 4.
inline constexpr int ViewerOrder[] = {HubViewer, CogViewer, PinViewer, RegisterViewer};

// Each viewer that is open, in ViewerOrder.
void MinimiseViewers(Session& s);
void RestoreViewers(Session& s);

}  // namespace virk
