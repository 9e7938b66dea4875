#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QShortcut>

#include "gui_fixture.h"
#include "platform/qt/status_fields.h"
#include "session/link/link.h"

namespace virk::test {
namespace {

using MainFrameTest = GuiTest;

// The menu bar as shown: "[" opens a menu or submenu, "]" closes it, "-" is a
// separator, "*" marks a checkable item that is checked, "o" one that is not.
std::string Flatten(const QList<QAction*>& actions) {
  std::string flat;
  for (QAction* action : actions) {
    if (!action->isVisible()) continue;
    if (action->isSeparator()) {
      flat += "-\n";
    } else if (QMenu* menu = action->menu()) {
      flat += "[" + menu->title().toStdString() + "\n" + Flatten(menu->actions()) + "]\n";
    } else {
      flat += (action->isCheckable() ? (action->isChecked() ? "* " : "o ") : "  ") +
              action->text().toStdString() + "\n";
    }
  }
  return flat;
}

TEST_F(MainFrameTest, MenuTreeCaptionsAndCheckMarks) {
  Start();
  EXPECT_EQ(Flatten(Main().menuBar()->actions()),
            "[&File\n"
            "  &Get Asm code\tF2\n"
            "  Upload code\tF11\n"
            "  Open SourceFile\tCtrl+O\n"
            "  Si&mulate...\n"
            "-\n"
            "[&Font Size\n* 10\no 12\no 14\n]\n"
            "  &SaveSettings\n"
            "-\n"
            "-\n"  // the recent files, none yet
            "  &Quit\tCtrl+Q\n"
            "]\n"
            "[&Debug\n"
            "  &Run\tF5\n  Sto&p\tF6\n  &Step\tF8\n  Step &over\tF7\n  Set &Address\n"
            "-\n"
            "  Toggle &Breakpoint\tF9\n  Toggle &Watchpoint\tShift+F9\n  &Clear all Breakpoints\n"
            "-\n"
            "  COG RAM &Viewer\n  &Main RAM Viewer\n  &Pin Viewer\n* Viewers always on &Top\n"
            "-\n"
            "  Run to &Cursor\tCtrl+F10\n  Step O&ut\tShift+F8\n"
            "  Step &Back\tShift+F7\n  Run Back\tShift+F5\n  &Registers\n  Co&gs\n"
            "]\n"
            "[&COM\n"
            "  &Com Port\no Com &Open/Close\n  Load into &Chip...\n-\no CDC &Mode\n* &Auto Mode\n"
            "]\n"
            "[&View\n"
            "* &Disassembly\n* &Toolbar\no &Profile\n  &Logic...\n"
            "]\n"
            "[&Help\n"
            "  User's Manual\tF1\n  &About\n  &Website\n"
            "]\n");
  // The hints are text only: no item carries a key of its own.
  for (int command = 0; command < CommandCount; ++command)
    EXPECT_TRUE(Main().Action(command)->shortcut().isEmpty()) << command;
}

// A hint is what the user presses: it must read as a key, and that key must be
// bound to the hint's own command.
TEST_F(MainFrameTest, EveryMenuHintIsAKeyBoundToItsCommand) {
  Start();
  int hints = 0;
  for (int command = 0; command < CommandCount; ++command) {
    const QString caption = Main().Action(command)->text();
    const qsizetype tab = caption.indexOf(u'\t');
    if (tab < 0) continue;
    ++hints;
    const QString hint = caption.mid(tab + 1);
    SCOPED_TRACE(hint.toStdString());
    const QKeySequence keys = QKeySequence::fromString(hint, QKeySequence::PortableText);
    ASSERT_EQ(keys.count(), 1);
    EXPECT_NE(keys[0].key(), Qt::Key_unknown);
    bool bound = false;
    for (const QShortcut* shortcut :
         Main().findChildren<QShortcut*>(QStringLiteral("shortcut%1").arg(command)))
      bound = bound || shortcut->key() == keys;
    EXPECT_TRUE(bound) << "command " << command << " has no key " << hint.toStdString();
  }
  EXPECT_EQ(hints, 15);
}

TEST_F(MainFrameTest, MenuPicksSetOnlyTheMarksTheCoreSets) {
  Start();
  Main().Action(CmdFontSize12)->trigger();
  EXPECT_FALSE(Main().Action(CmdFontSize10)->isChecked());
  EXPECT_TRUE(Main().Action(CmdFontSize12)->isChecked());
  Main().Action(CmdFontSize12)->trigger();  // picking the checked size keeps it checked
  EXPECT_TRUE(Main().Action(CmdFontSize12)->isChecked());
  Main().Action(CmdCdcMode)->trigger();
  EXPECT_TRUE(Main().Action(CmdCdcMode)->isChecked());
  EXPECT_TRUE(s.ui.Checked(CmdCdcMode));
  Main().Action(CmdViewersOnTop)->trigger();
  EXPECT_FALSE(Main().Action(CmdViewersOnTop)->isChecked());
  // A core change shows without a menu pick.
  s.ui.SetChecked(CmdComOpenClose, true);
  EXPECT_TRUE(Main().Action(CmdComOpenClose)->isChecked());
}

TEST_F(MainFrameTest, StatusFieldsWidthsAndBorders) {
  Start();
  qt::StatusFields* status = Main().Status();
  QLabel* field0 = status->Field(0);
  QLabel* field1 = status->Field(1);
  EXPECT_EQ(field0->text(), "");
  EXPECT_EQ(field1->text(), HowToConnectText);  // a first start
  EXPECT_EQ(field0->geometry().left(), 0);
  EXPECT_EQ(field0->width(), 125);
  EXPECT_EQ(field1->geometry().left(), 125);
  EXPECT_EQ(field1->width(), 500);
  EXPECT_EQ(field0->frameShadow(), QFrame::Raised);
  s.ui.SetStatusField0("$0010");
  EXPECT_EQ(field0->text(), "$0010");
  EXPECT_EQ(field0->frameShadow(), QFrame::Sunken);
}

class ShortcutTest : public GuiTest {
 protected:
  void SetUp() override {
    Start();
    s.listing.AppendRow("", "org 0");
    s.listing.AppendRow("00C 00000000", "nop");
    s.listing.SetRowState(1, RowSelected);
  }
};

TEST_F(ShortcutTest, ShiftF9TogglesAWatchpointAndCtrlF9DoesNothing) {
  ASSERT_TRUE(Activate(MainWindow));
  QTest::keyClick(&Main(), Qt::Key_F9, Qt::ControlModifier);
  EXPECT_EQ(s.listing.RowState(1), RowSelected);
  QTest::keyClick(&Main(), Qt::Key_F9, Qt::ShiftModifier);
  EXPECT_EQ(s.listing.RowState(1), RowSelected | RowChecked);
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Front, 0), WatchColour);
  QTest::keyClick(&Main(), Qt::Key_F9);
  EXPECT_EQ(s.listing.RowState(1), RowSelected);
}

