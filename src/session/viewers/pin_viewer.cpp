// Window 3: opening the pin viewer and painting its picture for the INA word
// the caller passes.
#include <cstddef>

#include "session/viewers/viewer_commands.h"
#include "session/viewers/viewer_windows.h"
#include "session/viewers/window_rules.h"

namespace virk {

void CommandPinViewer(Session& s) {
  WindowSystem* windows = s.services.windows;
  if (!windows) return;
  // Replaces a pin viewer or an About screen under the same number.
  windows->Open(PinViewer);
  windows->SetTitle(PinViewer, "Pin Viewer");
  windows->Resize(PinViewer, PinPictureWidth, PinPictureHeight);
  // PinLeft/PinTop are the values the settings gave at start-up; moving the
  // window later does not change where it opens. A left edge of 0 is a place like
  // any other: the screen's edge.
  const WindowGeometry g =
      FitToScreen(*windows, {s.shell.pinLeft, s.shell.pinTop, PinPictureWidth, PinPictureHeight});
  windows->Move(PinViewer, g.left, g.top);
  if (!s.shell.pinPlaceStored) PlaceBesideMain(s, PinViewer);
  detail::FollowOnTop(s, PinViewer);
  s.shell.aboutShown = false;
  s.viewers.pins.Reset();
  DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
}

void DrawPins(Session& s, std::uint32_t ina) {
  // An About screen in window 3 still gets the picture, as the pin viewer would.
  if (!detail::WindowOpen(s, PinViewer)) return;
  const WindowGeometry g = s.services.windows->Geometry(PinViewer);
  s.viewers.pins.SetPicture(
      PinPictureFor(s.debugger.mirror.cogImage[DiraAddress], ina, g.innerWidth, g.innerHeight));
}

}  // namespace virk
