#include "platform/qt/listing_view.h"

#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenu>
#include <QTimer>

#include "gui_fixture.h"
#include "listing/source_syntax.h"
#include "platform/qt/eight_bit_text.h"
#include "platform/qt/listing_margin.h"
#include "platform/qt/listing_table_model.h"
#include "platform/qt/qt_colour.h"
#include "session/source/source_acquisition.h"

namespace virk::test {
namespace {

class ListingViewTest : public GuiTest {
 protected:
  void SetUp() override {
    Start();
    s.listing.AppendRow("", "org 0");
    s.listing.AppendRow("00C 5CFC1200", "loop  jmp #loop");
    s.listing.AppendRow("00D 00000000", "x  long 0");
    s.lineMap.SetRow(0x00C, 1);
    s.lineMap.SetRow(0x00D, 2);
    QApplication::processEvents();
  }
  qt::ListingView& View() { return *Main().Listing(); }
  QRect Cell(int row, int column) { return View().visualRect(View().model()->index(row, column)); }
  QImage Shot() { return View().viewport()->grab().toImage(); }
  qt::ListingMargin& Margin() { return *View().Margin(); }
  QColor MarkPixel(int row) { return Margin().grab().toImage().pixelColor(Margin().MarkRect(row).center()); }
  void ClickMargin(int row, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Margin().viewport(), Qt::LeftButton, modifiers, Margin().MarkRect(row).center());
  }
  QColor Pixel(int row, int column) {
    const QRect cell = Cell(row, column);
    return Shot().pixelColor(std::min(cell.right(), View().viewport()->width()) - 4, cell.center().y());
  }
};

TEST_F(ListingViewTest, ColumnsPlaceAndGrid) {
  EXPECT_EQ(View().model()->headerData(0, Qt::Horizontal).toString(), "Addr  Code");
  EXPECT_EQ(View().model()->headerData(1, Qt::Horizontal).toString(), "Source");
  // 115 at least, and wide enough for the address and code in the face in use.
  const int width0 = View().horizontalHeader()->sectionSize(0);
  EXPECT_GE(width0, 115);
  EXPECT_LE(View().fontMetrics().horizontalAdvance("00C 5CFC1200"), width0);
  EXPECT_EQ(View().horizontalHeader()->sectionSize(1), 640);
  const WindowGeometry main = Windows().Geometry(MainWindow);
  EXPECT_EQ(View().geometry(), ListingRect(main.innerWidth - 11, main.innerHeight - 52));
  EXPECT_TRUE(View().showGrid());
  EXPECT_EQ(View().model()->rowCount(), 3);
  EXPECT_EQ(View().model()->data(View().model()->index(1, 1)).toString(), "loop  jmp #loop");
}

TEST_F(ListingViewTest, CellColoursAsRendered) {
  s.listing.SetColour(1, ColourKind::Back, CurrentLineColour, 0);
  s.listing.SetColour(2, ColourKind::Back, WarningColour, 1);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(1, 0), QColor(0xA0, 0xEC, 0xE0));
  EXPECT_EQ(Pixel(2, 1), QColor(0xFF, 0xAF, 0xAE));
  const QColor plain = Pixel(2, 0);
  EXPECT_NE(plain, QColor(0xFF, 0xAF, 0xAE));  // column 0 of that row keeps the normal colour
  s.listing.SetColour(2, ColourKind::Back, DefaultColour, 1);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(2, 1), plain);
}

