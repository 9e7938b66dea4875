#include "session/viewers/window_rules.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "session/session.h"

namespace virk {

WindowGeometry FitToScreen(WindowSystem& windows, WindowGeometry wanted) {
  const std::optional<ScreenArea> area = windows.AvailableArea();
  return area ? FitToScreen(*area, wanted) : wanted;
}

WindowGeometry FitToScreen(const ScreenArea& screen, WindowGeometry wanted) {
  const ScreenArea* area = &screen;
  if (area->width <= 0 || area->height <= 0) return wanted;
  wanted.innerWidth = std::clamp(wanted.innerWidth, 0, area->width);
  wanted.innerHeight = std::clamp(wanted.innerHeight, 0, area->height);
  // In 64 bits: a place near the limits of int must not wrap on the way.
  const auto place = [](int at, int size, int from, int extent) {
    const long long last = static_cast<long long>(from) + extent - size;
    return static_cast<int>(std::clamp(static_cast<long long>(at), static_cast<long long>(from), last));
  };
  wanted.left = place(wanted.left, wanted.innerWidth, area->left, area->width);
  wanted.top = place(wanted.top, wanted.innerHeight, area->top, area->height);
  return wanted;
}

namespace {

// The frame around the client area that the window system adds: borders and the
// title line. Only an allowance; the gaps below leave room for more.
constexpr int FrameWidth = 12;
constexpr int FrameHeight = 36;
constexpr int Gap = 6;
constexpr int CascadeStep = 28;  // about one title line

struct Box {
  int left, top, right, bottom;
  bool Meets(const Box& o) const {
    return left < o.right && o.left < right && top < o.bottom && o.top < bottom;
  }
};

Box OuterBox(const WindowGeometry& g) {
  return {g.left, g.top, g.left + g.innerWidth + FrameWidth, g.top + g.innerHeight + FrameHeight};
}

}  // namespace

void PlaceBesideMain(Session& s, int window) {
  WindowSystem* windows = s.services.windows;
  if (!windows || !windows->IsOpen(MainWindow) || !windows->IsOpen(window)) return;
  const std::optional<ScreenArea> area = windows->AvailableArea();
  if (!area || area->width <= 0 || area->height <= 0) return;
  std::vector<Box> taken = {OuterBox(windows->Geometry(MainWindow))};
  for (int w : ViewerOrder)
    if (w != window && windows->IsOpen(w)) taken.push_back(OuterBox(windows->Geometry(w)));
  const WindowGeometry self = windows->Geometry(window);
  const int width = self.innerWidth + FrameWidth;
  const int height = self.innerHeight + FrameHeight;
  const Box screen{area->left, area->top, area->left + area->width, area->top + area->height};
  const Box main = taken.front();

  // Right of window 0 first, nearest it and highest up: beside the edges of what
  // stands there already; then left of it.
  std::vector<int> right = {main.right + Gap}, left = {main.left - Gap - width}, tops = {screen.top};
  for (const Box& box : taken) {
    if (box.left >= main.right) right.push_back(box.right + Gap);
    if (box.right <= main.left) left.push_back(box.left - Gap - width);
    tops.push_back(box.bottom + Gap);
  }
  std::sort(right.begin(), right.end());
  std::sort(left.begin(), left.end(), std::greater<>());
  std::sort(tops.begin(), tops.end());
  std::vector<int> columns = right;
  columns.insert(columns.end(), left.begin(), left.end());
  for (const int x : columns) {
    if (x < screen.left || x + width > screen.right) continue;
    for (const int y : tops) {
      const Box here{x, y, x + width, y + height};
      if (y < screen.top || here.bottom > screen.bottom) continue;
      if (std::none_of(taken.begin(), taken.end(), [&](const Box& box) { return here.Meets(box); })) {
        windows->Move(window, x, y);
        return;
      }
    }
  }
  // No gap left: over the other viewers, cascaded, but still beside the listing.
  if (const int x = main.right + Gap; x + width <= screen.right) {
    const int cascade = CascadeStep * static_cast<int>(taken.size() - 1);
    windows->Move(window, x, std::max(screen.top, std::min(screen.top + cascade, screen.bottom - height)));
  }
}

void MinimiseViewers(Session& s) {
  WindowSystem* windows = s.services.windows;
  if (!windows) return;
  for (int w : ViewerOrder)
    if (windows->IsOpen(w)) windows->Minimise(w);
}

void RestoreViewers(Session& s) {
  WindowSystem* windows = s.services.windows;
  if (!windows) return;
  for (int w : ViewerOrder)
    if (windows->IsOpen(w)) windows->Restore(w);
}

}  // namespace virk
