#include "core/commands.h"
#include "session/viewers/viewer_commands.h"
#include "session/viewers/viewer_windows.h"

namespace virk {

namespace detail {

void FollowOnTop(Session& s, int window) {
  if (s.ui.Checked(CmdViewersOnTop) && s.services.windows) s.services.windows->SetTopmost(window, OnTop::On);
}

}  // namespace detail

void ShowCogImage(Session& s) {
  s.listing.RefreshCodeColumn(s.lineMap, s.debugger.mirror.cogImage, s.debugger.mirror.shadowTable);
  RefreshCogViewer(s);
  DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
}

void RefreshOpenViewers(Session& s) {
  ShowCogImage(s);
  RefreshRegisterViewer(s);
  if (!detail::WindowOpen(s, HubViewer)) return;
  ReadHubBlock(s);
  RenderHubViewer(s);
}

void OnViewerControlEvent(Session& s, int control, ViewerEvent eventType) {
  switch (control) {
    case CogListControl:
    case CogUpdateControl:
    case CogEntryControl:
      detail::CogControlEvent(s, control, eventType);
      break;
    case HubAddressControl:
    case HubUpdateControl:
    case HubFormatControl:
    case HubPageDownControl:
    case HubPageUpControl:
      detail::HubControlEvent(s, control, eventType);
      break;
    case RegListControl:
    case RegAddControl:
    case RegRemoveControl:
    case RegFormatControl:
      detail::RegisterControlEvent(s, control, eventType);
      break;
    default:  // the ruler, "from Addr", the hub list and the pin picture have no actions
      break;
  }
}

}  // namespace virk