TEST_F(ListingViewTest, TheCurrentLineColoursTheWholeRowAlsoWhenSelected) {
  s.listing.SetRowState(1, RowSelected);
  s.listing.SetColour(1, ColourKind::Back, CurrentLineColour, 0);
  QApplication::processEvents();
  const QColor aqua(0xA0, 0xEC, 0xE0);
  const QImage shot = Shot();
  for (int column = 0; column < 3; ++column) {
    const QRect cell = Cell(1, column);
    // Inside the selection's frame, past the text of the short cells.
    EXPECT_EQ(shot.pixelColor(std::min(cell.right(), shot.width() - 1) - 4, cell.center().y()), aqua)
        << column;
  }
  // The selection still shows, as a frame on the address cell.
  EXPECT_EQ(shot.pixelColor(Cell(1, 0).left() + 1, Cell(1, 0).center().y()),
            View().palette().color(QPalette::Highlight));
  // A selected row that is not the current line keeps the selection colour.
  s.listing.SetColour(1, ColourKind::Back, DefaultColour, 0);
  QApplication::processEvents();
  EXPECT_EQ(Pixel(1, 0), View().palette().color(QPalette::Highlight));
  EXPECT_NE(Pixel(1, 1), aqua);
}

TEST_F(ListingViewTest, TheMarginShowsTheArrowAtTheCurrentLine) {
  auto yellow = [](const QColor& c) { return c.red() > 200 && c.green() > 150 && c.blue() < 80; };
  EXPECT_FALSE(yellow(MarkPixel(2)));
  s.listing.SetColour(2, ColourKind::Back, CurrentLineColour, 0);
  QApplication::processEvents();
  EXPECT_TRUE(yellow(MarkPixel(2))) << MarkPixel(2).name().toStdString();
  EXPECT_FALSE(yellow(MarkPixel(1)));
}

TEST_F(ListingViewTest, MarginClicksToggleBreakpointsAndWatchpoints) {
  auto red = [](const QColor& c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
  auto green = [](const QColor& c) { return c.green() > 150 && c.red() < 80 && c.blue() < 80; };
  const QColor empty = MarkPixel(1);
  ClickMargin(1);
  EXPECT_EQ(s.debugger.breakpoints.At(0x00C), BreakKind::Break);
  EXPECT_EQ(s.listing.RowState(1), RowChecked);  // a margin click does not select
  QApplication::processEvents();
  EXPECT_TRUE(red(MarkPixel(1))) << MarkPixel(1).name().toStdString();
  EXPECT_EQ(MarkPixel(2), empty);

  // Shift makes the breakpoint a watchpoint, and takes the watchpoint away again.
  ClickMargin(1, Qt::ShiftModifier);
  EXPECT_EQ(s.debugger.breakpoints.At(0x00C), BreakKind::Watch);
  QApplication::processEvents();
  EXPECT_TRUE(green(MarkPixel(1))) << MarkPixel(1).name().toStdString();
  ClickMargin(1, Qt::ShiftModifier);
  EXPECT_FALSE(s.debugger.breakpoints.Has(0x00C));
  QApplication::processEvents();
  EXPECT_EQ(MarkPixel(1), empty);
  ClickMargin(2, Qt::ShiftModifier);
  EXPECT_EQ(s.debugger.breakpoints.At(0x00D), BreakKind::Watch);
  ClickMargin(2);
  EXPECT_FALSE(s.debugger.breakpoints.Has(0x00D));

  // A row without an address takes no click, and is no listing event either.
  s.ui.SetStatus(StatusMessageField, "kept");
  ClickMargin(0);
  ClickMargin(0, Qt::ShiftModifier);
  EXPECT_EQ(s.listing.RowState(0), 0);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "kept");
  // A checked row without an address of its own shows no dot.
  s.listing.SetRowState(0, RowChecked);
  QApplication::processEvents();
  EXPECT_EQ(MarkPixel(0), empty);
}

TEST_F(ListingViewTest, ClicksOnCellsSelectAndNeverToggle) {
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, Cell(2, 0).center());
  EXPECT_EQ(s.listing.RowState(2), RowSelected);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {},
                    QPoint(Cell(1, 0).left() + 4, Cell(1, 0).center().y()));
  EXPECT_EQ(s.listing.RowState(1), RowSelected);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, Cell(2, 1).center());
  EXPECT_EQ(s.listing.SelectedRow(), 2);
  QTest::mouseClick(View().viewport(), Qt::RightButton, {}, Cell(1, 0).center());
  EXPECT_EQ(s.listing.RowState(1), RowSelected);
  QTest::mouseClick(View().viewport(), Qt::LeftButton, {}, QPoint(20, Cell(2, 0).bottom() + 40));
  EXPECT_EQ(s.listing.SelectedRow(), -1);
  EXPECT_TRUE(s.debugger.breakpoints.All().empty());
}

