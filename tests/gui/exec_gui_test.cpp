// Execution control through the Qt front end (offscreen): the shortcut keys, a click
// on the listing, the listing's colours and the status fields, against virk-target.
#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <sys/ioctl.h>  // target_process.h uses it without including it

#include "asm/assembler.h"
#include "core/commands.h"
#include "e2e/exec_programs.h"
#include "gui/gui_fixture.h"
#include "listing/temp_dir.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/qt/cog_viewer_window.h"
#include "platform/qt/debug_toolbar.h"
#include "platform/qt/listing_view.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/register_viewer_window.h"
#include "platform/qt/status_fields.h"
#include "platform/serial/termios_serial.h"
#include "session/event_scope.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"
#include "sim/target_process.h"
#include "viewers/register_viewer_model.h"
#include "viewers/viewers.h"

namespace virk::test {
namespace {

constexpr int StopWaitMs = 30000;

QColor QtColour(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

QApplication& App() {
  if (!qApp) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "exec_gui_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

// A session on the real Qt windows, in a working directory of its own (VIRK.ini
// lives there), with the program on virk-target behind the link.
class ExecGui : public ::testing::Test {
 protected:
  TempDir dir;
  Session s;
  SystemClock clock;  // the dumps and the watch pause wait for real
  NullDesktop desktop;
  TermiosSerialPortFactory ports;
  std::unique_ptr<qt::QtFrontEnd> front;
  std::unique_ptr<sim::test::TargetProcess> target;
  std::string source;
  UnansweredBoxWatch boxWatch;

  ExecGui() : previous_(std::filesystem::current_path()) {
    App();
    std::filesystem::current_path(dir.Path());
    s.services.clock = &clock;
    s.services.desktop = &desktop;
    s.services.serial = &ports;
  }
  ~ExecGui() override {
    if (front) front->Stop();
    front.reset();
    std::filesystem::current_path(previous_);
  }

  qt::MainFrame& Main() { return *front->Windows().Main(); }

  // beforeLoad runs between start-up and the load, as viewers opened at start-up.
  void Load(const char* program, const std::function<void()>& beforeLoad = {}) {
    source = program;
    boxWatch.Start();
    front = std::make_unique<qt::QtFrontEnd>(s);
    front->Start();
    if (beforeLoad) beforeLoad();
    const std::string file = dir.Write("prog.spin", source);
    target = std::make_unique<sim::test::TargetProcess>(std::vector<std::string>{file});
    const std::string device = target->ReadDevice();
    ASSERT_FALSE(device.empty()) << target->Stderr();
    ASSERT_TRUE(ChoosePort(s.state, device));
    s.state.sourcePath = file;
    LoadSequence(s);
    ASSERT_TRUE(s.debugger.client.Connected());
    front->Windows().Activate(MainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  }

  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(&Main(), key, modifiers);
  }
  // A click on the address text of the row showing a line of the source.
  void ClickAddress(const std::string& line) {
    const int row = e2e::RowOf(source, line);
    ASSERT_GT(row, 0) << line;
    ClickRow(row);
  }
  // The selection has the highlight colours; the org row has no address to hide.
  void SelectOrgRow() { ClickRow(0); }
  void ClickRow(int row) {
    qt::ListingView* view = Main().Listing();
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    ASSERT_EQ(s.listing.SelectedRow(), row);
  }
  // The Qt loop runs, with its 40 ms tick, until the cog has stopped.
  bool WaitStopped() {
    return QTest::qWaitFor([this] { return s.debugger.execution.IsStopped(); }, StopWaitMs);
  }
  QString Field(int field) { return Main().Status()->Field(field)->text(); }
  QVariant Cell(int address, int role) {
    const int row = s.lineMap.RowOf(address);
    return Main().Listing()->model()->index(row, 0).data(role);
  }
  // Rows whose address cell shows the current-line colour.
  std::vector<int> CurrentRows() {
    std::vector<int> rows;
    QAbstractItemModel* model = Main().Listing()->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (model->index(row, 0).data(Qt::BackgroundRole).value<QColor>() == QtColour(CurrentLineColour))
        rows.push_back(row);
    return rows;
  }
  int RowOfAddress(int address) { return s.lineMap.RowOf(address); }

 private:
  std::filesystem::path previous_;
};

TEST_F(ExecGui, F9ThenF5RunsToTheBreakpointAndF5StepsOffIt) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  ClickAddress("done ");
  Key(Qt::Key_F9);
  EXPECT_TRUE(s.listing.Row(RowOfAddress(Done))->checked);
  SelectOrgRow();
  Key(Qt::Key_F5);
  EXPECT_EQ(Field(StatusMessageField), "Run..");
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Done);
  EXPECT_EQ(Field(StatusAddressField), "PC=$010  Z=1 C=0");
  EXPECT_EQ(Field(StatusMessageField), "Break");
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Done)});
  EXPECT_EQ(ListingRowMark(s, RowOfAddress(Done)), RowMark::Breakpoint);

  Key(Qt::Key_F5);
  EXPECT_EQ(Field(StatusMessageField), "Step");
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Forever);
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Forever)});

  // F6 and Pause both stop and reset.
  Key(Qt::Key_F5);
  EXPECT_EQ(Field(StatusMessageField), "Run..");
  Key(Qt::Key_F6);
  EXPECT_EQ(Field(StatusMessageField), "Stopped");
  EXPECT_EQ(s.debugger.mirror.programCounter, Entry);
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Entry)});
  Key(Qt::Key_F5);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  Key(Qt::Key_Pause);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Stopped);
  EXPECT_EQ(Field(StatusMessageField), "Stopped");
}

