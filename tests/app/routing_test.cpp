#include "app_fixture.h"
#include "ports/keys.h"
#include "viewers/viewers.h"

namespace virk::test {
namespace {

class RoutingTest : public AppTest {
 protected:
  RoutingTest() { StartUp(s); }
};

TEST_F(RoutingTest, ShortcutKeysInAViewerBringWindowZeroForwardAndAct) {
  struct Case {
    int active, key, activeAfter;
    RunMode runAfter;
  };
  const Case cases[] = {
      {CogViewer, KeyF5, MainWindow, RunMode::Running},
      {HubViewer, KeyF6, MainWindow, RunMode::Stopped},
      {PinViewer, KeyF12, MainWindow, RunMode::Stopped},     // F12 has no command
      {CogViewer, KeyF12 + 1, CogViewer, RunMode::Stopped},  // F13 is no key of VIRK's
      {CogViewer, KeyPause, MainWindow, RunMode::Stopped},
      {MainWindow, KeyF5, MainWindow, RunMode::Stopped},  // window 0's own shortcut takes it
  };
  for (const Case& c : cases) {
    windows.active = c.active;
    OnKeyDown(s, c.key);
    EXPECT_EQ(windows.active, c.activeAfter) << c.active << " " << c.key;
    EXPECT_EQ(s.debugger.execution.RunModeNumber(), c.runAfter) << c.active << " " << c.key;
  }
}

TEST_F(RoutingTest, CloseRequestClosesTheWindowInFront) {
  RunCommand(s, CmdCogViewer);
  RunCommand(s, CmdPinViewer);
  windows.active = CogViewer;
  OnCloseRequest(s, MainWindow);  // the active window counts, not the one asked
  EXPECT_FALSE(windows.IsOpen(CogViewer));
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  // With no VIRK window in front, the window asked to close is taken.
  windows.active = NoWindow;
  OnCloseRequest(s, PinViewer);
  EXPECT_FALSE(windows.IsOpen(PinViewer));
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  windows.active = MainWindow;
  OnCloseRequest(s, MainWindow);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::Requested);
}

TEST_F(RoutingTest, ResizeIsRoutedByTheResizedWindowWhicheverIsActive) {
  RunCommand(s, CmdCogViewer);
  RunCommand(s, CmdHubViewer);
  windows.active = MainWindow;  // the window manager's resize leaves the focus where it was
  windows.Resize(CogViewer, 400, 500);
  OnResize(s, CogViewer);
  EXPECT_EQ(s.viewers.cog.Controls()[0].width, 390);
  EXPECT_EQ(s.viewers.cog.Controls()[1].y, 472);
  windows.Resize(HubViewer, 300, 400);
  OnResize(s, HubViewer);
  EXPECT_EQ(s.viewers.hub.Controls()[3].height, 365);
  EXPECT_EQ(s.shell.listingWidth, 650);  // window 0 was not resized

  windows.active = CogViewer;
  windows.Resize(MainWindow, 600, 500);
  OnResize(s, MainWindow);
  EXPECT_EQ(s.shell.listingWidth, 589);
  EXPECT_EQ(s.shell.listingHeight, 448);

  RunCommand(s, CmdAbout);
  windows.Resize(PinViewer, 282, 100);
  OnResize(s, PinViewer);
  EXPECT_EQ(s.shell.about.height, 100);
  EXPECT_EQ(s.shell.about.strokes.back().y, 99);

  RunCommand(s, CmdPinViewer);
  windows.Resize(PinViewer, 300, 200);
  s.viewers.pins.Reset();
  OnResize(s, PinViewer);
  EXPECT_EQ(s.shell.about.height, 100);  // the pin picture is drawn instead
  EXPECT_NE(s.viewers.pins.Picture().width, 0);
}

TEST_F(RoutingTest, ListingEventsRunTheModifiedInstructionCheck) {
  s.listing.AppendRow("", "org 0");
  s.listing.AppendRow("00C 00000000", "x  jmp #0-0");
  s.listing.AppendRow("00D 00000000", "y  nop");
  OnListingClick(s, 1, ListingHit::CheckBox);
  EXPECT_EQ(s.listing.RowState(1), RowChecked);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Don't set Breakpoints on modified instructions");
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Back, 1), WarningColour);

  OnListingClick(s, 2, ListingHit::AddressText);
  EXPECT_EQ(s.listing.SelectedRow(), 2);
  OnListingClick(s, 1, ListingHit::OtherCell);  // any cell selects its row
  EXPECT_EQ(s.listing.SelectedRow(), 1);
  OnListingClick(s, -1, ListingHit::Nowhere);
  EXPECT_EQ(s.listing.SelectedRow(), -1);

  s.listing.SetRowState(1, 0);
  OnControlEvent(s, ListingControl, ViewerEventClick);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "");
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Back, 1), DefaultColour);
}

TEST_F(RoutingTest, ViewerControlsReachTheViewersAndTheIgnoredOnesDoNot) {
  RunCommand(s, CmdHubViewer);
  const std::string start = s.viewers.hub.Address();
  for (int ignored : {3, 7, 8, 10, 13, 99}) OnControlEvent(s, ignored, ViewerEventClick);
  EXPECT_EQ(s.viewers.hub.Address(), start);
  OnControlEvent(s, HubPageUpControl, ViewerEventClick);
  EXPECT_NE(s.viewers.hub.Address(), start);
}

TEST_F(RoutingTest, EventsDuringAHandlerAreDropped) {
  s.shell.handlingEvent = true;  // as inside a dialog or the watchpoint pause
  RunCommand(s, CmdQuit);
  windows.active = CogViewer;
  OnKeyDown(s, KeyF5);
  OnListingClick(s, -1, ListingHit::Nowhere);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  EXPECT_EQ(windows.active, CogViewer);
  s.shell.handlingEvent = false;
  RunCommand(s, CmdQuit);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::Requested);
}

TEST_F(RoutingTest, UnknownCommandsDoNothing) {
  RunCommand(s, -1);
  RunCommand(s, CommandCount);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  EXPECT_FALSE(s.shell.handlingEvent);
}

}  // namespace
}  // namespace virk::test