TEST_F(ListingViewTest, InstructionColumnNamesLabelsAndReadsDataAsValues) {
  s.debugger.mirror.cogImage[0x00C] = 0x5C7C000C;  // JMP #$00C
  s.debugger.mirror.cogImage[0x00D] = 10;
  s.listing.SetRowText(2, 1, "x  long 10");
  QApplication::processEvents();
  const QAbstractItemModel& model = *View().model();
  EXPECT_EQ(model.index(1, qt::ListingTableModel::DisassemblyColumn).data().toString(), "JMP #loop");
  EXPECT_EQ(model.index(2, qt::ListingTableModel::DisassemblyColumn).data().toString(), "$0000000A    10");
  EXPECT_EQ(model.index(0, qt::ListingTableModel::DisassemblyColumn).data().toString(), "");
}

TEST_F(ListingViewTest, SourceIsDrawnInItsSyntaxColours) {
  s.listing.SetRowText(2, 1, "x  long 0  ' ########################################");
  QApplication::processEvents();
  // The comment's pixels take its colour, but for the edges that blend into the background.
  auto near = [](const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 24;
  };
  auto countOf = [&](const QColor& colour) {
    const QImage shot = Shot();
    const QRect cell = Cell(2, 1).intersected(QRect(QPoint(0, 0), shot.size()));
    int found = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
      for (int x = cell.left(); x <= cell.right(); ++x)
        if (near(shot.pixelColor(x, y), colour)) ++found;
    return found;
  };
  const QColor comment = qt::ToQColor(SyntaxStyleOf(SyntaxKind::Comment, ColourTheme::Light).colour);
  EXPECT_GT(countOf(comment), 10);

  // A dark palette takes the dark theme, and the current line a dark colour.
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::Text, QColor(0xD4, 0xD4, 0xD4));
  QApplication::setPalette(dark);
  View().viewport()->update();
  QApplication::processEvents();
  EXPECT_EQ(qt::ListingTableModel::Theme(), ColourTheme::Dark);
  EXPECT_GT(countOf(qt::ToQColor(SyntaxStyleOf(SyntaxKind::Comment, ColourTheme::Dark).colour)), 10);
  EXPECT_EQ(countOf(comment), 0);
  s.listing.SetColour(1, ColourKind::Back, CurrentLineColour, 0);
  EXPECT_EQ(View().model()->index(1, 1).data(Qt::BackgroundRole).value<QColor>(),
            qt::ToQColor(CurrentLineColourFor(ColourTheme::Dark)));
  QApplication::setPalette(light);
}

TEST_F(ListingViewTest, ContextMenuOfARowAndHomeEnd) {
  // The menu's items are the core's list, with their captions; a pick runs the command.
  QStringList items;
  QTimer picker;
  picker.setInterval(10);
  QObject::connect(&picker, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) return;
    picker.stop();
    for (QAction* action : menu->actions()) items << action->text();
    menu->actions().front()->trigger();
    menu->close();
  });
  picker.start();
  QTest::mousePress(View().viewport(), Qt::RightButton, {}, Cell(2, 1).center());
  QContextMenuEvent event(QContextMenuEvent::Mouse, Cell(2, 1).center(),
                          View().viewport()->mapToGlobal(Cell(2, 1).center()));
  QApplication::sendEvent(View().viewport(), &event);
  EXPECT_EQ(items, QStringList({qt::FromEightBit(s.ui.Caption(CmdToggleBreakpoint)),
                                qt::FromEightBit(s.ui.Caption(CmdToggleWatchpoint)),
                                qt::FromEightBit(s.ui.Caption(CmdSetAddress)),
                                qt::FromEightBit(s.ui.Caption(CmdRunToCursor))}));
  EXPECT_EQ(s.listing.RowState(2), RowSelected | RowChecked);

  View().setFocus();
  QTest::keyClick(&View(), Qt::Key_Home);
  EXPECT_EQ(s.listing.SelectedRow(), 0);
  QTest::keyClick(&View(), Qt::Key_End);
  EXPECT_EQ(s.listing.SelectedRow(), 2);
}