TEST_F(ExecGui, F8StepsAndF7StepsOverACall) {
  using namespace e2e::stepping;
  Load(e2e::SteppingProgram);
  Key(Qt::Key_F8);
  EXPECT_EQ(Field(StatusMessageField), "Step");
  EXPECT_TRUE(CurrentRows().empty());  // the mark goes while the cog runs
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Loop);
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Loop)});

  ClickAddress("call      #routine");
  Main().Action(CmdSetAddress)->trigger();
  EXPECT_EQ(Field(StatusMessageField), "Actual Address set to 12");
  SelectOrgRow();
  Key(Qt::Key_F7);
  EXPECT_EQ(Field(StatusMessageField), "Step Over");
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, CallWz);
  EXPECT_EQ(s.debugger.mirror.cogImage[Calls], 1u);
  EXPECT_EQ(Field(StatusMessageField), "Break");
  EXPECT_EQ(Cell(CallWz, Qt::DisplayRole).toString().left(4), "013 ");
}

// On a real board's link nothing keeps the past: Step Back and Run Back are greyed out and say
// why, and their keys do nothing.
TEST_F(ExecGui, StepBackAndRunBackAreGreyedOutWithATipOnARealBoard) {
  Load(e2e::LoopProgram);
  SelectOrgRow();
  for (const int command : {CmdStepBack, CmdRunBack}) {
    EXPECT_FALSE(Main().Action(command)->isEnabled()) << command;
    EXPECT_EQ(Main().Action(command)->toolTip().toStdString(), NoPastOnARealBoard) << command;
  }
  EXPECT_EQ(Main().Action(CmdStepBack)->text(), "Step &Back\tShift+F7");
  EXPECT_EQ(Main().Action(CmdRunBack)->text(), "Run Back\tShift+F5");
  const QString before = Field(StatusMessageField);
  Key(Qt::Key_F7, Qt::ShiftModifier);
  EXPECT_EQ(Field(StatusMessageField), before);
}

