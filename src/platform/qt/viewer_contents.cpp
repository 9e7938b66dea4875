#include "platform/qt/viewer_contents.h"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include "platform/qt/cog_viewer_window.h"
#include "platform/qt/hub_viewer_window.h"
#include "platform/qt/listing_font.h"
#include "platform/qt/pin_viewer_window.h"
#include "platform/qt/register_viewer_window.h"
#include "session/session.h"

namespace virk::qt {

namespace {

template <typename Window>
void ForEachWindow(Session& s, auto&& action) {
  for (QWidget* top : QApplication::topLevelWidgets())
    for (Window* window : top->findChildren<Window*>())
      if (&window->Owner() == &s) action(*window);
}

}  // namespace

void BuildViewerContents(Session& s, int window, QWidget* frame) {
  if (!frame) return;
  switch (window) {
    case CogViewer:
      new CogViewerWindow(s, frame, ListingFont(s.shell.listingFontPoints));
      break;
    case HubViewer:
      new HubViewerWindow(s, frame, ListingFont(s.shell.listingFontPoints));
      break;
    case PinViewer:
      new PinViewerWindow(s, frame);
      break;
    case RegisterViewer:
      new RegisterViewerWindow(s, frame, ListingFont(s.shell.listingFontPoints));
      break;
    default:
      break;
  }
}

void ViewerDisassemblyChanged(Session& s) {
  ForEachWindow<CogViewerWindow>(s, [](CogViewerWindow& w) { w.ShowDisassembly(); });
}

void ViewerFontChanged(Session& s, const QFont& font) {
  // The lists take the new font; the one they had may already be gone.
  ForEachWindow<CogViewerWindow>(s, [&](CogViewerWindow& w) { w.SetListFont(font); });
  ForEachWindow<HubViewerWindow>(s, [&](HubViewerWindow& w) { w.SetListFont(font); });
  ForEachWindow<RegisterViewerWindow>(s, [&](RegisterViewerWindow& w) { w.SetListFont(font); });
}

}  // namespace virk::qt
