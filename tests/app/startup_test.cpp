#include "app_fixture.h"
#include "session/link/link.h"

namespace virk::test {
namespace {

using StartUpTest = AppTest;

struct StartCase {
  const char* name;
  const char* file;  // nullptr: no settings file
  WindowGeometry main;
  int listingWidth, listingHeight;
  bool hub, cog, pins;
  bool onTop, autoMode;
  int comNr;
};

// clang-format off
const StartCase StartCases[] = {
    {"no file", nullptr, {228, 81, 661, 516}, 650, 470, false, false, false, true, true, 6},
    {"only the group", "[Config]\r\n", {100, 80, 600, 500}, 589, 448, false, false, false, true, true, 6},
    {"zero width", "[Config]\r\nWinLeft=5\r\nWinTop=6\r\nWinWidth=0\r\nWinHeight=300\r\n",
     {228, 81, 661, 516}, 650, 470, false, false, false, true, true, 6},
    {"negative width", "[Config]\nWinWidth=-20\n", {228, 81, 661, 516}, 650, 470, false, false, false, true, true, 6},
    {"width without value", "[Config]\nWinWidth=\n", {228, 81, 661, 516}, 650, 470, false, false, false, true, true, 6},
    {"lower case", "[config]\nwinmode=3\n", {100, 80, 600, 500}, 589, 448, true, true, false, false, true, 6},
    {"blanks round equals", "[Config]\nComNr  =  4\nAutoDis=0\n", {100, 80, 600, 500}, 589, 448,
     false, false, false, true, false, 4},
    {"all viewers", "[Config]\nWinMode=71\n", {100, 80, 600, 500}, 589, 448, true, true, true, true, true, 6},
    {"no config group", "* VIRK Settings * v0.1\n[Other]\nComNr=9\nWinMode=7\n", {100, 80, 600, 500}, 589, 448,
     false, false, false, true, true, 6},
    {"byte-order mark", "\xEF\xBB\xBF[Config]\r\nWinLeft=7\r\nWinTop=8\r\nWinWidth=700\r\nWinHeight=400\r\n",
     {7, 8, 700, 400}, 689, 348, false, false, false, true, true, 6},
};
// clang-format on

TEST_F(StartUpTest, SettingsFilesGiveTheirWindowsAndMarks) {
  for (const StartCase& c : StartCases) {
    SCOPED_TRACE(c.name);
    Session fresh;
    fresh.services = s.services;
    fresh.shell.launcher = &launcher;
    windows = HeadlessWindows{};
    windows.errorSink = [this](const std::string& text) { errors.push_back(text); };
    std::filesystem::remove("VIRK.ini");
    if (c.file) WriteSettings(c.file);

    StartUp(fresh);

    const WindowGeometry g = windows.Geometry(MainWindow);
    EXPECT_EQ(g.left, c.main.left);
    EXPECT_EQ(g.top, c.main.top);
    EXPECT_EQ(g.innerWidth, c.main.innerWidth);
    EXPECT_EQ(g.innerHeight, c.main.innerHeight);
    EXPECT_EQ(fresh.shell.listingWidth, c.listingWidth);
    EXPECT_EQ(fresh.shell.listingHeight, c.listingHeight);
    EXPECT_EQ(windows.IsOpen(HubViewer), c.hub);
    EXPECT_EQ(windows.IsOpen(CogViewer), c.cog);
    EXPECT_EQ(windows.IsOpen(PinViewer), c.pins);
    for (int v : {CogViewer, HubViewer, PinViewer}) {
      if (windows.IsOpen(v)) {
        EXPECT_EQ(Window(v).topmost, c.onTop) << v;
      }
    }
    EXPECT_EQ(fresh.ui.Checked(CmdViewersOnTop), c.onTop);
    EXPECT_EQ(fresh.ui.Checked(CmdAutoMode), c.autoMode);
    EXPECT_EQ(fresh.state.comNr, c.comNr);
    EXPECT_TRUE(fresh.ui.Checked(CmdFontSize10));
    // A first start has no port yet, and says how to begin.
    EXPECT_EQ(fresh.ui.Status(StatusMessageField), c.file ? "Press F2 to connect" : HowToConnectText);
    EXPECT_EQ(fresh.shell.defaultRowColour, DefaultColour);
  }
  EXPECT_TRUE(errors.empty());  // start-up reports nothing
}

TEST_F(StartUpTest, ViewersTakeTheirStoredPlacesOrKeepTheirOwn) {
  WriteSettings(
      "[Config]\nWinMode=7\nHubLeft=10\nHubTop=20\nHubWidth=300\nHubHeight=210\n"
      "CogLeft=30\nCogTop=40\nCogWidth=0\nCogHeight=500\nPinLeft=0\nPinTop=90\n");
  StartUp(s);
  const WindowGeometry hub = windows.Geometry(HubViewer);
  EXPECT_EQ(hub.left, 10);
  EXPECT_EQ(hub.top, 20);
  EXPECT_EQ(hub.innerWidth, 300);
  EXPECT_EQ(hub.innerHeight, 210);
  // A zero width leaves the built-in place; a left edge of 0 is the screen's edge.
  EXPECT_EQ(windows.Geometry(CogViewer).left, BuiltInWindow(CogViewer).geometry.left);
  EXPECT_EQ(windows.Geometry(PinViewer).left, 0);
  EXPECT_EQ(windows.Geometry(PinViewer).top, 90);
  EXPECT_FALSE(Window(HubViewer).topmost);  // WinMode below 64
}

TEST_F(StartUpTest, CaptionsCarryTheirHintsAfterStartUp) {
  StartUp(s);
  const std::vector<std::pair<int, std::string>> changed = {
      {CmdGetAsmCode, "&Get Asm code\tF2"},
      {CmdUploadCode, "Upload code\tF11"},
      {CmdRun, "&Run\tF5"},
      {CmdStop, "Sto&p\tF6"},
      {CmdStep, "&Step\tF8"},
      {CmdStepOver, "Step &over\tF7"},
      {CmdToggleBreakpoint, "Toggle &Breakpoint\tF9"},
      {CmdToggleWatchpoint, "Toggle &Watchpoint\tShift+F9"},
      {CmdIndex, "User's Manual\tF1"},
      {CmdRunToCursor, "Run to &Cursor\tCtrl+F10"},
      {CmdStepOut, "Step O&ut\tShift+F8"},
      {CmdStepBack, "Step &Back\tShift+F7"},
      {CmdRunBack, "Run Back\tShift+F5"},
      {CmdOpenSourceFile, "Open SourceFile\tCtrl+O"},
      {CmdQuit, "&Quit\tCtrl+Q"},
  };
  for (int command = 0; command < CommandCount; ++command) {
    std::string want = BuiltCaption(command);
    for (const auto& [id, caption] : changed)
      if (id == command) want = caption;
    EXPECT_EQ(s.ui.Caption(command), want) << command;
  }
  EXPECT_EQ(BuiltCaption(CmdOpenSourceFile), "Open SourceFile");
  EXPECT_EQ(BuiltCaption(CmdViewersOnTop), "Viewers always on &Top");
}

TEST_F(StartUpTest, QuitClosesTheLinkAndLeavesTheSettingsAlone) {
  WriteSettings("[Config]\nComNr=3\n");
  StartUp(s);
  struct Line final : SerialDevice {
    int BytesWaiting() override { return 0; }
    bool Write(const std::uint8_t*, std::size_t) override { return true; }
    std::size_t Read(std::uint8_t*, std::size_t) override { return 0; }
    bool Lost() const override { return false; }
  };
  s.debugger.client.Attach(std::make_unique<Line>());
  RunCommand(s, CmdQuit);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::Requested);
  Shutdown(s);
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_EQ(Settings(), "[Config]\nComNr=3\n");
}

}  // namespace
}  // namespace virk::test
