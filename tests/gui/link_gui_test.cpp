// Commands 20 to 22 and a load with a link through the Qt front end
// (QT_QPA_PLATFORM=offscreen), against a kernel peer on a pseudo-terminal.
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>
#include <unistd.h>

#include "core/commands.h"
#include "gui/gui_fixture.h"
#include "listing/listing_model.h"
#include "platform/headless/headless.h"
#include "platform/qt/listing_view.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/qt_front_end.h"
#include "platform/qt/status_fields.h"
#include "platform/serial/termios_serial.h"
#include "session/link/link.h"
#include "session/session.h"
#include "support/kernel_double.h"

namespace virk::test {
namespace {

QApplication& App() {
  if (!qApp) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "link_gui_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

// Answers the next modal dialog of type D as soon as it is up.
template <typename D>
void WhenShown(std::function<void(D*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer] {
    if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      answer(dialog);
    }
  });
  timer->start();
}

class LinkGuiTest : public ::testing::Test {
 protected:
  LinkGuiTest() {
    App();
    // VIRK.ini lives in the working directory: give this test its own.
    dir_ = std::filesystem::temp_directory_path() / ("virk-link-gui-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    s.services.clock = &clock;
    s.services.desktop = &desktop;
    s.services.serial = &ports;
    boxWatch.Start();
    front = std::make_unique<qt::QtFrontEnd>(s);
    front->Start();
  }
  ~LinkGuiTest() override {
    front->Stop();
    front.reset();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
  }

  qt::MainFrame& Main() { return *front->Windows().Main(); }
  QAction& Action(int command) { return *Main().Action(command); }
  QString Field(int field) { return Main().Status()->Field(field)->text(); }

  // Command 20 answered with text; returns the default the dialog offered.
  QString ChoosePort(const std::string& text) {
    QString offered;
    WhenShown<QInputDialog>([&](QInputDialog* d) {
      EXPECT_EQ(d->windowTitle(), "ComPort");
      EXPECT_EQ(d->labelText(), "Which COM connects to the Propeller?");
      offered = d->textValue();
      d->setTextValue(QString::fromStdString(text));
      d->accept();
    });
    Action(CmdComPort).trigger();
    return offered;
  }

  UnansweredBoxWatch boxWatch;
  SystemClock clock;
  NullDesktop desktop;
  TermiosSerialPortFactory ports;
  Session s;
  KernelDouble peer{KernelLine::Pty};
  std::unique_ptr<qt::QtFrontEnd> front;

 private:
  std::filesystem::path dir_, previous_;
};

TEST_F(LinkGuiTest, PortOpenCloseAndCdcModeThroughTheMenu) {
  EXPECT_EQ(ChoosePort(peer.SlavePath()), "6");
  EXPECT_EQ(Field(StatusMessageField).toStdString(), "COM Port = " + peer.SlavePath());

  ASSERT_TRUE(Action(CmdCdcMode).isCheckable());
  Action(CmdCdcMode).trigger();
  EXPECT_TRUE(Action(CmdCdcMode).isChecked());
  EXPECT_TRUE(s.ui.Checked(CmdCdcMode));

  Action(CmdComOpenClose).trigger();
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(Action(CmdComOpenClose).isChecked());
  EXPECT_EQ(Field(StatusMessageField).toStdString(), "COM port " + peer.SlavePath() + " open");

  // The mode's mark turns while the link stays as it is.
  SerialDevice* link = s.debugger.client.Device();
  Action(CmdCdcMode).trigger();
  EXPECT_FALSE(Action(CmdCdcMode).isChecked());
  EXPECT_EQ(s.debugger.client.Device(), link);

  Action(CmdComOpenClose).trigger();
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_FALSE(Action(CmdComOpenClose).isChecked());
  EXPECT_EQ(Field(StatusMessageField).toStdString(), "COM port " + peer.SlavePath() + " closed");
}

// Com Port offers the adapters there are: their stable names under serial/by-id first,
// then ttyACM and ttyUSB, nothing else; the one picked is the port, and it opens. Here
// the devices are pseudo-terminals linked under a folder of the test's own.
TEST_F(LinkGuiTest, ComPortOffersThePortsFoundAndOpensThePickedOne) {
  const TempDir devices;
  const std::filesystem::path root = devices.Path();
  const std::filesystem::path byId = root / "serial" / "by-id";
  std::filesystem::create_directories(byId);
  KernelDouble other{KernelLine::Pty};
  const std::filesystem::path stable = byId / "usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0";
  std::filesystem::create_symlink(peer.SlavePath(), stable);
  std::filesystem::create_symlink(other.SlavePath(), root / "ttyUSB0");
  std::filesystem::create_symlink(other.SlavePath(), root / "ttyACM1");
  devices.Write("ttyS0", "");
  devices.Write("null", "");
  TermiosSerialPortFactory found(root.string());
  s.services.serial = &found;

  QStringList offered;
  bool editable = false;
  WhenShown<QInputDialog>([&](QInputDialog* d) {
    offered = d->comboBoxItems();
    editable = d->isComboBoxEditable();
    d->setTextValue(offered.value(0));
    d->accept();
  });
  Action(CmdComPort).trigger();
  EXPECT_EQ(offered, QStringList({QString::fromStdString(stable.string()),
                                  QString::fromStdString((root / "ttyACM1").string()),
                                  QString::fromStdString((root / "ttyUSB0").string())}));
  EXPECT_TRUE(editable);  // any other name can still be typed
  EXPECT_EQ(s.state.comPort, stable.string());
  Action(CmdComOpenClose).trigger();
  EXPECT_TRUE(s.debugger.client.Connected());
  CloseLink(s);
  s.services.serial = &ports;
}

TEST_F(LinkGuiTest, MissingPortShowsTheErrorBoxAndClearsTheMark) {
  EXPECT_EQ(ChoosePort("/dev/virk-no-such-port"), "6");
  QString title, text;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    text = box->text();
    box->accept();
  });
  Action(CmdComOpenClose).trigger();
  EXPECT_EQ(title, "Error");
  EXPECT_EQ(text, "COM port not found\n/dev/virk-no-such-port");
  EXPECT_FALSE(Action(CmdComOpenClose).isChecked());
  EXPECT_FALSE(s.debugger.client.Connected());
  // The dialog offers the path chosen last.
  EXPECT_EQ(ChoosePort(""), "/dev/virk-no-such-port");
}

