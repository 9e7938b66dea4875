// VIRK's own windows as the user meets them under a window manager (openbox on an
// Xvfb of the test's own): a viewer resized by the window manager lays itself out,
// and message boxes and the About screen open above the viewers kept on top.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "desktop_fixture.h"
#include "platform/headless/headless.h"
#include "platform/qt/cog_viewer_window.h"
#include "virk_in_process.h"

namespace virk::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class WindowsSession : public ::testing::Test {
 protected:
  XServer server;
  fs::path dir, previousDirectory;
  SystemClock clock;
  std::unique_ptr<VirkInProcess> virk;

  void SetUp() override {
    ASSERT_EQ(server.Start(WindowManager::Openbox), "");
    dir = fs::temp_directory_path() / ("virk-windows-session-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    previousDirectory = fs::current_path();
    fs::current_path(dir);
    WriteSettings((dir / "no-port").string(), 0);
    virk = std::make_unique<VirkInProcess>(server.Display(), clock);
    virk->Start();
    ASSERT_TRUE(Pump([&] { return Mapped(MainWindow); }, 20s));
  }

  void TearDown() override {
    virk.reset();
    fs::current_path(previousDirectory);
    fs::remove_all(dir);
  }

  QWidget* Frame(int window) { return virk->front->Windows().Frame(window); }
  bool Mapped(int window) {
    for (const auto& w : virk->desktop->TopLevelWindows())
      if (Frame(window) && w.handle == static_cast<WindowHandle>(Frame(window)->winId())) return true;
    return false;
  }
  void Menu(int command) { virk->front->Windows().Command(command); }
  void Xdotool(const std::string& arguments) { ASSERT_EQ(server.Xdotool(arguments), 0) << arguments; }
  // Where a title stands in the window manager's stacking order, 0 on top.
  int StackPlace(const std::string& title) {
    const auto windows = virk->desktop->TopLevelWindows();
    for (std::size_t i = 0; i < windows.size(); ++i)
      if (windows[i].title == title) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(WindowsSession, AViewerResizedByTheWindowManagerLaysItselfOut) {
  Menu(CmdCogViewer);
  ASSERT_TRUE(Pump([&] { return Mapped(CogViewer); }, 10s));
  virk->front->Windows().Activate(MainWindow);
  ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == Frame(MainWindow); }, 10s));
  auto* cog = Frame(CogViewer)->findChild<qt::CogViewerWindow*>();
  ASSERT_NE(cog, nullptr);

  // Window 0 keeps the focus while the window manager sizes the viewer.
  Xdotool("windowsize " + std::to_string(Frame(CogViewer)->winId()) + " 400 500");

  ASSERT_TRUE(Pump([&] { return Frame(CogViewer)->height() == 500; }, 10s));
  EXPECT_TRUE(Pump([&] { return cog->UpdateButton()->y() == 500 - 28; }, 5s)) << cog->UpdateButton()->y();
  EXPECT_EQ(cog->List()->width(), 400 - 10);
  EXPECT_EQ(cog->List()->height(), 500 - 47);
  EXPECT_EQ(cog->Entry()->y(), 500 - 23);
  EXPECT_EQ(virk->s.shell.listingWidth, 661 - 11) << "window 0 was not resized";
}

TEST_F(WindowsSession, BoxesAndTheAboutScreenOpenAboveTheViewersOnTop) {
  Menu(CmdViewersOnTop);
  ASSERT_TRUE(virk->s.ui.Checked(CmdViewersOnTop));
  Menu(CmdCogViewer);
  Menu(CmdHubViewer);
  ASSERT_TRUE(Pump([&] { return Mapped(CogViewer) && Mapped(HubViewer); }, 10s));
  virk->front->Windows().Activate(MainWindow);
  ASSERT_TRUE(Pump([&] { return QApplication::activeWindow() == Frame(MainWindow); }, 10s));

  // The manual is missing: its "Error" box is looked at while it is open.
  int boxPlace = -1, cogPlace = -1, hubPlace = -1;
  QTimer watcher;
  watcher.setInterval(50);
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || StackPlace("Error") < 0) return;
    // Give the window manager a moment to stack the new window.
    static int looks = 0;
    if (++looks < 5) return;
    boxPlace = StackPlace("Error");
    cogPlace = StackPlace("COG RAM viewer");
    hubPlace = StackPlace("MainRAM viewer");
    box->accept();
  });
  watcher.start();
  Menu(CmdIndex);
  watcher.stop();
  ASSERT_GE(boxPlace, 0);
  EXPECT_LT(boxPlace, cogPlace) << "the box stands above the viewers";
  EXPECT_LT(boxPlace, hubPlace);

  Menu(CmdAbout);
  ASSERT_TRUE(Pump([&] { return StackPlace("About VIRK...") >= 0; }, 10s));
  EXPECT_TRUE(Pump(
      [&] {
        const int about = StackPlace("About VIRK...");
        return about < StackPlace("COG RAM viewer") && about < StackPlace("MainRAM viewer");
      },
      5s))
      << "About stands above the viewers";
}

}  // namespace
}  // namespace virk::test
