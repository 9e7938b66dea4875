#include "platform/qt/qt_front_end.h"

#include <QApplication>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "session/session.h"
#include "session/shell/shell.h"
#include "session/viewers/viewer_commands.h"

namespace virk::qt {

QtFrontEnd::QtFrontEnd(Session& s)
    : s_(s),
      windows_(s),
      cogs_([this](int cog) {
        OpenCogRamViewer(s_, cog);
        windows_.AfterEvent();
      }),
      logic_(s) {
  s_.services.windows = &windows_;
  s_.services.cogs = &cogs_;
  s_.services.logic = &logic_;
  s_.shell.launcher = &launcher_;
  QApplication::setQuitOnLastWindowClosed(false);  // only window 0's close request ends VIRK
  timer_.setInterval(TimerTickMs);
  QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
  windows_.eventHandled = [this] {
    FollowLink();
    FollowDeadline();
  };
  deadline_.setSingleShot(true);
  QObject::connect(&deadline_, &QTimer::timeout, [this] { Tick(); });
}

QtFrontEnd::~QtFrontEnd() {
  timer_.stop();
  deadline_.stop();
  linkNotifier_.reset();
  windows_.eventHandled = nullptr;
  if (s_.services.windows == &windows_) s_.services.windows = nullptr;
  if (s_.shell.launcher == &launcher_) s_.shell.launcher = nullptr;
  if (s_.services.cogs == &cogs_) s_.services.cogs = nullptr;
  if (s_.services.logic == &logic_) s_.services.logic = nullptr;
}

void QtFrontEnd::Start() {
  StartUp(s_);
  timer_.start();
}

void QtFrontEnd::Stop() {
  linkNotifier_.reset();  // before shutdown closes the descriptor
  Shutdown(s_);
  timer_.stop();
}

int QtFrontEnd::Run() {
  Start();
  // A quit asked for during start-up still ends after it, as after any event.
  windows_.endLoop = [] { QCoreApplication::exit(0); };
  const int code = s_.shell.quitRequested == QuitRequest::Requested ? 0 : QApplication::exec();
  windows_.endLoop = nullptr;
  Stop();
  return code;
}

void QtFrontEnd::Tick() {
  // While a menu is open the loop handles no ticks.
  if (QApplication::activePopupWidget()) return;
  OnTimerTick(s_);
  windows_.AfterEvent();
}

void QtFrontEnd::FollowLink() {
  // Inside a handler (a dialog's loop) the descriptor waits for the handler to end.
  const int descriptor = s_.shell.handlingEvent ? -1 : WatchedLinkDescriptor(s_);
  if (descriptor < 0) {
    if (linkNotifier_) linkNotifier_->setEnabled(false);
    return;
  }
  if (!linkNotifier_ || linkNotifier_->socket() != descriptor) {
    // The old one may be the notifier whose signal is being handled.
    if (linkNotifier_) linkNotifier_.release()->deleteLater();
    linkNotifier_ = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    QObject::connect(linkNotifier_.get(), &QSocketNotifier::activated, [this] { LinkReadable(); });
  }
  linkNotifier_->setEnabled(true);
}

// A timed state of the run (a watchpoint's pause) ends on time, not at the next tick.
void QtFrontEnd::FollowDeadline() {
  const std::optional<std::int64_t> deadline = s_.debugger.execution.Deadline();
  if (!deadline || !s_.services.clock) {
    deadline_.stop();
    return;
  }
  const std::int64_t left = *deadline - s_.services.clock->NowMs();
  deadline_.start(static_cast<int>(std::clamp<std::int64_t>(left, 0, TimerTickMs)));
}

void QtFrontEnd::LinkReadable() {
  // Off until the poll is done: a dialog it opens runs a loop of its own. While a
  // menu is open reports wait, as ticks do; the first tick after it watches again.
  linkNotifier_->setEnabled(false);
  if (QApplication::activePopupWidget()) return;
  OnLinkInput(s_);
  windows_.AfterEvent();
}

}  // namespace virk::qt
