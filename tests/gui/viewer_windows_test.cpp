// The viewer windows on real widgets (QT_QPA_PLATFORM=offscreen).
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "core/number_text.h"
#include "platform/qt/cog_viewer_window.h"
#include "platform/qt/hub_viewer_window.h"
#include "platform/qt/pin_viewer_window.h"
#include "platform/qt/qt_window_system.h"
#include "platform/qt/viewer_contents.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk::test {
namespace {

class ViewerWindowsTest : public ::testing::Test {
 protected:
  ViewerWindowsTest() : windows(s) { s.services.windows = &windows; }
  ~ViewerWindowsTest() override { s.services.windows = nullptr; }

  template <typename W>
  W* Window(int n) {
    return windows.Frame(n) ? windows.Frame(n)->findChild<W*>() : nullptr;
  }
  static void Focus(QWidget* widget) {
    widget->window()->activateWindow();
    widget->setFocus(Qt::MouseFocusReason);
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    if (!widget->hasFocus()) QApplication::sendEvent(widget, &in);  // offscreen may not activate
  }
  // A pixel of the value cell clear of its text: the cell's top edge, right part.
  static QColor ValueCellPixel(QTableView* list, int row) {
    const QRect cell = list->visualRect(list->model()->index(row, 1));
    const QImage shot = list->viewport()->grab().toImage();
    return shot.pixelColor(cell.right() - 3, cell.top() + 1);
  }

  Session s;
  qt::QtWindowSystem windows;
};

const QColor LightGreen(0xC3, 0xFA, 0xC3), LightAmber(0xFF, 0xE2, 0x9C);

TEST_F(ViewerWindowsTest, CogViewerControlsAndColours) {
  s.debugger.mirror.cogImage[3] = BreakInstruction;
  CommandCogViewer(s);
  auto* w = Window<qt::CogViewerWindow>(CogViewer);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->List()->geometry(), QRect(5, 5, windows.Geometry(CogViewer).innerWidth - 10, 265));
  EXPECT_EQ(w->UpdateButton()->geometry(), QRect(215, 285, 70, 25));
  EXPECT_EQ(w->UpdateButton()->text(), "Update");
  EXPECT_EQ(w->Ruler()->geometry(), QRect(7, 275, 205, 15));
  EXPECT_EQ(w->Ruler()->text(), "10987654321098765432109876543210");
  EXPECT_EQ(w->Entry()->geometry(), QRect(4, 291, 200, 19));
  EXPECT_EQ(w->List()->model()->rowCount(), 512);
  const QHeaderView* header = w->List()->horizontalHeader();
  // At least the built-in widths, and wide enough for the widest value in the list's face.
  const QFontMetrics metrics(w->List()->font());
  EXPECT_GE(header->sectionSize(0), 45);
  EXPECT_GE(header->sectionSize(1), 100);
  EXPECT_GT(header->sectionSize(1), metrics.horizontalAdvance("$FFFFFFFF -2147483648"));
  EXPECT_EQ(header->sectionSize(2), 110);
  EXPECT_EQ(w->List()->model()->headerData(2, Qt::Horizontal).toString(), "Label");
  EXPECT_EQ(w->List()->model()->index(496, 2).data().toString(), "PAR ");

  const QColor normal = ValueCellPixel(w->List(), 7);
  EXPECT_EQ(ValueCellPixel(w->List(), 3), normal) << "no colour right after opening";

  s.debugger.mirror.cogImage[7] = 0x1234;
  RefreshCogViewer(s);
  EXPECT_EQ(w->List()->model()->index(7, 1).data().toString(), "$00001234    4660");
  EXPECT_EQ(ValueCellPixel(w->List(), 7), LightGreen);
  EXPECT_EQ(ValueCellPixel(w->List(), 3), LightAmber) << "a break instruction from the second refresh";
  EXPECT_EQ(w->List()->model()->index(7, 0).data(Qt::BackgroundRole), QVariant()) << "only the value cell";

  RefreshCogViewer(s);
  EXPECT_EQ(ValueCellPixel(w->List(), 7), normal);
  EXPECT_EQ(ValueCellPixel(w->List(), 3), LightAmber);
}

