#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ports/keys.h"

namespace virk {

// A top-level window of any program; 0 means none.
using WindowHandle = std::uint64_t;

enum class KeyDirection { Down, Up };

struct TopLevelWindow {
  WindowHandle handle = 0;
  std::string title;  // ISO 8859-1 ("?" for other characters), at most 254 characters
};

// The desktop beyond VIRK's own windows: window search, focus, synthetic keys and
// the clipboard. Titles are only read; nothing here acts on text from outside.
class Desktop {
 public:
  virtual ~Desktop() = default;
  // In stacking order, topmost first.
  virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
  virtual bool IsWindow(WindowHandle window) = 0;
  virtual std::string WindowTitle(WindowHandle window) = 0;
  virtual WindowHandle ForegroundWindow() = 0;
  virtual void SetForeground(WindowHandle window) = 0;
  // VIRK's own main window as the desktop knows it.
  virtual WindowHandle OwnMainWindow() = 0;
  virtual void SendKey(int virtualKey, KeyDirection direction) = 0;
  // The clipboard's text as 8-bit ISO 8859-1, "?" for other characters; "" if none.
  virtual std::string ClipboardText() = 0;
};

}  // namespace virk
