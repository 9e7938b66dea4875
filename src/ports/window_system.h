#pragma once

#include <optional>
#include <string>
#include <vector>

namespace virk {

// The four windows are known by number everywhere.
enum WindowNumber : int { MainWindow = 0, CogViewer = 1, HubViewer = 2, PinViewer = 3, RegisterViewer = 4 };
inline constexpr int WindowCount = 5;
inline constexpr int NoWindow = -1;

// Place is the top-left corner of the outer frame; inner size is the client area
// (plus one menu-bar line for window 0).
struct WindowGeometry {
  int left = 0;
  int top = 0;
  int innerWidth = 0;
  int innerHeight = 0;
};

// Whether a window stays in front of the other windows.
enum class OnTop { Off, On };

// The part of a screen that windows may take (without panels and docks).
struct ScreenArea {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// What the core needs from the windowing layer. The Qt front end implements it;
// the headless front end and tests fake it.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // Opening an open number closes the old window first.
  virtual void Open(int window) = 0;
  virtual void Close(int window) = 0;
  virtual bool IsOpen(int window) = 0;
  // The VIRK window in the foreground, or NoWindow.
  virtual int ActiveWindow() = 0;
  virtual void Activate(int window) = 0;
  virtual void Minimise(int window) = 0;
  virtual void Restore(int window) = 0;
  virtual void SetTopmost(int window, OnTop onTop) = 0;
  virtual WindowGeometry Geometry(int window) = 0;
  virtual void Move(int window, int left, int top) = 0;
  virtual void Resize(int window, int innerWidth, int innerHeight) = 0;
  virtual void SetTitle(int window, const std::string& title) = 0;
  // The screen's available area; nothing where there is no screen.
  virtual std::optional<ScreenArea> AvailableArea() { return std::nullopt; }

  // Modal dialogs.
  virtual void ErrorBox(const std::string& text) = 0;
  virtual std::optional<std::string> InputDialog(const std::string& title, const std::string& prompt,
                                                 const std::string& initial) = 0;
  // The same with a list to pick from; the text may still be typed.
  virtual std::optional<std::string> ChoiceDialog(const std::string& title, const std::string& prompt,
                                                  const std::string& initial,
                                                  const std::vector<std::string>& choices) {
    (void)choices;
    return InputDialog(title, prompt, initial);
  }
  // Returns "" when cancelled.
  virtual std::string OpenFileDialog(const std::string& title, const std::string& initialPath,
                                     const std::string& filter) = 0;

  // Takes at most one pending window event and lets the windows process it,
  // without carrying out commands or control events. Never waits.
  virtual void TakeOnePendingEvent() = 0;
};

}  // namespace virk