TEST_F(ViewerWindowsTest, CogViewerKeepsSelectionAndScrollAndWritesTheEntry) {
  s.debugger.mirror.cogImage[5] = 5;
  s.debugger.mirror.cogImage[300] = 0xFFFFFFFF;
  CommandCogViewer(s);
  auto* w = Window<qt::CogViewerWindow>(CogViewer);
  ASSERT_NE(w, nullptr);
  QTableView* list = w->List();
  // A press on the row's value cell selects the row by its first cell.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(5, 1)).center());
  EXPECT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedIndexes().front(), list->model()->index(5, 0));
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 5);
  EXPECT_EQ(w->Entry()->text(), QString(29, '0') + "101");
  EXPECT_EQ(ValueCellPixel(list, 5), ValueCellPixel(list, 8)) << "the selection marks only the first cell";
  // Keys move the selection by rows on the first cell.
  QTest::keyClick(list, Qt::Key_Right);
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 5);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 6);
  EXPECT_EQ(w->Entry()->text(), QString(32, '0'));
  QTest::keyClick(list, Qt::Key_End);
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 511);
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 0);
  s.viewers.cog.SetSelectedRow(5);
  ASSERT_EQ(list->selectionModel()->selectedIndexes().front(), list->model()->index(5, 0));

  Focus(w->Entry());
  EXPECT_EQ(w->Entry()->text(), "=");
  QTest::keyClicks(w->Entry(), "$1f");
  EXPECT_EQ(s.viewers.cog.Entry(), "=$1f");
  w->UpdateButton()->click();  // no link: only re-reads and refreshes
  EXPECT_EQ(w->Entry()->text(), QString(29, '0') + "101");

  QCoreApplication::processEvents();  // lets the view lay out its scroll range
  list->scrollTo(list->model()->index(300, 0), QAbstractItemView::PositionAtTop);
  const int scrolled = list->verticalScrollBar()->value();
  ASSERT_GT(scrolled, 0);
  s.debugger.mirror.cogImage[300] = 1;
  RefreshCogViewer(s);
  EXPECT_EQ(list->verticalScrollBar()->value(), scrolled);
  ASSERT_EQ(list->selectionModel()->selectedIndexes().size(), 1);
  EXPECT_EQ(list->selectionModel()->selectedIndexes().front().row(), 5);
  EXPECT_EQ(s.viewers.cog.SelectedRow(), 5);

  windows.Resize(CogViewer, 400, 500);
  LayoutCogViewer(s);
  EXPECT_EQ(list->geometry(), QRect(5, 5, 390, 453));
  EXPECT_EQ(w->UpdateButton()->geometry(), QRect(215, 472, 70, 25));
  EXPECT_EQ(w->Ruler()->geometry(), QRect(7, 461, 205, 15));
  EXPECT_EQ(w->Entry()->geometry(), QRect(4, 477, 200, 19));
}

TEST_F(ViewerWindowsTest, ListsTakeTheFontOnOpenAndAfterAChange) {
  s.shell.listingFontPoints = 12;
  CommandCogViewer(s);
  CommandHubViewer(s);
  auto* cog = Window<qt::CogViewerWindow>(CogViewer);
  auto* hub = Window<qt::HubViewerWindow>(HubViewer);
  ASSERT_TRUE(cog && hub);
  EXPECT_EQ(cog->List()->font().pointSize(), 12);
  EXPECT_EQ(hub->List()->font().pointSize(), 12);
  EXPECT_NE(hub->Address()->font().pointSize(), 12) << "the other controls keep the default GUI font";
  {
    auto font = std::make_unique<QFont>(QStringLiteral("Parallax"), 14);
    qt::ViewerFontChanged(s, *font);
  }  // the font object is gone; the lists hold their own copy of the new one
  EXPECT_EQ(cog->List()->font().pointSize(), 14);
  EXPECT_EQ(hub->List()->font().pointSize(), 14);
}