// On the simulated board Shift+F7 takes the cog back one instruction and Shift+F5 back to the
// breakpoint; the listing, field 0 and the registers window show the stop there as it was.
TEST_F(ExecGui, ShiftF7StepsBackAndShiftF5RunsBackOnTheSimulatedBoard) {
  using namespace e2e::loop;
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  source = e2e::LoopProgram;
  front = std::make_unique<qt::QtFrontEnd>(s);
  front->Start();
  SimulatorProcess board;
  board.SetOptions({"--kernel", "native"});
  ASSERT_TRUE(StartSimulatedSession(s, board, dir.Write("prog.spin", source)));
  front->Windows().Activate(MainWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  Main().Action(CmdRegisters)->trigger();
  auto* window = front->Windows().Frame(RegisterViewer)->findChild<qt::RegisterViewerWindow*>();
  ASSERT_NE(window, nullptr);
  QAbstractItemModel* rows = window->List()->model();
  // Every value the window shows but CNT's, which goes on.
  const auto registers = [rows] {
    std::vector<QString> texts;
    for (int row = 0; row < rows->rowCount(); ++row) {
      if (rows->index(row, 0).data().toString() == "CNT") continue;
      for (int column = 1; column < 3; ++column) texts.push_back(rows->index(row, column).data().toString());
    }
    return texts;
  };
  front->Windows().Activate(MainWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  SelectOrgRow();  // any event shows what the cog and the board can do
  EXPECT_TRUE(Main().Action(CmdStepBack)->isEnabled());
  EXPECT_NE(Main().Action(CmdStepBack)->toolTip().toStdString(), NoPastOnARealBoard);

  // The registers window comes to the front with each stop: the keys go to window 0 again.
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    front->Windows().Activate(MainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    Key(key, modifiers);
  };
  ClickAddress("add ");
  press(Qt::Key_F9);
  press(Qt::Key_F5);  // to the add, round 1
  ASSERT_TRUE(WaitStopped());
  press(Qt::Key_F8);  // the add
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Djnz);
  const QString field0 = Field(StatusAddressField);
  const std::vector<QString> shown = registers();
  const std::vector<int> current = CurrentRows();
  press(Qt::Key_F8);  // the DJNZ back to the add, round 2
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Loop);

  press(Qt::Key_F7, Qt::ShiftModifier);  // back before the DJNZ
  EXPECT_EQ(Field(StatusMessageField), "Step Back");
  EXPECT_EQ(s.debugger.mirror.programCounter, Djnz);
  EXPECT_EQ(Field(StatusAddressField), field0);
  EXPECT_EQ(registers(), shown);
  EXPECT_EQ(CurrentRows(), current);

  press(Qt::Key_F5, Qt::ShiftModifier);  // back to the breakpoint of round 1
  EXPECT_EQ(Field(StatusMessageField), "Run Back");
  EXPECT_EQ(s.debugger.mirror.programCounter, Loop);
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Loop)});
  EXPECT_EQ(s.debugger.mirror.cogImage[Count], 0u);
  CloseLink(s);
  unsetenv("VIRK_TARGET");
}

// Debug > Main RAM Viewer after a load shows hub RAM as it is, read from the board,
// not a block of zeros that waits for Update.
TEST_F(ExecGui, MainRamViewerOpensOnTheBoardsHubRam) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  Main().Action(CmdHubViewer)->trigger();
  QWidget* frame = front->Windows().Frame(HubViewer);
  ASSERT_NE(frame, nullptr);
  auto* list = frame->findChild<QListWidget*>("control8");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 128);
  // PAR is 0: the block starts with the image's header, whose first long is the clock.
  EXPECT_EQ(list->item(0)->text(), "0000: L 04C4B400  W B400 04C4") << "80 MHz";
  int nonZero = 0;
  for (int i = 0; i < list->count(); ++i) nonZero += !list->item(i)->text().contains("L 00000000");
  EXPECT_GT(nonZero, 8);
  EXPECT_EQ(Field(StatusMessageField), "source updated");
}

// The registers window from the Debug menu: values as the cog stopped, a watch
// added by label, and after a step the values that changed on light green.
TEST_F(ExecGui, RegistersWindowShowsWhatAStepChanged) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  Main().Action(CmdRegisters)->trigger();
  QWidget* frame = front->Windows().Frame(RegisterViewer);
  ASSERT_NE(frame, nullptr);
  auto* window = frame->findChild<qt::RegisterViewerWindow*>();
  ASSERT_NE(window, nullptr);
  QTest::keyClicks(window->Entry(), "n");
  QTest::mouseClick(window->AddButton(), Qt::LeftButton);
  QAbstractItemModel* rows = window->List()->model();
  const auto text = [rows](int row, int column) { return rows->index(row, column).data().toString(); };
  const auto green = [rows](int row) {
    return rows->index(row, 1).data(Qt::BackgroundRole).value<QColor>() == QtColour(ChangedColour);
  };
  ASSERT_EQ(rows->rowCount(), 20);
  EXPECT_EQ(text(0, 0), "PC");
  EXPECT_EQ(text(0, 1), "$0000000C");
  EXPECT_EQ(text(0, 2), "12");
  EXPECT_EQ(text(9, 0), "DIRA");
  EXPECT_EQ(text(19, 0), "n");
  EXPECT_EQ(text(19, 2), "0");
  for (int row = 0; row < rows->rowCount(); ++row) EXPECT_FALSE(green(row)) << row;

  front->Windows().Activate(MainWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  Key(Qt::Key_F8);  // mov n, #10
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(text(0, 1), "$0000000D");
  EXPECT_EQ(text(19, 2), "10");
  EXPECT_TRUE(green(0));
  EXPECT_TRUE(green(19));
  EXPECT_FALSE(green(9));  // DIRA stayed
}

