// VIRK with its real windows beside the stand-in IDE, on an Xvfb display of the
// test's own, with openbox and without a window manager: the fetch, the fetch
// without an IDE, the upload, and auto mode handing the simulated board's port
// to the IDE and back. Commands go in as menu picks; the models are read directly.

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "desktop_fixture.h"
#include "platform/headless/headless.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/status_fields.h"
#include "session/source/source_acquisition.h"
#include "virk_in_process.h"

namespace virk::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string DemoSource =
    "' Blinks P16.\n"
    "PUB start\n"
    "  cognew(@entry, 0)\n"
    "\n"
    "DAT\n"
    "              org       0\n"
    "kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
    "entry         mov       dira, pinmask\n"
    "loop          xor       outa, pinmask\n"
    "              jmp       #loop\n"
    "pinmask       long      |< 16";  // no line end: the editor's copy has none either

class IdeSession : public ::testing::TestWithParam<WindowManager> {
 protected:
  XServer server;
  fs::path dir, previousDirectory;
  std::string port, ideLog;
  std::unique_ptr<ChildProcess> target, ide;
  SystemClock clock;
  std::unique_ptr<VirkInProcess> virk;
  QTimer watcher;
  std::vector<std::string> boxes;
  std::set<std::string> statusTexts;  // field 1 as the status bar showed it, sampled

  void SetUp() override {
    ASSERT_EQ(server.Start(GetParam()), "");
    dir = fs::temp_directory_path() / ("virk-ide-session-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    previousDirectory = fs::current_path();
    fs::current_path(dir);  // VIRK.ini and asmsource.spin live in the working directory
    std::ofstream("demo.spin", std::ios::binary) << DemoSource << "\n";
    port = (dir / "propeller").string();
    target = std::make_unique<ChildProcess>(
        std::vector<std::string>{VIRK_BINARY_DIR "/apps/virk-target/virk-target", "--link", port,
                                 "demo.spin"},
        std::vector<std::string>{}, (dir / "target.log").string(), dir.string());
    ASSERT_TRUE(WaitFor([&] { return fs::exists(port); }, 20s)) << ReadFile((dir / "target.log").string());
  }

  void TearDown() override {
    watcher.stop();
    virk.reset();
    ide.reset();
    target.reset();
    fs::current_path(previousDirectory);
    fs::remove_all(dir);
  }

  // The stand-in IDE holding the demo source; with a port, F10 takes it.
  void StartIde(const std::string& title, std::vector<std::string> extra = {}) {
    ideLog = (dir / "ide.log").string();
    std::ofstream("ide-source.spin", std::ios::binary) << DemoSource;
    std::vector<std::string> args = {VIRK_FAKE_IDE,     "--title", title, "--source",
                                     "ide-source.spin", "--log",   ideLog};
    args.insert(args.end(), extra.begin(), extra.end());
    ide = std::make_unique<ChildProcess>(args, server.Environment(), ideLog + ".err", dir.string());
    ASSERT_TRUE(WaitFor([&] { return IdeLog().find("ready") != std::string::npos; }, 30s));
  }

  void StartVirk(int autoDis, const std::string& ideTitles = "") {
    WriteSettings(port, autoDis, ideTitles);
    virk = std::make_unique<VirkInProcess>(server.Display(), clock);
    // Runs inside every loop VIRK turns, modal boxes and the upload's waits too.
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back(box->text().toStdString());
        box->accept();
      }
      if (auto* main = virk->front->Windows().Main())
        statusTexts.insert(main->Status()->Field(1)->text().toStdString());
    });
    watcher.start();
    virk->Start();
    ASSERT_TRUE(Pump([&] { return Listed(OwnWindow()); }, 20s));
  }

  Session& S() { return virk->s; }
  x11::X11Desktop& Desktop() { return *virk->desktop; }
  WindowHandle OwnWindow() { return virk->OwnWindow(); }
  WindowHandle IdeWindow(const std::string& title = "BST - demo.spin") {
    for (const auto& w : Desktop().TopLevelWindows())
      if (w.title == title) return w.handle;
    return 0;
  }
  bool Listed(WindowHandle window) {
    for (const auto& w : Desktop().TopLevelWindows())
      if (w.handle == window) return true;
    return false;
  }
  std::string IdeLog() const { return ReadFile(ideLog); }
  bool IdeLogged(const std::string& line) const { return IdeLog().find(line + "\n") != std::string::npos; }

  void Menu(int command) { virk->front->Windows().Command(command); }

  // As the user would: the window manager's minimise, or without one a window
  // dragged down to a strip.
  void MinimiseVirk() {
    const std::string id = std::to_string(OwnWindow());
    const std::string how =
        GetParam() == WindowManager::Openbox ? "windowminimize " + id : "windowsize " + id + " 661 100";
    ASSERT_EQ(server.Xdotool(how), 0);
  }
  void RestoreVirk() {
    if (GetParam() == WindowManager::Openbox) {
      Desktop().SetForeground(OwnWindow());
    } else {
      ASSERT_EQ(server.Xdotool("windowsize " + std::to_string(OwnWindow()) + " 661 516"), 0);
    }
  }
  // F10 to the IDE, as the user loading the chip from it.
  void LoadFromIde() {
    Desktop().SetForeground(IdeWindow());
    ASSERT_TRUE(Pump([&] { return Desktop().ForegroundWindow() == IdeWindow(); }, 10s));
    Desktop().SendKey(KeyF10, KeyDirection::Down);
    Desktop().SendKey(KeyF10, KeyDirection::Up);
  }

  // F11 with an IDE of this title: it loads the chip, then VIRK fetches from it.
  void UploadFrom(const std::string& title, const std::string& ideTitles, const std::string& virkTitle) {
    StartIde(title, {"--port", port});
    StartVirk(1, ideTitles);

    Menu(CmdUploadCode);

    EXPECT_TRUE(IdeLogged("F10")) << IdeLog();
    EXPECT_TRUE(IdeLogged("port taken")) << IdeLog();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(S().state.ideWindow, IdeWindow(title));
    EXPECT_EQ(ReadFile("asmsource.spin"), DemoSource + "\r\n");
    ExpectListingOfDemo(virkTitle);
  }

  void ExpectListingOfDemo(const std::string& title = "VIRK - demo.spin") {
    EXPECT_EQ(S().ui.Title(), title);
    ASSERT_GT(S().listing.RowCount(), 0);
    bool entry = false;
    for (int row = 0; row < S().listing.RowCount(); ++row)
      if (S().listing.RowText(row, 1).find("entry") == 0)
        entry = S().listing.RowText(row, 0).rfind("00C ", 0) == 0;
    EXPECT_TRUE(entry) << "the row of entry shows cog address 00C";
    EXPECT_TRUE(S().debugger.client.Connected());
    EXPECT_EQ(S().debugger.mirror.programCounter, ProgramStart);
  }
};

