#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell_fakes.h"
#include "core/commands.h"
#include "listing/temp_dir.h"
#include "platform/headless/headless.h"
#include "platform/qt/debug_toolbar.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_front_end.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::test {

// Runs `answer` on the next modal dialog of type T that opens (from inside its loop).
template <typename T = QWidget>
void OnNextDialog(std::function<void(T*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

// A message box that no test answers would hold the test in its loop until the run's time-out:
// one still open after a few seconds fails the test with its text and is closed. The boxes a
// test expects are answered within milliseconds (OnNextDialog).
class UnansweredBoxWatch {
 public:
  void Start() {
    timer_ = std::make_unique<QTimer>();
    timer_->setInterval(100);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box != openBox_) {
        openBox_ = box;
        openSince_.start();
      } else if (box && openSince_.elapsed() > 3000) {
        ADD_FAILURE() << "a message box nobody answered: " << box->text().toStdString();
        box->reject();
      }
    });
    timer_->start();
  }

 private:
  std::unique_ptr<QTimer> timer_;
  QMessageBox* openBox_ = nullptr;
  QElapsedTimer openSince_;
};

// A session on the real Qt windows (offscreen), in a working directory of its own.
// Start() runs start-up; the settings file, if any, is written before.
class GuiTest : public ::testing::Test {
 protected:
  GuiTest() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Path());
    s.services.clock = &clock;
    s.services.desktop = &desktop;
  }
  ~GuiTest() override {
    front.reset();
    std::filesystem::current_path(previous_);
  }

  void Start() {
    boxWatch_.Start();
    front = std::make_unique<qt::QtFrontEnd>(s);
    s.shell.launcher = &launcher;  // nothing may reach the real desktop
    front->Start();
    QApplication::processEvents();
  }
  qt::QtWindowSystem& Windows() { return front->Windows(); }
  qt::MainFrame& Main() { return *Windows().Main(); }
  QWidget* Frame(int window) { return Windows().Frame(window); }
  // The listing's place and size as the shell gives it, less the toolbar's line.
  QRect ListingRect(int width, int height) {
    const QToolBar* toolbar = Main().Toolbar();
    return QRect(5, 5, width, height - (toolbar->isHidden() ? 0 : toolbar->sizeHint().height()));
  }
  bool Activate(int window) {
    Windows().Activate(window);
    return QTest::qWaitForWindowActive(Frame(window));
  }
  TempDir dir;
  Session s;
  NoSleepClock clock;
  NullDesktop desktop;
  RecordingLauncher launcher;
  std::unique_ptr<qt::QtFrontEnd> front;

 private:
  std::filesystem::path previous_;
  UnansweredBoxWatch boxWatch_;
};

}  // namespace virk::test