// Each column, and the Main RAM list, is as wide as its longest text needs in the
// font in use, the largest size too.
TEST_F(ViewerWindowsTest, ColumnsAndLinesFitTheirTextsAtFourteenPoints) {
  s.shell.listingFontPoints = 14;
  s.listing.AppendRow("", "              org 0");
  s.listing.AppendRow("00C 00000000", "a_rather_long_label_name  mov a, b");
  s.lineMap.SetRow(12, 1);
  s.debugger.mirror.cogImage[5] = 0x80000000u;  // the longest value text
  CommandCogViewer(s);
  CommandHubViewer(s);
  s.viewers.hub.SetFormat(HubFormat::LongBinary);
  RenderHubViewer(s);
  QApplication::processEvents();
  auto* cog = Window<qt::CogViewerWindow>(CogViewer);
  auto* hub = Window<qt::HubViewerWindow>(HubViewer);
  ASSERT_TRUE(cog && hub);

  const QFontMetrics metrics(cog->List()->font());
  for (const auto& [row, column] : {std::pair{5, 1}, std::pair{12, 2}, std::pair{0x1FF, 0}}) {
    const QString text = cog->List()->model()->index(row, column).data().toString();
    EXPECT_GT(cog->List()->horizontalHeader()->sectionSize(column), metrics.horizontalAdvance(text))
        << text.toStdString();
  }
  const QFontMetrics lines(hub->List()->font());
  const QString line = hub->List()->item(0)->text();
  ASSERT_TRUE(line.contains(u'%'));
  EXPECT_GT(hub->List()->viewport()->width(), lines.horizontalAdvance(line)) << line.toStdString();
}

TEST_F(ViewerWindowsTest, HubViewerControlsPagingAndExport) {
  std::random_device rd;
  const auto dir = std::filesystem::temp_directory_path() / ("virk-gui-hub-" + std::to_string(rd()));
  std::filesystem::create_directories(dir);
  s.state.spinPath = dir.string() + "/";
  s.debugger.mirror.hubBlock[0] = 0x41;
  CommandHubViewer(s);
  auto* w = Window<qt::HubViewerWindow>(HubViewer);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Address()->geometry(), QRect(135, 180, 50, 20));
  EXPECT_EQ(w->UpdateButton()->geometry(), QRect(225, 180, 60, 20));
  EXPECT_EQ(w->FromAddr()->geometry(), QRect(80, 182, 50, 15));
  EXPECT_EQ(w->FromAddr()->text(), "from Addr");
  EXPECT_EQ(w->List()->geometry(), QRect(5, 5, 280, 170));
  EXPECT_EQ(w->Format()->geometry().topLeft(), QPoint(5, 180));
  EXPECT_EQ(w->PageDown()->geometry(), QRect(187, 180, 18, 20));
  EXPECT_EQ(w->PageUp()->geometry(), QRect(206, 180, 18, 20));
  EXPECT_EQ(w->Address()->text(), "PAR");
  ASSERT_EQ(w->Format()->count(), 4);
  EXPECT_EQ(w->Format()->itemText(2), "$B 'B");
  ASSERT_EQ(w->List()->count(), 128);
  EXPECT_EQ(w->List()->item(0)->text(), "0000: L 00000041  W 0041 0000");

  w->Format()->setCurrentIndex(2);
  EXPECT_EQ(w->List()->item(0)->text(), "0000: $B 41 00 00 00  'B A...");
  w->Format()->setCurrentIndex(3);
  EXPECT_EQ(w->List()->item(127)->text(), "01FC: L %00000000000000000000000000000000");

  s.debugger.mirror.cogImage[ParAddress] = 0x100;
  w->PageUp()->click();
  EXPECT_EQ(w->Address()->text(), "300");
  w->PageDown()->click();
  EXPECT_EQ(w->Address()->text(), "PAR");
  w->Address()->clear();
  w->PageDown()->click();
  EXPECT_EQ(w->Address()->text(), "0");

  w->Address()->clear();
  Focus(w->Address());
  QTest::keyClicks(w->Address(), "sav");
  EXPECT_FALSE(std::filesystem::exists(dir / "longdata.txt"));
  QTest::keyClicks(w->Address(), "e");
  EXPECT_EQ(w->Address()->text(), "done");
  std::ifstream in(dir / "longdata.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.substr(0, 19), "    long  $41,$0\r\n ");
  EXPECT_EQ(text.size(), 18u + 63u * 17u);
  EXPECT_EQ(s.ui.Status(StatusMessageField),
            "longdata.txt written to " + std::filesystem::absolute(dir / "longdata.txt").string());
  // "done" stands for the address shown before the save, not for $DE.
  w->UpdateButton()->click();
  EXPECT_EQ(w->Address()->text().toStdString(),
            s.viewers.hubBlockAddress == static_cast<std::int32_t>(s.debugger.mirror.cogImage[ParAddress])
                ? std::string("PAR")
                : HexText(static_cast<std::uint32_t>(s.viewers.hubBlockAddress)));
  std::filesystem::remove_all(dir);

  windows.Resize(HubViewer, 400, 300);
  LayoutHubViewer(s);
  EXPECT_EQ(w->List()->geometry(), QRect(5, 5, 390, 265));
  EXPECT_EQ(w->PageUp()->geometry(), QRect(206, 275, 18, 20));
  EXPECT_EQ(w->FromAddr()->geometry(), QRect(80, 277, 50, 15));
}