TEST_P(IdeSession, GetAsmCodeFetchesTheIdesTextAndEndsItsSelection) {
  StartIde("BST - demo.spin");
  StartVirk(1);

  Menu(CmdGetAsmCode);

  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(ReadFile("asmsource.spin"), DemoSource + "\r\n");
  EXPECT_EQ(S().state.sourcePath, "asmsource.spin");
  EXPECT_EQ(S().state.ideWindow, IdeWindow());
  ExpectListingOfDemo();
  // Ctrl+A selected everything; Right and Left took the selection away again.
  const std::string selectAll = "selection " + std::to_string(DemoSource.size());
  ASSERT_TRUE(WaitFor([&] { return IdeLogged("selection 0"); }, 10s)) << IdeLog();
  EXPECT_LT(IdeLog().find(selectAll + "\n"), IdeLog().rfind("selection 0\n")) << IdeLog();
  EXPECT_EQ(Desktop().ForegroundWindow(), OwnWindow());
}

TEST_P(IdeSession, GetAsmCodeWithoutAnIdeKeepsTheListingAndSaysSo) {
  StartIde("BST - demo.spin");
  StartVirk(1);
  Menu(CmdGetAsmCode);
  ExpectListingOfDemo();
  const int rows = S().listing.RowCount();
  const std::string title = S().ui.Title();
  // The IDE is closed; another program holds something else on the clipboard.
  ide.reset();
  StartIde("Notes", {"--clipboard", "not a source"});

  Menu(CmdGetAsmCode);

  EXPECT_EQ(boxes, std::vector<std::string>{"Propeller IDE not found"});
  EXPECT_EQ(S().state.ideWindow, 0u);
  EXPECT_EQ(ReadFile("asmsource.spin"), DemoSource + "\r\n");
  EXPECT_EQ(S().state.sourcePath, "asmsource.spin");
  EXPECT_EQ(S().listing.RowCount(), rows);
  EXPECT_EQ(S().ui.Title(), title);
  EXPECT_EQ(virk->front->Windows().Main()->windowTitle().toStdString(), title);
  EXPECT_EQ(virk->front->Windows().Main()->Status()->Field(1)->text().toStdString(), IdeNotFoundStatus);
}