// The COG RAM viewer opens wide enough to show each label beside its value.
TEST_F(ExecGui, CogViewerShowsTheLabelsWithoutScrolling) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  Main().Action(CmdCogViewer)->trigger();
  QApplication::processEvents();
  auto* window = front->Windows().Frame(CogViewer)->findChild<qt::CogViewerWindow*>();
  ASSERT_NE(window, nullptr);
  const QTableView* list = window->List();
  const QHeaderView* header = list->horizontalHeader();
  EXPECT_EQ(list->model()->index(Entry, 2).data().toString().trimmed(), "entry");
  EXPECT_LE(header->sectionViewportPosition(2) + header->sectionSize(2), list->viewport()->width());
}

// The flags read as bits, and a watch that names nothing stands in the list marked
// in the warning colour, with the reason as its value.
TEST_F(ExecGui, RegistersWindowShowsFlagsAsBitsAndMarksABadWatch) {
  Load(e2e::LoopProgram);
  Main().Action(CmdRegisters)->trigger();
  auto* window = front->Windows().Frame(RegisterViewer)->findChild<qt::RegisterViewerWindow*>();
  ASSERT_NE(window, nullptr);
  for (const char* text : {"count", "nosuch"}) {
    QTest::keyClicks(window->Entry(), text);
    QTest::mouseClick(window->AddButton(), Qt::LeftButton);
  }
  QAbstractItemModel* rows = window->List()->model();
  const auto cell = [rows](int row, int column, int role = Qt::DisplayRole) {
    return rows->index(row, column).data(role);
  };
  ASSERT_EQ(rows->rowCount(), 21);
  for (const int flag : {1, 2}) {
    EXPECT_EQ(cell(flag, 1).toString(), "0") << flag;
    EXPECT_EQ(cell(flag, 2).toString(), "0") << flag;
  }
  EXPECT_EQ(cell(19, 0).toString(), "count");
  EXPECT_FALSE(cell(19, 0, Qt::BackgroundRole).isValid());
  EXPECT_EQ(cell(20, 0).toString(), "nosuch");
  EXPECT_EQ(cell(20, 2).toString(), UnresolvedWatchText);
  for (int column = 0; column < 3; ++column)
    EXPECT_EQ(cell(20, column, Qt::BackgroundRole).value<QColor>(), QtColour(WarningColour)) << column;
  EXPECT_EQ(Field(StatusMessageField), "Watch: no label, register or address nosuch");
}

// While the cog runs the window says so beside the messages and offers no step and
// no run; where the load left it, Stop has nothing to do and is greyed out too.
TEST_F(ExecGui, TheActivityFieldAndTheActionsFollowTheRun) {
  Load(e2e::LoopProgram);
  SelectOrgRow();  // the load ran outside the loop; any event shows where the cog is
  const QLabel* activity = Main().Status()->ActivityField();
  const qt::DebugToolbar* toolbar = Main().Toolbar();
  const auto enabled = [&](int command) {
    const bool menu = Main().Action(command)->isEnabled();
    const QAction* button = toolbar->Action(command);
    EXPECT_TRUE(!button || button->isEnabled() == menu) << command;
    return menu;
  };
  const int stepping[] = {CmdRun, CmdStep, CmdStepOver, CmdStepOut, CmdRunToCursor};
  EXPECT_FALSE(activity->isHidden());
  EXPECT_EQ(activity->text(), "Stopped");
  EXPECT_FALSE(enabled(CmdStop));
  for (const int command : stepping) EXPECT_TRUE(enabled(command)) << command;

  Key(Qt::Key_F5);
  EXPECT_EQ(activity->text(), "Running");
  EXPECT_TRUE(activity->styleSheet().contains("background"));
  EXPECT_TRUE(enabled(CmdStop));
  for (const int command : stepping) EXPECT_FALSE(enabled(command)) << command;
  // The key of a greyed-out command does nothing either.
  Key(Qt::Key_F8);
  EXPECT_EQ(Field(StatusMessageField), "Run..");
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);

  Key(Qt::Key_F6);
  EXPECT_EQ(activity->text(), "Stopped");
  EXPECT_FALSE(enabled(CmdStop));
  EXPECT_TRUE(enabled(CmdStep));
  // Stopped anywhere else Stop still resets the cog.
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitStopped());
  EXPECT_TRUE(enabled(CmdStop));

  CloseLink(s);
  SelectOrgRow();
  EXPECT_TRUE(activity->isHidden());
}

