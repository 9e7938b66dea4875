// The Logic window on the offscreen platform, against virk-target: a cog blinks a pin the
// source names, the window draws it, and the marks time it.
#include "platform/qt/logic_window.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/shell_fakes.h"
#include "core/commands.h"
#include "gui/gui_fixture.h"
#include "listing/temp_dir.h"
#include "platform/headless/headless.h"
#include "platform/headless/simulator_process.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_front_end.h"
#include "platform/serial/termios_serial.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "session/viewers/logic.h"
#include "session/viewers/viewer_commands.h"

namespace virk::test {
namespace {

constexpr const char* Blink =
    "CON\n"
    "  _clkmode = xtal1 + pll16x\n"
    "  _xinfreq = 5_000_000\n"
    "  LED_PIN = 20\n"
    "PUB start\n"
    "  cognew(@entry, 0)\n"
    "DAT\n"
    "              org       0\n"
    "kernel        long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
    "entry         mov       dira, pinmask\n"
    "              mov       time, cnt\n"
    "              add       time, delay\n"
    "loop          waitcnt   time, delay\n"
    "              xor       outa, pinmask\n"
    "              jmp       #loop\n"
    "pinmask       long      |< LED_PIN\n"
    "delay         long      80_000\n"
    "time          res       1\n";

// The clocks at which pin 20 changes in the record.
std::vector<std::uint64_t> LedEdges(const PinRecord& record) {
  std::vector<std::uint64_t> edges;
  PinLevels levels = record.first;
  for (const PinChange& change : record.changes) {
    const std::uint32_t before = levels.Pins();
    ApplyChange(levels, change);
    if (((levels.Pins() ^ before) >> 20) & 1u) edges.push_back(change.clock);
  }
  return edges;
}

class LogicGui : public ::testing::Test {
 protected:
  LogicGui() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir.Path());
    s.services.clock = &clock;
    s.services.desktop = &desktop;
    s.services.serial = &ports;
    front = std::make_unique<qt::QtFrontEnd>(s);
    front->Start();
  }
  ~LogicGui() override {
    front->Stop();
    front.reset();
    std::filesystem::current_path(previous_);
  }
  qt::MainFrame& Main() { return *front->Windows().Main(); }
  QAction* LogicAction() { return Main().Action(CmdLogic); }

  TempDir dir;
  Session s;
  SystemClock clock;
  NullDesktop desktop;
  TermiosSerialPortFactory ports;
  std::unique_ptr<qt::QtFrontEnd> front;

 private:
  std::filesystem::path previous_;
};

TEST_F(LogicGui, OnARealBoardTheEntryIsDisabledAndSaysWhy) {
  QAction* logic = LogicAction();
  ASSERT_NE(logic, nullptr);
  EXPECT_EQ(logic->text().toStdString(), "&Logic...");
  EXPECT_FALSE(logic->isEnabled());
  EXPECT_EQ(logic->toolTip().toStdString(), SimulatedOnlyTip);
}

TEST_F(LogicGui, TheWindowDrawsTheBlinkingPinAndTheMarksTimeIt) {
  setenv("VIRK_TARGET", VIRK_BINARY_DIR "/apps/virk-target/virk-target", 1);
  SimulatorProcess board;
  ASSERT_TRUE(StartSimulatedSession(s, board, dir.Write("blink.spin", Blink)));
  RunCommand(s, CmdRun);
  // Enough edges on the board, however loaded the host.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const auto record = FetchPinRecord(s);
    ASSERT_TRUE(record) << record.error();
    if (LedEdges(*record).size() >= 12 || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  OnTimerTick(s);  // the menu follows the link at the tick
  QAction* logic = LogicAction();
  ASSERT_TRUE(logic->isEnabled());
  logic->trigger();
  qt::LogicWindow* window = front->Logic().Window();
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  // The pins that change, the LED under its source name and the kernel's serial line.
  EXPECT_EQ(window->PinsField()->text().toStdString(), "20 30 31");
  EXPECT_EQ(window->Model().Label(20), "P20 LED_PIN");
  EXPECT_GE(window->Model().Wave(20, 100).size(), 2u);

  // Zoomed to four edges: the line is high where the record says, low elsewhere.
  LogicModel& model = window->Model();
  const std::vector<std::uint64_t> edges = LedEdges(model.Record());
  ASSERT_GE(edges.size(), 10u);
  const std::uint64_t first = edges[4];
  model.Zoom(static_cast<double>(4 * 80'000) / static_cast<double>(model.To() - model.From()), first);
  model.Scroll(static_cast<std::int64_t>(first) - static_cast<std::int64_t>(model.From()) - 40'000);
  window->Waves()->update();
  const QImage picture = window->Waves()->grab().toImage();
  const QColor green(80, 220, 80);
  int checked = 0;
  for (std::uint64_t clock = model.From() + 2000; clock < model.To(); clock += 20'000) {
    const bool high = ((model.PinsAt(clock) >> 20) & 1u) != 0;
    const int x = window->XOfClock(clock);
    const int y = high ? 4 + 5 : 4 + 5 + 16;
    EXPECT_EQ(picture.pixelColor(x, y), green) << clock << (high ? " high" : " low");
    EXPECT_NE(picture.pixelColor(x, high ? y + 16 : y - 16), green) << clock;
    ++checked;
  }
  EXPECT_GE(checked, 10);

  // A click near an edge puts the cursor on it; 1 and 2 put the marks there, two edges apart:
  // the half period to the clock.
  const auto clickAt = [&](std::uint64_t clock) {
    QTest::mouseClick(window->Waves(), Qt::LeftButton, {}, QPoint(window->XOfClock(clock), 12));
    return *model.Cursor();
  };
  const std::uint64_t a = clickAt(edges[5] + 100);
  QTest::keyClick(window, Qt::Key_1);
  const std::uint64_t b = clickAt(edges[7] + 100);
  QTest::keyClick(window, Qt::Key_2);
  EXPECT_EQ(a, edges[5]);
  EXPECT_EQ(b, edges[7]);
  const std::string info = window->Info()->text().toStdString();
  EXPECT_NE(info.find("marks: 160000 clocks (2 ms)"), std::string::npos) << info;
  EXPECT_NE(info.find("P20 LED_PIN="), std::string::npos) << info;
  EXPECT_NE(info.find("(cog "), std::string::npos) << info;

  // Typed pins are the rows shown.
  window->PinsField()->setText(QStringLiteral("20, 3 99"));
  emit window->PinsField()->editingFinished();
  EXPECT_EQ(model.Pins(), (std::vector<int>{20, 3}));
}

}  // namespace
}  // namespace virk::test
