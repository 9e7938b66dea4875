// The "&Help" menu: the user's manual, the About screen and the web site.

#include <algorithm>
#include <filesystem>

#include "core/commands.h"
#include "session/session.h"
#include "session/shell/settings.h"
#include "session/shell/shell.h"

namespace virk {

namespace {

constexpr int GradientWidth = 121;  // x = 0 to 120
// Past row 255 the purple stays at its brightest instead of wrapping to dark.
constexpr int GradientTop = 255;

Colour Purple(int y) {
  const int level = std::min(y, GradientTop);
  return level | level << 16;
}

}  // namespace

std::string WebsiteHost(const std::string& address) {
  const std::size_t scheme = address.find("://");
  const std::size_t begin = scheme == std::string::npos ? 0 : scheme + 3;
  return address.substr(begin, address.find_first_of(":/?#", begin) - begin);
}

AboutScreen AboutScreenFor(int innerWidth, int innerHeight, const std::string& websiteHost) {
  AboutScreen about;
  about.width = innerWidth;
  about.height = innerHeight;
  // Rows 0 and 1 and the two rightmost columns are left as they are.
  for (int y = 2; y <= innerHeight - 1; ++y) {
    about.strokes.push_back({y, 0, std::min(GradientWidth - 1, innerWidth - 1), Purple(y)});
    if (innerWidth - 3 >= GradientWidth)
      about.strokes.push_back({y, GradientWidth, innerWidth - 3, BlackColour});
  }
  about.texts = {
      {40, 25, "VIRK"},           {150, 25, "Cog code debugger"}, {150, 45, "for the P8X32A"},
      {150, 100, "Version 0.71"}, {150, 130, AuthorLine},
  };
  if (!websiteHost.empty()) about.texts.push_back({150, 150, websiteHost});
  return about;
}

void DrawAbout(Session& s) {
  WindowSystem& windows = *s.services.windows;
  if (!windows.IsOpen(PinViewer)) return;
  const WindowGeometry g = windows.Geometry(PinViewer);
  s.shell.about = AboutScreenFor(g.innerWidth, g.innerHeight, WebsiteHost(s.shell.website));
  if (s.shell.observer) s.shell.observer->AboutChanged();
}

namespace {

bool HasContent(const std::filesystem::path& file) {
  std::error_code error;
  return std::filesystem::is_regular_file(file, error) && std::filesystem::file_size(file, error) > 0 &&
         !error;
}

}  // namespace

void CommandUserManual(Session& s) {
  // A manual in the working directory comes first, as it always did; an installed
  // VIRK has its own.
  std::filesystem::path manual = s.shell.baseDirectory + ManualFileName;
  if (!HasContent(manual)) manual = s.shell.installedManual;
  if (manual.empty() || !HasContent(manual)) {
    s.services.windows->ErrorBox(std::string(ManualFileName) + " - not found!");
    return;
  }
  // Whether the desktop could open it is not checked.
  std::error_code error;
  if (s.shell.launcher) s.shell.launcher->OpenLocalFile(std::filesystem::absolute(manual, error).string());
}

void CommandAbout(Session& s) {
  WindowSystem& windows = *s.services.windows;
  const WindowLook& look = BuiltInWindow(PinViewer);
  // Window 3 anew at its built-in place and size: an open pin viewer is replaced.
  windows.Open(PinViewer);
  windows.Move(PinViewer, look.geometry.left, look.geometry.top);
  windows.Resize(PinViewer, look.geometry.innerWidth, look.geometry.innerHeight);
  windows.SetTitle(PinViewer, "About VIRK...");
  // Opened under viewers kept on top it could not be seen: it joins them there.
  if (s.ui.Checked(CmdViewersOnTop)) windows.SetTopmost(PinViewer, OnTop::On);
  s.shell.aboutShown = true;
  DrawAbout(s);
}

void CommandWebsite(Session& s) {
  // Until the project has a page of its own, the manual is the nearest thing.
  if (s.shell.website.empty()) {
    CommandUserManual(s);
    return;
  }
  if (s.shell.launcher) s.shell.launcher->OpenWebAddress(s.shell.website);
}

}  // namespace virk