// The toolbar's tips, the disassembly column that the View menu hides, and a run
// to the row picked from the listing's context menu.
TEST_F(ExecGui, ToolbarDisassemblyColumnAndRunToCursor) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  qt::DebugToolbar* toolbar = Main().Toolbar();
  ASSERT_NE(toolbar, nullptr);
  EXPECT_EQ(toolbar->Action(CmdRun)->toolTip(), "Run (F5)");
  EXPECT_EQ(toolbar->Action(CmdStepOut)->toolTip(), "Step Out (Shift+F8)");
  EXPECT_EQ(toolbar->Action(CmdRunToCursor)->toolTip(), "Run to Cursor (Ctrl+F10)");
  EXPECT_EQ(toolbar->Action(CmdToggleBreakpoint)->toolTip(), "Toggle Breakpoint (F9)");

  qt::ListingView* view = Main().Listing();
  const QModelIndex entry = view->model()->index(RowOfAddress(Entry), 2);
  EXPECT_TRUE(entry.data().toString().startsWith("MOV ")) << entry.data().toString().toStdString();
  EXPECT_FALSE(view->isColumnHidden(2));
  Main().Action(CmdShowDisassembly)->trigger();
  EXPECT_TRUE(view->isColumnHidden(2));
  Main().Action(CmdShowToolbar)->trigger();
  EXPECT_TRUE(toolbar->isHidden());

  // Ctrl+F10 on the row after the loop: the loop runs and the cog stops there.
  ClickAddress("done ");
  Key(Qt::Key_F10, Qt::ControlModifier);
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Done);
  EXPECT_EQ(s.debugger.mirror.cogImage[Count], 10u);
  EXPECT_NE(s.debugger.mirror.cogImage[Done], BreakInstruction);
  EXPECT_EQ(Field(StatusMessageField), "Break");
  Key(Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(Field(StatusMessageField), "Step Out: no routine holds $010");
}

// Whatever changes the cog image or the program counter, field 0, the listing
// and every open viewer show the same cog.
TEST_F(ExecGui, StopSetAddressAWriteAndTheLoadLeaveEveryDisplayAgreeing) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram, [this] {
    RunCommand(s, CmdCogViewer);
    RunCommand(s, CmdPinViewer);
    QApplication::processEvents();  // they are shown, and take the focus, before the load
  });
  const auto valueShown = [this](int a) { return s.viewers.cog.Rows()[static_cast<std::size_t>(a)].text[1]; };
  ASSERT_NE(s.debugger.mirror.cogImage[Entry], 0u);
  EXPECT_EQ(valueShown(Entry), CogValueText(s.debugger.mirror.cogImage[Entry]))
      << "the viewer opened before the load";
  EXPECT_EQ(s.viewers.pins.Picture().dira, s.debugger.mirror.cogImage[502]);

  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitStopped());
  Key(Qt::Key_F8);
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(valueShown(Count), CogValueText(1));
  Key(Qt::Key_F6);
  EXPECT_EQ(Field(StatusAddressField), "PC=$00C");
  EXPECT_EQ(CurrentRows(), std::vector<int>{RowOfAddress(Entry)});
  EXPECT_EQ(valueShown(Count), CogValueText(0)) << "the stop put the program back as loaded";

  ClickAddress("djnz");
  Main().Action(CmdSetAddress)->trigger();
  EXPECT_EQ(Field(StatusMessageField), "Actual Address set to E");
  EXPECT_EQ(Field(StatusAddressField), "PC=$00E");

  // "=" written into a long from the COG RAM viewer shows in the listing too.
  s.viewers.cog.SetSelectedRow(Count);
  s.viewers.cog.SetEntry("=$1234");
  OnControlEvent(s, CogUpdateControl, ViewerEventClick);
  EXPECT_EQ(s.debugger.mirror.cogImage[Count], 0x1234u);
  EXPECT_EQ(Cell(Count, Qt::DisplayRole).toString(), "014 00001234");
}

