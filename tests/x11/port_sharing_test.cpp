// The tick's minimised and restored tests on fakes: thresholds, auto mode, the
// refetch and the reload. The same paths run against a real window manager and
// port in the Xvfb tests.

#include "session/shell/port_sharing.h"

#include "core/commands.h"
#include "fake_desktop.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"

namespace virk::test {
namespace {

constexpr WindowHandle Own = 1, Ide = 0x40;
const std::string DemoSource = "DAT\r\n        org 0\r\nentry   mov a, #1\r\na       long 0\r\n";

class PortSharingTest : public FakeDesktopTest {
 protected:
  void SetUp() override {
    FakeDesktopTest::SetUp();
    desktop.windows = {{Own, "VIRK"}, {Ide, "BST - demo.spin"}};
    desktop.clipboard = DemoSource;
    windows.Open(CogViewer);
    windows.Open(PinViewer);
  }
  void Height(int innerHeight) { windows.Resize(MainWindow, 661, innerHeight); }
  void Tick(int innerHeight) {
    Height(innerHeight);
    PortSharingTick(s);
  }
  bool ViewersMinimised() {
    return windows.windows[CogViewer].minimised && windows.windows[PinViewer].minimised;
  }
  bool ViewersRestored() {
    return !windows.windows[CogViewer].minimised && !windows.windows[PinViewer].minimised;
  }
  void WriteFile(const std::string& name, const std::string& text) {
    std::ofstream((dir / name).string(), std::ios::binary) << text;
  }
};

TEST_F(PortSharingTest, HeightsBetweenTheThresholdsChangeNothing) {
  struct Step {
    int height;
    bool markAfter;
  };
  // From Normal: only below 120 minimises; from Minimised: only above 180 restores.
  const std::vector<Step> steps = {{516, false}, {150, false}, {120, false}, {119, true},
                                   {150, true},  {180, true},  {181, false}, {100, true}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.height);
    Tick(step.height);
    EXPECT_EQ(s.shell.minimisedMark != MinimisedState::Restored, step.markAfter);
    EXPECT_EQ(ViewersMinimised(), step.markAfter);
  }
}

TEST_F(PortSharingTest, MinimiseReleasesThePortOnlyInAutoMode) {
  struct Case {
    bool autoMode;
    bool linkOpen;
    bool linkAfter;
    bool markAfter;  // check mark of "Com &Open/Close"
  };
  const std::vector<Case> cases = {
      {true, true, false, false}, {false, true, true, true}, {true, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "auto " << c.autoMode << " link " << c.linkOpen);
    s.ui.SetChecked(CmdAutoMode, c.autoMode);
    if (c.linkOpen) OpenLink(s);
    if (!c.linkOpen) CloseLink(s), s.ui.SetChecked(CmdComOpenClose, false);
    Tick(40);
    EXPECT_EQ(s.debugger.client.Connected(), c.linkAfter);
    EXPECT_EQ(s.ui.Checked(CmdComOpenClose), c.markAfter);
    EXPECT_TRUE(ViewersMinimised());
    Tick(516);
    CloseLink(s);
  }
}

TEST_F(PortSharingTest, RestoreInAutoModeRetakesThePortRefetchesAndReloads) {
  s.ui.SetChecked(CmdAutoMode, true);
  desktop.clipboard = "old\r\n";
  CommandGetAsmCode(s);
  ASSERT_EQ(s.state.sourcePath, AsmSourcePath());
  Tick(40);
  ASSERT_FALSE(s.debugger.client.Connected());
  desktop.clipboard = DemoSource;  // edited in the IDE meanwhile
  log.events.clear();

  Tick(516);

  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(s.ui.Checked(CmdComOpenClose));
  EXPECT_EQ(Slurp(AsmSourcePath()), DemoSource + "\r\n");
  EXPECT_GT(s.listing.RowCount(), 0);
  EXPECT_EQ(s.ui.Title(), "VIRK - demo.spin");
  EXPECT_EQ(s.debugger.mirror.programCounter, ProgramStart);
  // One open only: the reload does not open the link a second time.
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "port opened"), 1);
  const auto& e = log.events;
  EXPECT_LT(std::find(e.begin(), e.end(), "port opened"), std::find(e.begin(), e.end(), "clipboard"));
  EXPECT_TRUE(ViewersRestored());
  EXPECT_EQ(s.shell.minimisedMark, MinimisedState::Restored);
}

TEST_F(PortSharingTest, RestoreReloadsAFileWithoutTouchingTheIde) {
  s.ui.SetChecked(CmdAutoMode, true);
  WriteFile("prog.spin", DemoSource);
  s.state.sourcePath = (dir / "prog.spin").string();
  Tick(40);
  Tick(516);
  EXPECT_TRUE(log.Keys().empty());
  EXPECT_GT(s.listing.RowCount(), 0);
  EXPECT_EQ(s.ui.Title(), "VIRK - prog.spin");
}

TEST_F(PortSharingTest, RestoreWithoutASourceOnlyOpensThePort) {
  s.ui.SetChecked(CmdAutoMode, true);
  Tick(40);
  Tick(516);
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(log.Keys().empty());
  EXPECT_EQ(s.ui.Title(), "VIRK");
  EXPECT_TRUE(ViewersRestored());
}

TEST_F(PortSharingTest, RestoreWithThePortStillHeldReloadsWithoutALink) {
  s.ui.SetChecked(CmdAutoMode, true);
  WriteFile("prog.spin", DemoSource);
  s.state.sourcePath = (dir / "prog.spin").string();
  Tick(40);
  port.available = false;
  Tick(516);
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_EQ(boxes,
            std::vector<std::string>{"COM port not found\n/dev/ttyUSB5 is busy: another program holds it."});
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  EXPECT_GT(s.listing.RowCount(), 0);
  EXPECT_EQ(port.opens, 1);
}

TEST_F(PortSharingTest, AutoModeOffKeepsThePortAndReloadsNothing) {
  s.ui.SetChecked(CmdAutoMode, false);
  WriteFile("prog.spin", DemoSource);
  s.state.sourcePath = (dir / "prog.spin").string();
  OpenLink(s);
  Tick(40);
  Tick(516);
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_EQ(s.listing.RowCount(), 0);
  EXPECT_EQ(port.opens, 1);
  EXPECT_TRUE(ViewersRestored());
}

TEST_F(PortSharingTest, AutoModeCommandOnlyFlipsItsMark) {
  s.ui.SetChecked(CmdAutoMode, true);
  CommandAutoMode(s);
  EXPECT_FALSE(s.ui.Checked(CmdAutoMode));
  CommandAutoMode(s);
  EXPECT_TRUE(s.ui.Checked(CmdAutoMode));
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace virk::test
