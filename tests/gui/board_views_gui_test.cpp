// What only the simulated board shows, in the Qt windows (offscreen) against virk-target: the
// Cogs window with a cog's RAM, the listing's profile column, and both disabled with a tip on a
// real board.
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/number_text.h"
#include "gui/gui_fixture.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/qt/listing_table_model.h"
#include "platform/qt/listing_view.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_front_end.h"
#include "platform/serial/termios_serial.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "session/viewers/viewer_commands.h"

namespace virk::test {
namespace {

constexpr int StopWaitMs = 30000;

class BoardViewsGui : public ::testing::Test {
 protected:
  BoardViewsGui() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Path());
    s.services.clock = &clock;
    s.services.desktop = &desktop;
    s.services.serial = &ports;
    setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
    boxWatch.Start();
    front = std::make_unique<qt::QtFrontEnd>(s);
    front->Start();
  }
  ~BoardViewsGui() override {
    CloseLink(s);
    front->Stop();
    front.reset();
    unsetenv("VIRK_TARGET");
    std::filesystem::current_path(previous_);
  }
  qt::MainFrame& Main() { return *front->Windows().Main(); }
  // The blink example under the simulator's own kernel, stopped at its entry (cog 1, at 12).
  void Simulate() {
    board.SetOptions({"--kernel", "native"});
    ASSERT_TRUE(StartSimulatedSession(s, board, VIRK_SOURCE_DIR "/examples/blink.spin"));
    ASSERT_TRUE(s.debugger.client.Connected());
    OnTimerTick(s);
  }
  bool WaitForStop() {
    return QTest::qWaitFor([this] { return s.debugger.execution.IsStopped(); }, StopWaitMs);
  }

  TempDir dir;
  Session s;
  SystemClock clock;
  NullDesktop desktop;
  TermiosSerialPortFactory ports;
  SimulatorProcess board;
  UnansweredBoxWatch boxWatch;
  std::unique_ptr<qt::QtFrontEnd> front;

 private:
  std::filesystem::path previous_;
};

TEST_F(BoardViewsGui, OnARealBoardTheEntriesAreDisabledWithATip) {
  for (const int command : {CmdCogs, CmdProfileColumn}) {
    QAction* action = Main().Action(command);
    ASSERT_NE(action, nullptr) << command;
    EXPECT_FALSE(action->isEnabled()) << command;
    EXPECT_EQ(action->toolTip().toStdString(), SimulatedOnlyTip) << command;
  }
  Simulate();
  for (const int command : {CmdCogs, CmdProfileColumn}) {
    EXPECT_TRUE(Main().Action(command)->isEnabled()) << command;
    EXPECT_EQ(Main().Action(command)->toolTip(), Main().Action(command)->text()) << command;
  }
  // The link to the simulated board goes: the entries go grey again.
  CloseLink(s);
  OnTimerTick(s);
  EXPECT_FALSE(Main().Action(CmdCogs)->isEnabled());
}

TEST_F(BoardViewsGui, CogsWindowRefreshesAtStopsAndOpensACogsRam) {
  Simulate();
  Main().Action(CmdCogs)->trigger();
  qt::QtCogsView& cogs = front->Cogs();
  ASSERT_TRUE(cogs.IsOpen());
  QTableWidget* table = cogs.Table();
  ASSERT_EQ(table->rowCount(), 8);
  auto row = [table](int r) {
    std::string text;
    for (int c = 0; c < 4; ++c) text += (c ? "\t" : "") + table->item(r, c)->text().toStdString();
    return text;
  };
  EXPECT_EQ(row(1), "1\tPASM\t00C\theld");
  EXPECT_EQ(row(5), "5\toff\t-\tstopped");

  // A step moves the cog on; the window follows at the stop.
  RunCommand(s, CmdStep);
  ASSERT_TRUE(QTest::qWaitFor([&] { return row(1) == "1\tPASM\t00D\theld"; }, StopWaitMs)) << row(1);

  // A double click on the PASM cog: its RAM, as the kernel's dump has it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(cogs.Window()));
  ASSERT_TRUE(DumpCog(s));
  const auto doubleClick = [table](int r) {
    const QPoint at = table->visualItemRect(table->item(r, 0)).center();
    // The view takes a double click on the cell its press chose.
    QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
  };
  doubleClick(1);
  QPlainTextEdit* viewer = cogs.CogRamViewer(1);
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(viewer->windowTitle(), "COG RAM of cog 1");
  const QStringList lines = viewer->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 512);
  for (const int a : {12, 13, 20, 22})
    EXPECT_TRUE(lines[a].startsWith(QString::fromStdString(HexText(static_cast<std::uint32_t>(a), 3) + " " +
                                                           HexText(s.debugger.mirror.cogImage[a], 8))))
        << lines[a].toStdString();
  // A cog that is off has no RAM to show.
  doubleClick(5);
  EXPECT_EQ(cogs.CogRamViewer(5), nullptr);

  // While the debugged cog runs its RAM would be stale by the time it shows: the box says so.
  RunCommand(s, CmdRun);
  ASSERT_FALSE(s.debugger.execution.IsStopped());
  QString said;
  OnNextDialog<QMessageBox>([&](QMessageBox* box) {
    said = box->text();
    box->accept();
  });
  doubleClick(1);
  EXPECT_EQ(said.toStdString(), "Stop the cog first: its RAM changes as it runs");
  RunCommand(s, CmdStop);
}

TEST_F(BoardViewsGui, ProfileColumnCountsWhatRanSinceItWasShown) {
  Simulate();
  qt::ListingView* listing = Main().findChild<qt::ListingView*>();
  ASSERT_NE(listing, nullptr);
  EXPECT_TRUE(listing->isColumnHidden(qt::ListingTableModel::ProfileColumn));
  Main().Action(CmdProfileColumn)->trigger();
  EXPECT_TRUE(s.ui.Checked(CmdProfileColumn));
  EXPECT_FALSE(listing->isColumnHidden(qt::ListingTableModel::ProfileColumn));
  for (int i = 0; i < 3; ++i) {
    RunCommand(s, CmdStep);
    ASSERT_TRUE(WaitForStop());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.debugger.mirror.programCounter == 13 + i; }, StopWaitMs));
  }
  auto cell = [&](int address) {
    return listing->model()
        ->index(s.lineMap.RowOf(address), qt::ListingTableModel::ProfileColumn)
        .data()
        .toString();
  };
  EXPECT_EQ(cell(12), "1x 4 clk");
  EXPECT_EQ(cell(14), "1x 4 clk");
  EXPECT_EQ(cell(15), "");
  // A run and a Stop: the column shows what the run went through.
  RunCommand(s, CmdRun);
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto counts = ReadProfile(s);
        return counts && (*counts)[15].count > 0;
      },
      StopWaitMs));
  RunCommand(s, CmdStop);
  EXPECT_NE(cell(15), "");
  Main().Action(CmdProfileColumn)->trigger();
  EXPECT_TRUE(listing->isColumnHidden(qt::ListingTableModel::ProfileColumn));
  EXPECT_FALSE(ReadProfile(s)) << "counting stopped with the column";
}

}  // namespace
}  // namespace virk::test