// On the simulated board, the source opened is the program the board runs.
TEST_F(ExecGui, OpenSourceFileOnTheSimulatedBoardRunsTheNewProgram) {
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  front = std::make_unique<qt::QtFrontEnd>(s);
  front->Start();
  const std::string first = dir.Write("loop.spin", e2e::LoopProgram);
  const std::string second = dir.Write("stepping.spin", e2e::SteppingProgram);
  SimulatorProcess board;
  ASSERT_TRUE(StartSimulatedSession(s, board, first));
  const std::uint32_t firstWord = s.debugger.mirror.cogImage[ProgramStart];

  OnNextDialog<QFileDialog>([&](QFileDialog* files) {
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(second));
    QMetaObject::invokeMethod(files, "accept");
  });
  RunCommand(s, CmdOpenSourceFile);

  const auto assembled = pasm::AssembleFile(second);
  const auto& words = assembled.value().cogImage;
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_NE(s.debugger.mirror.cogImage[ProgramStart], firstWord);
  for (std::size_t a = ProgramStart; a < words.size(); ++a)
    EXPECT_EQ(s.debugger.mirror.cogImage[a], words[a]) << a;
  EXPECT_EQ(Field(StatusMessageField), "source updated");
  EXPECT_EQ(s.ui.Title(), "VIRK - stepping.spin");
  for (int row = 0; row < s.listing.RowCount(); ++row) EXPECT_FALSE(s.listing.Row(row)->codeWarning) << row;

  // A source the board cannot run leaves the board and the listing as they were.
  const std::string broken = dir.Write("broken.spin", "DAT\n org 0\n mov 1,\n");
  const int rows = s.listing.RowCount();
  OnNextDialog<QFileDialog>([&](QFileDialog* files) {
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(broken));
    OnNextDialog<QMessageBox>([](QMessageBox* box) { box->accept(); });
    QMetaObject::invokeMethod(files, "accept");
  });
  RunCommand(s, CmdOpenSourceFile);
  EXPECT_EQ(s.state.sourcePath, second);
  EXPECT_EQ(s.listing.RowCount(), rows);
  EXPECT_EQ(Field(StatusMessageField), SimulatorKeptStatus);
  EXPECT_TRUE(board.Running());
  CloseLink(s);
  unsetenv("VIRK_TARGET");
}

// File > Simulate... starts the simulated board on the source picked, as --simulate
// does; a run that waits in a WAITCNT whose target the counter has passed says in
// field 0 where it waits and how long the wrap of the counter takes yet.
TEST_F(ExecGui, SimulateFromTheMenuAndALongWaitcntExplained) {
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  SimulatorProcess board;
  s.services.simulator = &board;
  front = std::make_unique<qt::QtFrontEnd>(s);
  front->Start();
  // The target is read before the wait begins: the counter has passed it by then.
  const std::string program = dir.Write("late.spin",
                                        "CON\n  _clkmode = xtal1 + pll16x\n  _xinfreq = 5_000_000\n"
                                        "PUB start\n  cognew(@entry, 0)\n"
                                        "DAT\n              org       0\n"
                                        "kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                                        "entry         mov       time, cnt\n"
                                        "              waitcnt   time, #0\n"
                                        "done          jmp       #done\n"
                                        "time          res       1\n");
  QAction* simulate = Main().Action(CmdSimulate);
  ASSERT_NE(simulate, nullptr);
  EXPECT_EQ(simulate->text(), "Si&mulate...");
  OnNextDialog<QFileDialog>([&](QFileDialog* files) {
    files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString(program));
    QMetaObject::invokeMethod(files, "accept");
  });
  simulate->trigger();
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(board.Running());
  EXPECT_EQ(s.state.sourcePath, program);
  EXPECT_EQ(s.state.comPort, s.shell.simulatorPort);
  EXPECT_EQ(Main().windowTitle(), "VIRK - late.spin");

  front->Windows().Activate(MainWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
  Key(Qt::Key_F5);
  ASSERT_TRUE(QTest::qWaitFor([this] { return Field(StatusAddressField).startsWith("WAITCNT"); }, StopWaitMs))
      << Field(StatusAddressField).toStdString();
  const QString text = Field(StatusAddressField);
  EXPECT_TRUE(text.startsWith("WAITCNT at $00D, ")) << text.toStdString();
  EXPECT_TRUE(text.endsWith(" s to go")) << text.toStdString();
  // 2^32 clocks at 80 MHz are 53.7 s; some of them have passed.
  const double left = text.section(u' ', 3, 3).toDouble();
  EXPECT_GT(left, 40.0);
  EXPECT_LE(left, 53.7);
  EXPECT_GE(Main().Status()->Field(StatusAddressField)->width(),
            Main().Status()->Field(StatusAddressField)->fontMetrics().horizontalAdvance(text));

  Key(Qt::Key_F6);
  QTest::qWait(3 * TimerTickMs);
  EXPECT_EQ(Field(StatusAddressField), "PC=$00C");
  CloseLink(s);
  s.services.simulator = nullptr;
  unsetenv("VIRK_TARGET");
}