TEST_F(ViewerWindowsTest, PinPicturePixels) {
  const QColor white(255, 255, 255), red(255, 0, 0), lightRed(255, 0xE0, 0xE0), blue(0, 0, 255),
      lightBlue(0xE0, 0xE0, 255), black(0, 0, 0);
  struct Probe {
    int pin;
    QColor centre, ring;
  };
  struct Case {
    std::uint32_t dira, ina;
    std::vector<Probe> probes;
  } cases[] = {
      {0, 0, {{0, lightRed, red}, {31, lightRed, red}}},
      {1, 1, {{0, blue, blue}, {1, lightRed, red}, {8, lightRed, red}}},
      {0xFFFFFFFF, 0x80000000, {{31, blue, blue}, {30, lightBlue, blue}, {0, lightBlue, blue}}},
      {0, 0x0000FF00, {{8, red, red}, {15, red, red}, {7, lightRed, red}, {16, lightRed, red}}},
  };
  CommandPinViewer(s);
  auto* w = Window<qt::PinViewerWindow>(PinViewer);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(windows.Frame(PinViewer)->size(), QSize(244, 156));
  for (const Case& c : cases) {
    s.debugger.mirror.cogImage[DiraAddress] = c.dira;
    DrawPins(s, c.ina);
    const QImage image = w->Image()->pixmap().toImage();
    ASSERT_EQ(image.size(), QSize(244, 156));
    EXPECT_EQ(w->Image()->size(), QSize(244, 156));
    for (const Probe& p : c.probes) {
      const int x = 64 * (p.pin / 8) + 38, y = 16 * (p.pin % 8) + 7;
      EXPECT_EQ(image.pixelColor(x, y), p.centre) << "pin " << p.pin << " dira " << c.dira;
      EXPECT_EQ(image.pixelColor(x, y - 4), p.centre) << "pin " << p.pin;
      for (auto [dx, dy] : {std::pair{0, -6}, {0, 6}, {-6, 0}, {6, 0}})
        EXPECT_EQ(image.pixelColor(x + dx, y + dy), p.ring)
            << "pin " << p.pin << " ring at " << dx << "," << dy;
      EXPECT_EQ(image.pixelColor(x + 8, y), white) << "outside the circle";
    }
    EXPECT_EQ(image.pixelColor(100, 132), black) << "separator";
    EXPECT_EQ(image.pixelColor(62, 144), lightRed);
    EXPECT_EQ(image.pixelColor(62, 138), lightRed) << "legend samples are plain discs";
    EXPECT_EQ(image.pixelColor(94, 144), red);
    EXPECT_EQ(image.pixelColor(188, 144), lightBlue);
    EXPECT_EQ(image.pixelColor(220, 144), blue);
  }

  // A larger window: the picture stays 244 x 156.
  windows.Resize(PinViewer, 400, 300);
  DrawPins(s, 0);
  EXPECT_EQ(w->Image()->pixmap().size(), QSize(244, 156));
  // A narrower one: the part of the picture outside the window stays black.
  windows.Resize(PinViewer, 200, 100);
  DrawPins(s, 0);
  const QImage narrow = w->Image()->pixmap().toImage();
  EXPECT_EQ(narrow.pixelColor(185, 50), white);
  EXPECT_EQ(narrow.pixelColor(220, 50), black);
  EXPECT_EQ(narrow.pixelColor(10, 120), black);
}

TEST_F(ViewerWindowsTest, PinViewerReplacesAboutAndFollowsOnTop) {
  windows.Open(PinViewer);  // as the About screen would
  s.shell.aboutShown = true;
  auto* about = Window<qt::PinViewerWindow>(PinViewer);
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->Image()->pixmap().isNull()) << "no picture at first";
  s.ui.SetChecked(CmdViewersOnTop, true);
  CommandPinViewer(s);
  EXPECT_FALSE(s.shell.aboutShown);
  EXPECT_EQ(windows.Frame(PinViewer)->windowTitle(), "Pin Viewer");
  EXPECT_TRUE(windows.Frame(PinViewer)->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(Window<qt::PinViewerWindow>(PinViewer)->Image()->pixmap().isNull());
}

}  // namespace
}  // namespace virk::test