// Ctrl+O opens the file dialog of Open SourceFile; Ctrl+Q ends VIRK as Quit does.
TEST_F(ShortcutTest, CtrlOOpensASourceAndCtrlQQuits) {
  ASSERT_TRUE(Activate(MainWindow));
  QString title;
  OnNextDialog<QFileDialog>([&](QFileDialog* files) {
    title = files->windowTitle();
    files->reject();
  });
  QTest::keyClick(&Main(), Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(title, "Load Spin File");
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::None);
  ASSERT_TRUE(Activate(MainWindow));
  QTest::keyClick(&Main(), Qt::Key_Q, Qt::ControlModifier);
  EXPECT_EQ(s.shell.quitRequested, QuitRequest::Requested);
}

// The shortcuts act from a viewer as they do in window 0, which comes forward.
TEST_F(ShortcutTest, ShortcutKeysInAViewerAct) {
  RunCommand(s, CmdCogViewer);
  ASSERT_TRUE(Activate(CogViewer));
  QTest::keyClick(Frame(CogViewer), Qt::Key_F5);
  EXPECT_TRUE(QTest::qWaitForWindowActive(&Main()));
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Run..");

  ASSERT_TRUE(Activate(CogViewer));
  QTest::keyClick(Frame(CogViewer), Qt::Key_F9, Qt::ShiftModifier);
  EXPECT_EQ(s.listing.RowState(1), RowSelected | RowChecked);
  EXPECT_EQ(s.listing.GetColour(1, ColourKind::Front, 0), WatchColour);

  ASSERT_TRUE(Activate(CogViewer));
  QTest::keyClick(Frame(CogViewer), Qt::Key_Pause);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);

  // F1 opens the manual; here it is missing, so its box comes.
  ASSERT_TRUE(Activate(CogViewer));
  QString box;
  OnNextDialog<QMessageBox>([&](QMessageBox* b) {
    box = b->text();
    b->accept();
  });
  QTest::keyClick(Frame(CogViewer), Qt::Key_F1);
  EXPECT_EQ(box, "VIRK User's Manual.pdf - not found!");
}

}  // namespace
}  // namespace virk::test