// The manual's first real program: virk --simulate examples/mailbox.spin, a breakpoint where the
// cog has read the mailbox, F5, and the registers window's watch shows the value the Spin side
// wrote there; PAR is the mailbox the program started the cog with through the kernel object.
TEST_F(ExecGui, TheMailboxExampleStopsWhereItsCogHasReadTheMailbox) {
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  front = std::make_unique<qt::QtFrontEnd>(s);
  front->Start();
  SimulatorProcess board;
  ASSERT_TRUE(StartSimulatedSession(s, board, VIRK_SOURCE_DIR "/examples/mailbox.spin"));
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_EQ(Field(StatusMessageField), "source updated");
  front->Windows().Activate(MainWindow);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));

  constexpr int Clear = 0x011;  // wrlong zero, box: after the rdlong that found a request
  const int row = RowOfAddress(Clear);
  ASSERT_NE(s.listing.Row(row)->text[1].find("wrlong    zero, box"), std::string::npos)
      << s.listing.Row(row)->text[1];
  ClickRow(row);
  Key(Qt::Key_F9);
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped());
  EXPECT_EQ(s.debugger.mirror.programCounter, Clear);
  EXPECT_EQ(Field(StatusMessageField), "Break");

  Main().Action(CmdRegisters)->trigger();
  auto* window = front->Windows().Frame(RegisterViewer)->findChild<qt::RegisterViewerWindow*>();
  ASSERT_NE(window, nullptr);
  for (const char* label : {"value", "box"}) {
    QTest::keyClicks(window->Entry(), label);
    QTest::mouseClick(window->AddButton(), Qt::LeftButton);
  }
  QAbstractItemModel* rows = window->List()->model();
  const auto text = [rows](int r, int column) { return rows->index(r, column).data().toString(); };
  ASSERT_EQ(rows->rowCount(), 21);
  int par = -1;
  for (int r = 0; r < rows->rowCount(); ++r)
    if (text(r, 0) == "PAR") par = r;
  ASSERT_GE(par, 0);
  // The mailbox lies in VAR, after the program's image, and the cog was started on it.
  EXPECT_GT(text(par, 2).toInt(), 0x0010);
  EXPECT_EQ(text(20, 0), "box");
  EXPECT_EQ(text(20, 2), text(par, 2));
  EXPECT_EQ(text(19, 0), "value");
  EXPECT_EQ(text(19, 2), "1");  // the Spin side's first request

  // Round again: F5 carries out the instruction under the breakpoint, F5 runs to it again, where
  // the Spin side has asked with the answer, twice the request.
  for (const char* status : {"Step", "Run.."}) {
    front->Windows().Activate(MainWindow);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    Key(Qt::Key_F5);
    EXPECT_EQ(Field(StatusMessageField), status);
    ASSERT_TRUE(WaitStopped());
  }
  EXPECT_EQ(s.debugger.mirror.programCounter, Clear);
  EXPECT_EQ(text(19, 2), "2");
  CloseLink(s);
  unsetenv("VIRK_TARGET");
}