TEST_F(ListingViewTest, ClickOnACheckedModifiedRowWarns) {
  s.listing.AppendRow("00E 00000000", "f  jmp #0-0");
  s.lineMap.SetRow(0x00E, 3);
  QApplication::processEvents();
  ClickMargin(3);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Don't set Breakpoints on modified instructions");
}

TEST_F(ListingViewTest, FontSizesAndFace) {
  EXPECT_EQ(View().font().pointSize(), 10);
  RunCommand(s, CmdFontSize14);
  EXPECT_EQ(View().font().pointSize(), 14);
  const QFontInfo info(View().font());
  EXPECT_TRUE(info.family() == "Parallax" || info.family() == "DejaVu Sans Mono")
      << info.family().toStdString();
  EXPECT_TRUE(info.fixedPitch());
}

TEST(EightBitText, Utf8WhenValidElseLatin1) {
  EXPECT_EQ(qt::FromEightBit("caf\xC3\xA9"), QString::fromUtf8("caf\xC3\xA9"));
  EXPECT_EQ(qt::FromEightBit("caf\xE9"), QString::fromLatin1("caf\xE9"));
  EXPECT_EQ(qt::FromEightBit("\xC3"), QString(QChar(0xC3)));
  EXPECT_EQ(qt::FromEightBit(""), QString());
}

}  // namespace
}  // namespace virk::test

namespace virk::test {
namespace {

// Window 0 as a first start sizes it on a screen of 1600 x 1000, over the first example.
class FirstStartListingTest : public GuiTest {
 protected:
  void SetUp() override {
    Start();
    const WindowGeometry g = FirstStartMainWindow({0, 0, 1600, 1000});
    Windows().Resize(MainWindow, g.innerWidth, g.innerHeight);
    QApplication::processEvents();
    s.state.sourcePath = VIRK_SOURCE_DIR "/examples/blink.spin";
    LoadListing(s);
    QApplication::processEvents();
  }
  qt::ListingView& View() { return *Main().Listing(); }
  // The right edge of the widest source text, and of the part of the list one sees.
  int WidestSourceEnd() {
    const QHeaderView* header = View().horizontalHeader();
    int widest = 0;
    for (int row = 0; row < View().model()->rowCount(); ++row) {
      const QString text = View().model()->index(row, 1).data().toString();
      widest = std::max(widest, View().fontMetrics().horizontalAdvance(text));
    }
    return header->sectionViewportPosition(1) + widest;
  }
};

// The comments of the source show without scrolling, the instruction column beside them.
TEST_F(FirstStartListingTest, TheSourceShowsWithItsComments) {
  ASSERT_GT(View().model()->rowCount(), 10);
  EXPECT_FALSE(View().isColumnHidden(2));
  EXPECT_LE(WidestSourceEnd(), View().viewport()->width());
}

// With Disassembly hidden the source takes the room it leaves.
TEST_F(FirstStartListingTest, TheSourceStretchesWhenDisassemblyIsHidden) {
  const QHeaderView* header = View().horizontalHeader();
  RunCommand(s, CmdShowDisassembly);
  QApplication::processEvents();
  ASSERT_TRUE(View().isColumnHidden(2));
  EXPECT_EQ(header->sectionViewportPosition(1) + header->sectionSize(1), View().viewport()->width());
  RunCommand(s, CmdShowDisassembly);
  QApplication::processEvents();
  EXPECT_EQ(header->sectionViewportPosition(1) + header->sectionSize(1), View().viewport()->width());
}

}  // namespace
}  // namespace virk::test
