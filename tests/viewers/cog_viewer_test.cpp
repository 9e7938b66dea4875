#include <gtest/gtest.h>

#include "core/number_text.h"
#include "session/link/link.h"
#include "session/shell/shell.h"
#include "viewer_fixture.h"

namespace virk::test {
namespace {

class CogViewerTest : public ViewerTest {
 protected:
  const CogViewerModel& Model() { return s.viewers.cog; }
  Colour Back(int row) { return Model().Rows()[static_cast<std::size_t>(row)].valueBack; }
  const std::string& Text(int row, int column) {
    return Model().Rows()[static_cast<std::size_t>(row)].text[column];
  }
  void Select(int row) {
    s.viewers.cog.SetSelectedRow(row);
    OnViewerControlEvent(s, CogListControl, ViewerEventSelection);
  }
  void Type(const std::string& text) { s.viewers.cog.SetEntry(text); }
  void Update() { OnViewerControlEvent(s, CogUpdateControl, ViewerEventClick); }
};

TEST(CogTexts, ValueAndBinaryTexts) {
  struct Case {
    std::uint32_t value;
    const char* valueText;
    const char* binary;
  } cases[] = {
      {0x5CFC1200, "$5CFC1200    1560023552", "01011100111111000001001000000000"},
      {0xFFFFFFFF, "$FFFFFFFF    -1", "11111111111111111111111111111111"},
      {0, "$00000000    0", "00000000000000000000000000000000"},
      {5, "$00000005    5", "00000000000000000000000000000101"},
      {0x80000000, "$80000000    -2147483648", "10000000000000000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CogValueText(c.value), c.valueText);
    EXPECT_EQ(BinaryText(c.value), c.binary);
  }
}

TEST(CogTexts, EntryValues) {
  const std::string oneThirtyZerosOne = "=1" + std::string(30, '0') + "1";
  const std::string hex33 = "=$" + std::string(30, '0') + "1f";  // 33 characters, still hex
  struct Case {
    std::string text;
    bool isValue;
    std::uint32_t value;
  } cases[] = {
      {"=$1f", true, 0x1F},
      {"=$DeadBeef", true, 0xDEADBEEF},
      {"=-1", true, 0xFFFFFFFF},
      {oneThirtyZerosOne, true, 0x80000001},
      {"=" + std::string(32, 'x'), true, 0},  // any other character is a zero bit
      {"=", true, 0},
      {"=$", true, 0},
      {hex33, true, 0x1F},
      {"=12abc", true, 12},
      {"= \t+7", true, 7},
      {"=4294967297", true, 1},  // modulo 2^32
      {"=-2147483648", true, 0x80000000},
      {"=abc", true, 0},
      {"123", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t value = 0xA5A5A5A5;
    EXPECT_EQ(ParseCogEntry(c.text, value), c.isValue) << c.text;
    if (c.isValue) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

TEST_F(CogViewerTest, AllZeroImageShowsZerosAndRegisterNames) {
  CommandCogViewer(s);
  ASSERT_EQ(Model().RowCount(), 512);
  for (int a = 0; a < 512; ++a) {
    EXPECT_EQ(Text(a, 0), HexText(static_cast<std::uint32_t>(a), 3));
    EXPECT_EQ(Text(a, 1), "$00000000    0");
    EXPECT_EQ(Back(a), DefaultColour);
  }
  EXPECT_EQ(Text(496, 0), "1F0");
  EXPECT_EQ(Text(496, 2), "PAR ");
  EXPECT_EQ(Text(498, 2), "INA ");
  EXPECT_EQ(Text(502, 2), "DIRA");
  EXPECT_EQ(Text(511, 0), "1FF");
  EXPECT_EQ(Text(511, 2), "VSCL");
  EXPECT_EQ(Model().Entry(), "");
}

TEST_F(CogViewerTest, LabelRule) {
  s.listing.AppendRow("", "        org     0");              // row 0, indented
  s.listing.AppendRow("00C 00000000", "loop    mov a, b");   // row 1
  s.listing.AppendRow("00D 00000000", "        add a, #1");  // row 2
  s.listing.AppendRow("00E 00000000", "Count");              // row 3: no blank
  s.listing.AppendRow("00F 00000000", "");                   // row 4
  s.lineMap.SetRow(12, 1);
  s.lineMap.SetRow(13, 2);
  s.lineMap.SetRow(14, 3);
  s.lineMap.SetRow(15, 4);
  s.lineMap.SetRow(16, 99);  // a row that does not exist
  struct Case {
    int address;
    const char* label;
  } cases[] = {{12, "loop "}, {13, " "}, {14, ""},      {15, ""},
               {16, ""},      {20, " "}, {496, "PAR "}, {511, "VSCL"}};
  for (const Case& c : cases) EXPECT_EQ(CogLabel(s.lineMap, s.listing, c.address), c.label) << c.address;

  s.listing.SetRowText(0, 1, "Start   org 0");
  EXPECT_EQ(CogLabel(s.lineMap, s.listing, 20), "Start ");  // LineMap 0: the first org line
  s.listing.Clear();
  EXPECT_EQ(CogLabel(s.lineMap, s.listing, 20), "");
}

TEST_F(CogViewerTest, ColoursFollowThePreviousRefresh) {
  s.debugger.mirror.cogImage[20] = BreakInstruction;
  CommandCogViewer(s);
  EXPECT_EQ(Back(20), DefaultColour) << "nothing is coloured right after opening";

  s.debugger.mirror.cogImage[7] = 1;
  s.debugger.mirror.cogImage[8] = BreakInstruction;  // changed and a break: the break's colour wins
  RefreshCogViewer(s);
  EXPECT_EQ(Back(7), ChangedColour);
  EXPECT_EQ(Back(8), PatchedColour);
  EXPECT_EQ(Back(20), PatchedColour) << "marked from the second refresh on";
  EXPECT_EQ(Text(7, 1), "$00000001    1");

  s.debugger.mirror.cogImage[7] = 2;
  s.debugger.mirror.cogImage[7] = 1;  // two dumps between refreshes that end where they began
  s.debugger.mirror.cogImage[9] = 3;
  s.debugger.mirror.cogImage[9] = 4;
  RefreshCogViewer(s);
  EXPECT_EQ(Back(7), DefaultColour) << "compared with the previous refresh, not the previous dump";
  EXPECT_EQ(Back(9), ChangedColour);
  EXPECT_EQ(Back(20), PatchedColour);
  RefreshCogViewer(s);
  EXPECT_EQ(Back(9), DefaultColour);
  EXPECT_EQ(s.debugger.mirror.previousImage, s.debugger.mirror.cogImage);
}

TEST_F(CogViewerTest, RefreshRewritesInPlaceAndKeepsTheSelection) {
  struct Counter : CogViewerModel::Observer {
    int added = 0, changed = 0, reset = 0;
    void RowsAdded() override { ++added; }
    void RowsChanged() override { ++changed; }
    void RowsReset() override { ++reset; }
  } counter;
  s.viewers.cog.SetObserver(&counter);
  CommandCogViewer(s);
  Select(5);
  s.debugger.mirror.cogImage[5] = 5;
  RefreshCogViewer(s);
  EXPECT_EQ(Model().RowCount(), 512);
  EXPECT_EQ(Model().SelectedRow(), 5);
  EXPECT_EQ(Model().Entry(), std::string(29, '0') + "101");
  EXPECT_EQ(counter.added, 1);
  EXPECT_EQ(counter.changed, 1);
  EXPECT_EQ(counter.reset, 1);

  // Opening again empties the list and forgets the selection.
  CommandCogViewer(s);
  EXPECT_EQ(Model().SelectedRow(), -1);
  EXPECT_EQ(counter.added, 2);
  s.viewers.cog.SetObserver(nullptr);
}

TEST_F(CogViewerTest, ClosedViewerDoesNothing) {
  s.debugger.mirror.cogImage[3] = 9;
  RefreshCogViewer(s);
  EXPECT_EQ(Model().RowCount(), 0);
  EXPECT_EQ(s.debugger.mirror.previousImage[3], 0u) << "PreviousImage keeps its content while closed";
}

TEST_F(CogViewerTest, SelectionAndFocusFillTheEntryField) {
  s.debugger.mirror.cogImage[5] = 5;
  CommandCogViewer(s);
  Select(5);
  EXPECT_EQ(Model().Entry(), std::string(29, '0') + "101");
  OnViewerControlEvent(s, CogEntryControl, ViewerEventFocusIn);
  EXPECT_EQ(Model().Entry(), "=");
  Type("=$12");
  OnViewerControlEvent(s, CogEntryControl, ViewerEventFocusIn);
  EXPECT_EQ(Model().Entry(), "=$12") << "a text that begins with = stays";
  OnViewerControlEvent(s, CogEntryControl, ViewerEventChanged);
  EXPECT_EQ(Model().Entry(), "=$12");
  OnViewerControlEvent(s, CogListControl, ViewerEventClick);  // a click on the selected row
  EXPECT_EQ(Model().Entry(), std::string(29, '0') + "101");
}

TEST_F(CogViewerTest, UpdateWritesTheSelectedLongAndRereads) {
  KernelDouble& k = Connect();
  CommandCogViewer(s);
  struct Case {
    std::string text;
    int row;  // -1: none selected
    Bytes frames;
    std::uint32_t cogAfter;  // at the row, or at 16 when none is selected
  } cases[] = {
      {"=$1f", 16,
       Frames({Frame(KernelLetter::Low, 0x1F), Frame(KernelLetter::High, 0), Frame(KernelLetter::Write, 16),
               Frame(KernelLetter::Dump, 0)}),
       0x1F},
      {"=-1", 16,
       Frames({Frame(KernelLetter::Low, 0xFFFF), Frame(KernelLetter::High, 0xFFFF),
               Frame(KernelLetter::Write, 16), Frame(KernelLetter::Dump, 0)}),
       0xFFFFFFFF},
      {"=1" + std::string(30, '0') + "1", 0x1F4,
       Frames({Frame(KernelLetter::Low, 1), Frame(KernelLetter::High, 0x8000),
               Frame(KernelLetter::Write, 0x1F4), Frame(KernelLetter::Dump, 0)}),
       0x80000001},
      {"=", 16,
       Frames({Frame(KernelLetter::Low, 0), Frame(KernelLetter::High, 0), Frame(KernelLetter::Write, 16),
               Frame(KernelLetter::Dump, 0)}),
       0},
      {"=12abc", 16,
       Frames({Frame(KernelLetter::Low, 12), Frame(KernelLetter::High, 0), Frame(KernelLetter::Write, 16),
               Frame(KernelLetter::Dump, 0)}),
       12},
      {"=$5", -1,
       Frames({Frame(KernelLetter::Low, 5), Frame(KernelLetter::High, 0), Frame(KernelLetter::Dump, 0)}),
       12},                                                     // no "w": nothing changes
      {"123", 16, Frames({Frame(KernelLetter::Dump, 0)}), 12},  // no "=": only re-reads
  };
  for (const Case& c : cases) {
    k.ClearReceived();
    s.viewers.cog.SetSelectedRow(c.row);
    Type(c.text);
    Update();
    EXPECT_EQ(k.Received(), c.frames) << c.text;
    const int row = c.row < 0 ? 16 : c.row;
    EXPECT_EQ(s.debugger.mirror.cogImage[static_cast<std::size_t>(row)], c.cogAfter) << c.text;
    EXPECT_EQ(Model().Entry(), c.row < 0 ? "" : BinaryText(c.cogAfter)) << c.text;
  }
}

TEST_F(CogViewerTest, UpdateWithoutLinkOnlyClearsAndRefreshes) {
  CommandCogViewer(s);
  s.debugger.mirror.cogImage[4] = 4;
  Type("=$1f");
  Update();
  EXPECT_EQ(Model().Entry(), "");
  EXPECT_EQ(Text(4, 1), "$00000004    4");
  EXPECT_EQ(Back(4), ChangedColour);
  EXPECT_TRUE(errors.empty());
}

TEST_F(CogViewerTest, LayoutFollowsTheInnerSize) {
  CommandCogViewer(s);
  // The list takes the width of the window as it opens, wide enough for the labels.
  const int opened = BuiltInWindow(CogViewer).geometry.innerWidth;
  EXPECT_GE(opened, 380);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(Model().Controls()[i], CogViewerBuiltInLayout()[i]) << i;
  EXPECT_EQ(Model().Controls()[0], (ControlRect{5, 5, opened - 10, 265}));
  windows.Resize(CogViewer, 290, 316);
  LayoutCogViewer(s);
  const auto& c = Model().Controls();
  EXPECT_EQ(c[0], (ControlRect{5, 5, 280, 269}));
  EXPECT_EQ(c[1], (ControlRect{215, 288, 70, 25}));
  EXPECT_EQ(c[2], (ControlRect{7, 277, 205, 15}));
  EXPECT_EQ(c[3], (ControlRect{4, 293, 200, 19}));
  windows.Resize(CogViewer, 400, 500);
  LayoutCogViewer(s);
  EXPECT_EQ(c[0], (ControlRect{5, 5, 390, 453}));
  EXPECT_EQ(c[3].y, 477);
}

TEST_F(CogViewerTest, TopmostFollowsCommand19) {
  CommandCogViewer(s);
  EXPECT_FALSE(windows.windows[CogViewer].topmost);
  s.ui.SetChecked(CmdViewersOnTop, true);
  CommandCogViewer(s);
  EXPECT_TRUE(windows.windows[CogViewer].topmost);
}

}  // namespace
}  // namespace virk::test