// The simulated board ends by itself: an "Error" box says how, and the status bar
// keeps "COM port lost".
TEST_F(ExecGui, ABoardThatEndsIsNamedInAnErrorBox) {
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  front = std::make_unique<qt::QtFrontEnd>(s);
  front->Start();
  SimulatorProcess board;
  ASSERT_TRUE(StartSimulatedSession(s, board, dir.Write("loop.spin", e2e::LoopProgram)));
  QString text;
  OnNextDialog<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    box->accept();
  });
  ASSERT_EQ(kill(board.Pid(), SIGKILL), 0);
  for (int i = 0; i < 500 && text.isEmpty(); ++i) QTest::qWait(10);
  EXPECT_EQ(text, "The simulated board ended: virk-target was ended by signal 9");
  EXPECT_EQ(Field(StatusMessageField), "COM port lost");
  EXPECT_FALSE(board.Running());
  unsetenv("VIRK_TARGET");
}

// Keys pressed during the half-second watch pause are taken and not carried out (Stop aside).
TEST_F(ExecGui, WatchpointPauseDropsCommands) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  ClickAddress("loop ");
  Key(Qt::Key_F9, Qt::ShiftModifier);
  ClickAddress("done ");
  Key(Qt::Key_F9);
  EXPECT_EQ(ListingRowMark(s, RowOfAddress(Loop)), RowMark::Watchpoint);

  bool pressedInPause = false;
  QTimer presser;
  presser.setInterval(5);
  QObject::connect(&presser, &QTimer::timeout, [&] {
    // Inside the pause the cog stands at the watchpoint and the field says so.
    if (!pressedInPause && s.debugger.execution.State() == ExecState::WatchPause &&
        s.ui.Status(StatusMessageField) == "Watch..") {
      pressedInPause = true;
      Key(Qt::Key_F8);
    }
  });
  presser.start();
  Key(Qt::Key_F5);
  ASSERT_TRUE(WaitStopped());
  presser.stop();
  EXPECT_TRUE(pressedInPause);
  EXPECT_EQ(s.debugger.mirror.programCounter, Done);
  EXPECT_EQ(Field(StatusMessageField), "Break");
  EXPECT_EQ(s.debugger.mirror.cogImage[Count], 10u);
}

// A watchpoint that fires for ever: Stop wins over its run-on from the key, the toolbar and the
// Debug menu, pressed once or in a burst, early or late in the pause.
TEST_F(ExecGui, StopEndsARunThatAWatchpointKeepsPausing) {
  using namespace e2e::loop;
  Load(e2e::LoopProgram);
  ClickAddress("forever ");
  Key(Qt::Key_F9, Qt::ShiftModifier);
  qt::DebugToolbar* toolbar = Main().Toolbar();
  ASSERT_NE(toolbar, nullptr);
  const std::function<void()> f6 = [this] { Key(Qt::Key_F6); };
  const std::function<void()> button = [toolbar] {
    QTest::mouseClick(toolbar->widgetForAction(toolbar->Action(CmdStop)), Qt::LeftButton);
  };
  const std::function<void()> menu = [this] { Main().Action(CmdStop)->trigger(); };
  const std::function<void()> burst = [this] {
    for (int i = 0; i < 3; ++i) Key(Qt::Key_F6);
  };
  struct Way {
    const char* name;
    const std::function<void()>& press;
    int msBeforeTheEnd;  // of the pause: the press comes once no more than this is left
  };
  const Way ways[] = {{"F6", f6, Execution::WatchPauseMs},
                      {"the toolbar", button, 100},
                      {"Debug > Stop", menu, Execution::WatchPauseMs},
                      {"F6 three times", burst, 100}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    bool pressed = false;
    QTimer presser;
    presser.setInterval(5);
    QObject::connect(&presser, &QTimer::timeout, [&] {
      const std::optional<std::int64_t> deadline = s.debugger.execution.Deadline();
      if (pressed || !deadline || *deadline - clock.NowMs() > way.msBeforeTheEnd) return;
      pressed = true;
      way.press();
    });
    presser.start();
    Key(Qt::Key_F5);
    ASSERT_TRUE(WaitStopped());
    presser.stop();
    EXPECT_TRUE(pressed);
    EXPECT_EQ(Field(StatusMessageField), "Stopped");
    EXPECT_EQ(s.debugger.mirror.programCounter, Entry);
    // Nothing runs on after the pause would have ended.
    QTest::qWait(Execution::WatchPauseMs + 200);
    EXPECT_TRUE(s.debugger.execution.IsStopped());
    EXPECT_EQ(Field(StatusMessageField), "Stopped");
  }
}

}  // namespace
}  // namespace virk::test
