#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <optional>

#include "gui_fixture.h"
#include "platform/qt/listing_view.h"

namespace virk::test {
namespace {

using ShellWindowsTest = GuiTest;

// A first start sizes window 0 for the screen, and the listing follows.
TEST_F(ShellWindowsTest, NoSettingsFileGivesTheFirstStartWindow) {
  Start();
  const WindowGeometry g = Windows().Geometry(MainWindow);
  const WindowGeometry want = FirstStartMainWindow(*Windows().AvailableArea());
  EXPECT_EQ(g.left, want.left);
  EXPECT_EQ(g.top, want.top);
  EXPECT_EQ(g.innerWidth, want.innerWidth);
  EXPECT_EQ(g.innerHeight, want.innerHeight);
  EXPECT_EQ(Main().Listing()->geometry(), ListingRect(want.innerWidth - 11, want.innerHeight - 52));
  EXPECT_EQ(Main().windowTitle(), "VIRK");
  for (int v : {CogViewer, HubViewer, PinViewer}) EXPECT_FALSE(Windows().IsOpen(v));
}

TEST_F(ShellWindowsTest, StoredGeometryAndAllViewersOnTop) {
  dir.Write("VIRK.ini",
            "[Config]\r\nWinLeft=50\r\nWinTop=60\r\nWinWidth=600\r\nWinHeight=500\r\nWinMode=71\r\n");
  Start();
  const WindowGeometry g = Windows().Geometry(MainWindow);
  EXPECT_EQ(g.left, 50);
  EXPECT_EQ(g.innerWidth, 600);
  EXPECT_EQ(g.innerHeight, 500);
  EXPECT_EQ(Main().Listing()->geometry(), ListingRect(589, 448));
  for (int v : {CogViewer, HubViewer, PinViewer}) {
    ASSERT_TRUE(Windows().IsOpen(v)) << v;
    EXPECT_TRUE(Frame(v)->isVisible());
    EXPECT_TRUE(Frame(v)->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << v;
    EXPECT_FALSE(Frame(v)->windowFlags().testFlag(Qt::WindowMaximizeButtonHint)) << v;
  }
  EXPECT_EQ(Frame(CogViewer)->windowTitle(), "COG RAM viewer");
  EXPECT_EQ(Frame(HubViewer)->windowTitle(), "MainRAM viewer");
  EXPECT_EQ(Frame(PinViewer)->windowTitle(), "Pin Viewer");
}

// A size far beyond the screen: the window takes the screen's available area at most.
TEST_F(ShellWindowsTest, AHugeStoredSizeStaysOnTheScreen) {
  dir.Write("VIRK.ini",
            "[Config]\r\nWinLeft=-99999\r\nWinTop=5\r\nWinWidth=2147483647\r\nWinHeight=2147483647\r\n");
  Start();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  const WindowGeometry g = Windows().Geometry(MainWindow);
  EXPECT_EQ(g.left, area.left());
  EXPECT_LE(g.innerWidth, area.width());
  EXPECT_LE(g.innerHeight, area.height());
}

// The Registers window, from the menu or from the settings, comes with every control on
// the screen: its built-in place is right of a narrow screen's edge.
TEST_F(ShellWindowsTest, RegistersWindowComesWithItsButtonsOnTheScreen) {
  const char* const settings[] = {nullptr, "[Config]\r\nWinMode=320\r\n",
                                  "[Config]\r\nWinMode=320\r\nRegLeft=5000\r\nRegTop=5000\r\n"
                                  "RegWidth=300\r\nRegHeight=520\r\n"};
  for (const char* file : settings) {
    SCOPED_TRACE(file ? file : "from the menu");
    front.reset();
    s.services.windows = nullptr;
    if (file) dir.Write("VIRK.ini", file);
    Start();
    if (!file) RunCommand(s, CmdRegisters);
    QApplication::processEvents();
    ASSERT_TRUE(Windows().IsOpen(RegisterViewer));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const char* name : {"control15", "control16"}) {
      const auto* button = Frame(RegisterViewer)->findChild<QPushButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
      EXPECT_TRUE(area.contains(onScreen))
          << button->text().toStdString() << " at " << onScreen.x() << "," << onScreen.y()
          << " on a screen of " << area.width() << "x" << area.height();
    }
  }
}

// A pin viewer saved at the screen's left edge comes back there.
TEST_F(ShellWindowsTest, PinViewerSavedAtTheLeftEdgeComesBackThere) {
  dir.Write("VIRK.ini", "[Config]\r\nPinLeft=0\r\nPinTop=90\r\nWinMode=4\r\n");
  Start();
  ASSERT_TRUE(Windows().IsOpen(PinViewer));
  EXPECT_EQ(Windows().Geometry(PinViewer).left, 0);
  EXPECT_EQ(Windows().Geometry(PinViewer).top, 90);
}

TEST_F(ShellWindowsTest, ResizingWindowZeroFitsTheListing) {
  Start();
  ASSERT_TRUE(Activate(MainWindow));
  Main().resize(600, 500);
  QApplication::processEvents();
  EXPECT_EQ(Main().Listing()->geometry(), ListingRect(589, 448));
}

TEST_F(ShellWindowsTest, SavesLiveGeometryAndMinimisedViewersWithoutASize) {
  Start();
  RunCommand(s, CmdHubViewer);
  Frame(HubViewer)->move(300, 310);
  Frame(HubViewer)->resize(290, 220);
  RunCommand(s, CmdCogViewer);
  Windows().Minimise(CogViewer);
  QApplication::processEvents();
  RunCommand(s, CmdSaveSettings);
  const std::string text = ReadAll((dir.Path() / "VIRK.ini").string());
  const WindowGeometry main = FirstStartMainWindow(*Windows().AvailableArea());
  EXPECT_NE(text.find("WinLeft=" + std::to_string(main.left) + "\r\nWinTop=" + std::to_string(main.top) +
                      "\r\nWinWidth=" + std::to_string(main.innerWidth) +
                      "\r\nWinHeight=" + std::to_string(main.innerHeight) + "\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("HubLeft=300\r\nHubTop=310\r\nHubWidth=290\r\nHubHeight=220\r\n"), std::string::npos);
  EXPECT_NE(text.find("CogLeft=-32000\r\nCogTop=-32000\r\nCogWidth=0\r\n"), std::string::npos);
  EXPECT_TRUE(text.ends_with("WinMode=67\r\n"));

  // The next start leaves the minimised viewer at its built-in place.
  front.reset();
  Session next;
  next.services = s.services;
  s.services.windows = nullptr;
  next.services.windows = nullptr;
  qt::QtFrontEnd again(next);
  again.Start();
  EXPECT_EQ(again.Windows().Geometry(CogViewer).left, BuiltInWindow(CogViewer).geometry.left);
  EXPECT_EQ(again.Windows().Geometry(HubViewer).left, 300);
  again.Stop();
}

TEST_F(ShellWindowsTest, MinimisedWindowZeroIsAboutOneMenuLineHigh) {
  Start();
  Windows().Minimise(MainWindow);
  QApplication::processEvents();
  EXPECT_LT(Windows().Geometry(MainWindow).innerHeight, 120);
  Windows().Restore(MainWindow);
  QApplication::processEvents();
  EXPECT_EQ(Windows().Geometry(MainWindow).innerHeight,
            FirstStartMainWindow(*Windows().AvailableArea()).innerHeight);
}

TEST_F(ShellWindowsTest, AboutScreenGradientAsRendered) {
  Start();
  RunCommand(s, CmdAbout);
  QWidget* about = Frame(PinViewer);
  ASSERT_TRUE(about);
  EXPECT_EQ(about->windowTitle(), "About VIRK...");
  EXPECT_EQ(about->size(), QSize(282, 226));
  QApplication::processEvents();
  const QImage shot = about->grab().toImage();
  EXPECT_EQ(shot.pixelColor(10, 50), QColor(50, 0, 50));
  EXPECT_EQ(shot.pixelColor(120, 200), QColor(200, 0, 200));
  EXPECT_EQ(shot.pixelColor(121, 200), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(279, 60), QColor(0, 0, 0));
  const QColor face = about->palette().color(QPalette::Window);
  EXPECT_EQ(shot.pixelColor(10, 1), face);    // rows 0 and 1 are not drawn
  EXPECT_EQ(shot.pixelColor(280, 60), face);  // nor the two rightmost columns
  // Yellow text somewhere right of "VIRK"'s corner.
  bool yellow = false;
  for (int x = 40; x < 80 && !yellow; ++x)
    for (int y = 25; y < 45 && !yellow; ++y) yellow = shot.pixelColor(x, y) == QColor(255, 255, 0);
  EXPECT_TRUE(yellow);

  // The pin viewer takes window 3 back.
  RunCommand(s, CmdPinViewer);
  EXPECT_EQ(Frame(PinViewer)->windowTitle(), "Pin Viewer");
  EXPECT_FALSE(s.shell.aboutShown);
}

TEST_F(ShellWindowsTest, CloseRequestsCloseTheViewerInFrontOrEndVirk) {
  Start();
  RunCommand(s, CmdHubViewer);
  ASSERT_TRUE(Activate(HubViewer));
  Frame(HubViewer)->close();
  QApplication::processEvents();
  EXPECT_FALSE(Windows().IsOpen(HubViewer));
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  ASSERT_TRUE(Activate(MainWindow));
  Main().close();
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::Requested);
  EXPECT_TRUE(Main().isVisible());  // the loop ends; the window goes at shutdown
}

TEST_F(ShellWindowsTest, ManualMissingShowsTheErrorBox) {
  Start();
  std::string title, text;
  OnNextDialog<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle().toStdString();
    text = box->text().toStdString();
    box->accept();
  });
  RunCommand(s, CmdIndex);
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "VIRK User's Manual.pdf - not found!");
}

