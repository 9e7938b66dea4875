// A first start as a new user meets it: window 0 sized for the screen, the viewers
// beside it, how to connect, and the sources opened last.
#include <string>
#include <vector>

#include "app_fixture.h"
#include "session/link/link.h"
#include "session/shell/settings.h"
#include "session/source/source_acquisition.h"

namespace virk::test {
namespace {

using FirstStartTest = AppTest;

// The outer frames as the tiling reckons them: borders and a title line.
struct Box {
  int left, top, right, bottom;
};
Box Outer(const WindowGeometry& g) {
  return {g.left, g.top, g.left + g.innerWidth + 12, g.top + g.innerHeight + 36};
}
bool Overlap(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

TEST(FirstStartWindow, FitsTheScreenAndLeavesAColumnForTheViewers) {
  const struct {
    ScreenArea area;
    int atLeast;      // the width the address, instruction and commented source need
    bool viewerRoom;  // a viewer column beside it
  } cases[] =
      {
          {{0, 0, 1280, 800}, 860, true},   {{0, 0, 1600, 1000}, 1040, true},
          {{0, 0, 1920, 1080}, 1040, true}, {{100, 30, 2560, 1410}, 1040, true},
          {{0, 0, 800, 600}, 661, false},  // too small for both: the window as built
      };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.area.width) + "x" + std::to_string(c.area.height));
    const WindowGeometry g = FirstStartMainWindow(c.area);
    EXPECT_GE(g.innerWidth, c.atLeast);
    EXPECT_GE(g.innerHeight, 516);
    EXPECT_GE(g.left, c.area.left);
    EXPECT_GE(g.top, c.area.top);
    EXPECT_LE(g.left + g.innerWidth, c.area.left + c.area.width);
    EXPECT_LE(g.top + g.innerHeight, c.area.top + c.area.height);
    // The COG RAM viewer fits beside it.
    if (c.viewerRoom) {
      EXPECT_GE(c.area.left + c.area.width - (g.left + g.innerWidth + 12),
                BuiltInWindow(CogViewer).geometry.innerWidth + 12);
    }
  }
}

// Every viewer opened on a first start stands beside window 0, on the screen; where
// the screen has room, none over another.
TEST_F(FirstStartTest, ViewersOpenBesideWindowZeroAndEachOther) {
  for (const ScreenArea area : {ScreenArea{0, 0, 1920, 1080}, ScreenArea{0, 0, 1280, 800}}) {
    SCOPED_TRACE(area.width);
    windows = HeadlessWindows{};
    windows.availableArea = area;
    StartUp(s);
    const WindowGeometry main = windows.Geometry(MainWindow);
    EXPECT_EQ(main.innerWidth, FirstStartMainWindow(area).innerWidth);
    std::vector<Box> placed = {Outer(main)};
    const bool room = area.width >= 1920;
    const std::vector<int> viewers = {CogViewer, RegisterViewer, HubViewer, PinViewer};
    for (const int viewer : viewers) {
      const int command = viewer == CogViewer        ? CmdCogViewer
                          : viewer == RegisterViewer ? CmdRegisters
                          : viewer == HubViewer      ? CmdHubViewer
                                                     : CmdPinViewer;
      RunCommand(s, command);
      const Box box = Outer(windows.Geometry(viewer));
      EXPECT_GE(box.left, area.left) << viewer;
      EXPECT_LE(box.right, area.left + area.width) << viewer;
      EXPECT_LE(box.bottom, area.top + area.height) << viewer;
      EXPECT_FALSE(Overlap(box, placed.front())) << viewer;
      if (room) {
        for (const Box& other : placed) EXPECT_FALSE(Overlap(box, other)) << viewer;
      }
      placed.push_back(box);
    }
    for (const int viewer : viewers) windows.Close(viewer);
  }
}

// No settings file: no port is anybody's choice yet, so connecting says how to
// begin instead of failing on the built-in port number.
TEST_F(FirstStartTest, ConnectingWithoutAChosenPortSaysHowToBegin) {
  StartUp(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), HowToConnectText);
  RunCommand(s, CmdComOpenClose);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  EXPECT_EQ(s.ui.Status(StatusMessageField), HowToConnectText);
  // Once a port is chosen, a missing one is an error as before.
  windows.inputAnswers.push_back("/dev/virk-no-such-port");
  RunCommand(s, CmdComPort);
  RunCommand(s, CmdComOpenClose);
  EXPECT_EQ(errors, std::vector<std::string>{"COM port not found\n/dev/virk-no-such-port"});
}

TEST_F(FirstStartTest, SimulateWithoutASimulatorSaysSo) {
  StartUp(s);
  windows.fileAnswers.push_back("never.spin");
  RunCommand(s, CmdSimulate);
  EXPECT_EQ(errors, std::vector<std::string>{NoSimulatorText});
  EXPECT_EQ(windows.fileAnswers.size(), 1u);  // no dialog was shown
}

// The sources opened last, newest first, in File's menu, opened again by their
// command and kept by "&SaveSettings" for the next start.
TEST_F(FirstStartTest, RecentFilesAreOfferedOpenedAndSaved) {
  StartUp(s);
  for (int slot = 0; slot < RecentFileCount; ++slot) EXPECT_EQ(s.ui.Caption(CmdRecentFile1 + slot), "");
  const std::string a = dir.Write("a.spin", "DAT\n org 0\nx nop\n");
  const std::string b = dir.Write("b.spin", "DAT\n org 0\ny nop\n");
  for (const std::string& path : {a, b}) {
    windows.fileAnswers.push_back(path);
    RunCommand(s, CmdOpenSourceFile);
  }
  EXPECT_EQ(s.ui.Caption(CmdRecentFile1), "&1 b.spin");
  EXPECT_EQ(s.ui.Caption(CmdRecentFile1 + 1), "&2 a.spin");
  EXPECT_EQ(s.ui.Caption(CmdRecentFile1 + 2), "");

  RunCommand(s, CmdRecentFile1 + 1);
  EXPECT_EQ(s.state.sourcePath, a);
  EXPECT_EQ(s.ui.Title(), "VIRK - a.spin");
  EXPECT_EQ(s.ui.Caption(CmdRecentFile1), "&1 a.spin");  // the one opened moves to the top
  EXPECT_EQ(s.ui.Caption(CmdRecentFile1 + 1), "&2 b.spin");

  RunCommand(s, CmdSaveSettings);
  const std::string saved = Settings();
  EXPECT_NE(saved.find("\r\nRecent1=" + a + "\r\nRecent2=" + b + "\r\n"), std::string::npos) << saved;
  Session next;
  next.services = s.services;
  StartUp(next);
  EXPECT_EQ(next.shell.recentFiles, (std::vector<std::string>{a, b}));
  EXPECT_EQ(next.ui.Caption(CmdRecentFile1), "&1 a.spin");
}

}  // namespace
}  // namespace virk::test