TEST_F(LinkGuiTest, OpenSourceFileLoadsWithTheLink) {
  ChoosePort(peer.SlavePath());
  const QString source = VIRK_SOURCE_DIR "/examples/blink.spin";
  WhenShown<QFileDialog>([&](QFileDialog* d) {
    d->selectFile(source);
    static_cast<QDialog*>(d)->accept();  // QFileDialog hides it, but takes the file on it
  });
  Action(CmdOpenSourceFile).trigger();

  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(Action(CmdComOpenClose).isChecked());
  EXPECT_EQ(Field(StatusAddressField), "@$18 in MainRAM");
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);

  // The view shows the dumped word and the current-line colour on address 12.
  const int row = s.lineMap.RowOf(12);
  ASSERT_GT(row, 0);
  QAbstractItemModel* model = Main().Listing()->model();
  const QModelIndex cell = model->index(row, 0);
  EXPECT_EQ(model->data(cell, Qt::DisplayRole).toString(), "00C 1000000C");
  const QColor back = model->data(cell, Qt::BackgroundRole).value<QColor>();
  EXPECT_EQ(back.red(), CurrentLineColour & 0xFF);
  EXPECT_EQ(back.green(), (CurrentLineColour >> 8) & 0xFF);
  EXPECT_EQ(back.blue(), (CurrentLineColour >> 16) & 0xFF);
  EXPECT_EQ(peer.Received(),
            (std::vector<std::uint8_t>{1, 5, 0xF6, 0x56, 0x56, 5, 0xE4, 0, 0, 5, 0xE9, 0, 0}));
}

TEST_F(LinkGuiTest, AReportWhileTheCogRunsIsReadWithoutATick) {
  ChoosePort(peer.SlavePath());
  Action(CmdComOpenClose).trigger();
  ASSERT_TRUE(s.debugger.client.Connected());
  front->Timer().stop();  // only the notifier on the link is left to read reports
  struct Case {
    std::vector<std::uint8_t> report;
    int pc;
    const char* field0;
  };
  for (const Case& c : {Case{{0x06, 0x7F, 0x86, 0x00}, 0x20, "PC=$020  Z=0 C=1"},
                        Case{{0x06, 0x7F, 0x85, 0x01}, 0x60, "PC=$060  Z=1 C=0"}}) {
    peer.ClearReceived();
    Action(CmdRun).trigger();
    ASSERT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
    ASSERT_TRUE(peer.WaitReceived(4));
    peer.Send(c.report);
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.debugger.execution.IsStopped(); }, 3000));
    EXPECT_EQ(s.debugger.mirror.programCounter, c.pc);
    EXPECT_EQ(Field(StatusAddressField), c.field0);
    EXPECT_EQ(Field(StatusMessageField), "Break");
    EXPECT_EQ(s.debugger.mirror.cogImage[5], 0x10000005u);  // the dump after the report was answered
  }
}

}  // namespace
}  // namespace virk::test