TEST_F(ShellWindowsTest, OpenSourceFileThroughTheDialog) {
  Start();
  const std::string corpus = VIRK_CORPUS_DIR;
  s.state.spinPath = corpus + "/";
  QString title, folder;
  QStringList filters;
  OnNextDialog<QFileDialog>([&](QFileDialog* files) {
    title = files->windowTitle();
    folder = files->directory().absolutePath();
    filters = files->nameFilters();
    // Typed into the name field, as a user would; selecting waits for the folder's listing.
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setText(QString::fromStdString(corpus + "/ADC.spin"));
    // No port is chosen on a first start: the load goes on with no box about the port.
    QMetaObject::invokeMethod(files, "accept");
  });
  RunCommand(s, CmdOpenSourceFile);
  EXPECT_EQ(title, "Load Spin File");
  EXPECT_EQ(folder, QDir(QString::fromStdString(corpus)).absolutePath());
  EXPECT_EQ(filters, QStringList({"Propeller(.spin) (*.spin)", "Source(.s;*.src;*.asm) (*.s *.src *.asm)",
                                  "All Files (*)"}));
  EXPECT_TRUE(s.state.sourcePath.ends_with("/ADC.spin")) << s.state.sourcePath;
  EXPECT_GT(s.listing.RowCount(), 1);
  EXPECT_EQ(Main().Listing()->model()->rowCount(), s.listing.RowCount());
}

TEST_F(ShellWindowsTest, CommandsWaitWhileADialogIsOpen) {
  Start();
  std::optional<QuitRequest> quitDuringDialog;
  OnNextDialog<QInputDialog>([&](QInputDialog* dialog) {
    // Inside the dialog's loop: a menu pick is dropped.
    Main().Action(CmdQuit)->trigger();
    quitDuringDialog = s.shell.quitRequested;
    dialog->reject();
  });
  RunCommand(s, CmdComPort);
  EXPECT_EQ(quitDuringDialog, QuitRequest::None);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
}

}  // namespace
}  // namespace virk::test
