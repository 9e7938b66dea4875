#pragma once

#include <QSocketNotifier>
#include <QTimer>
#include <memory>

#include "platform/qt/cogs_window.h"
#include "platform/qt/logic_window.h"
#include "platform/qt/qt_launcher.h"
#include "platform/qt/qt_window_system.h"

namespace virk {
struct Session;
}

namespace virk::qt {

// The Qt front end of one session: its windows, the launcher, the 40 ms timer, a
// timer for the end of a timed state of the run and, while the cog runs, a notifier
// on the link. Qt's event loop is VIRK's event loop.
class QtFrontEnd {
 public:
  // Puts its window system and launcher into the session's services.
  explicit QtFrontEnd(Session& s);
  ~QtFrontEnd();

  // Start-up, the event loop until VIRK quits, and shutdown. The exit code.
  int Run();
  // The steps around the loop, for tests that drive the loop themselves.
  void Start();
  void Stop();

  QtWindowSystem& Windows() { return windows_; }
  QTimer& Timer() { return timer_; }
  QtCogsView& Cogs() { return cogs_; }
  QtLogicView& Logic() { return logic_; }

 private:
  void Tick();
  // Watches the link's descriptor while the session wants it watched.
  void FollowLink();
  void FollowDeadline();
  void LinkReadable();

  Session& s_;
  QtWindowSystem windows_;
  QtLauncher launcher_;
  QtCogsView cogs_;
  QtLogicView logic_;
  QTimer timer_;
  QTimer deadline_;
  std::unique_ptr<QSocketNotifier> linkNotifier_;
};

}  // namespace virk::qt