TEST_P(IdeSession, UploadLetsTheIdeLoadThenFetchesAndReloads) {
  StartIde("BST - demo.spin", {"--port", port});
  StartVirk(1);
  Menu(CmdGetAsmCode);
  ASSERT_TRUE(S().debugger.client.Connected());
  fs::remove("asmsource.spin");

  Menu(CmdUploadCode);

  // The port was free when the IDE asked for it, and VIRK had it back afterwards.
  EXPECT_TRUE(IdeLogged("F10")) << IdeLog();
  EXPECT_TRUE(IdeLogged("port taken")) << IdeLog();
  EXPECT_TRUE(IdeLogged("port released")) << IdeLog();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(ReadFile("asmsource.spin"), DemoSource + "\r\n");
  ExpectListingOfDemo();
  EXPECT_TRUE(statusTexts.count("Upload...")) << "the wait says what it waits for";
  EXPECT_NE(S().ui.Status(StatusMessageField), "Upload...");
}

TEST_P(IdeSession, AutoModeHandsThePortToTheIdeWhileVirkIsMinimised) {
  StartIde("BST - demo.spin", {"--port", port});
  StartVirk(1);
  Menu(CmdGetAsmCode);
  Menu(CmdCogViewer);
  ASSERT_TRUE(S().debugger.client.Connected());
  QWidget* viewer = virk->front->Windows().Frame(CogViewer);
  ASSERT_NE(viewer, nullptr);

  MinimiseVirk();
  ASSERT_TRUE(Pump([&] { return S().shell.minimisedMark != MinimisedState::Restored; }, 20s));
  EXPECT_FALSE(S().debugger.client.Connected());
  EXPECT_FALSE(S().ui.Checked(CmdComOpenClose));
  EXPECT_TRUE(viewer->isMinimized());

  LoadFromIde();
  ASSERT_TRUE(Pump([&] { return IdeLogged("port released"); }, 20s)) << IdeLog();
  EXPECT_TRUE(IdeLogged("port taken")) << IdeLog();
  fs::remove("asmsource.spin");

  RestoreVirk();
  ASSERT_TRUE(Pump([&] { return S().shell.minimisedMark == MinimisedState::Restored; }, 30s));
  EXPECT_TRUE(S().ui.Checked(CmdComOpenClose));
  EXPECT_EQ(ReadFile("asmsource.spin"), DemoSource + "\r\n");  // fetched again
  ExpectListingOfDemo();
  EXPECT_FALSE(viewer->isMinimized());
  EXPECT_TRUE(boxes.empty()) << boxes.front();

  // VIRK holds the port again.
  LoadFromIde();
  EXPECT_TRUE(Pump([&] { return IdeLog().find("port busy") != std::string::npos; }, 20s)) << IdeLog();
}

TEST_P(IdeSession, WithoutAutoModeThePortStaysWithVirk) {
  StartIde("BST - demo.spin", {"--port", port});
  StartVirk(0);
  Menu(CmdGetAsmCode);
  ASSERT_TRUE(S().debugger.client.Connected());

  MinimiseVirk();
  ASSERT_TRUE(Pump([&] { return S().shell.minimisedMark != MinimisedState::Restored; }, 20s));
  EXPECT_TRUE(S().debugger.client.Connected());
  LoadFromIde();
  EXPECT_TRUE(Pump([&] { return IdeLog().find("port busy") != std::string::npos; }, 20s)) << IdeLog();
  EXPECT_FALSE(IdeLogged("port taken"));

  fs::remove("asmsource.spin");
  RestoreVirk();
  ASSERT_TRUE(Pump([&] { return S().shell.minimisedMark == MinimisedState::Restored; }, 30s));
  EXPECT_TRUE(S().debugger.client.Connected());
  EXPECT_FALSE(fs::exists("asmsource.spin"));  // nothing fetched
}

// The IDEs beyond the first two, found as those are, with their file names.
TEST_P(IdeSession, UploadFindsPropellerIde) {
  UploadFrom("demo.spin - PropellerIDE", "", "VIRK - demo.spin");
}

TEST_P(IdeSession, UploadFindsSpinToolsIde) { UploadFrom("Spin Tools IDE 0.45", "", "VIRK"); }

TEST_P(IdeSession, UploadFindsAnIdeOfTheUsersOwnPattern) {
  UploadFrom("demo.spin ~ MyIDE", "Other*|%f ~ MyIDE", "VIRK - demo.spin");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, IdeSession,
                         ::testing::Values(WindowManager::Openbox, WindowManager::None),
                         [](const auto& info) {
                           return info.param == WindowManager::Openbox ? "Openbox" : "NoWindowManager";
                         });

}  // namespace
}  // namespace virk::test
