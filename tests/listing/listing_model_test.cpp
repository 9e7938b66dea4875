#include "listing/listing_model.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cog_words.h"
#include "core/instruction.h"
#include "listing/line_map.h"

namespace virk {
namespace {

// Records what a view would be told.
struct RecordingView final : ListingModel::Observer {
  std::vector<std::string> events;
  void RowsCleared() override { events.push_back("cleared"); }
  void RowAppended(int row) override { events.push_back("appended " + std::to_string(row)); }
  void RowChanged(int row) override { events.push_back("changed " + std::to_string(row)); }
  void AllRowsChanged() override { events.push_back("all"); }
  void ScrollRequested(int row) override { events.push_back("scroll " + std::to_string(row)); }
};

ListingModel ThreeRows() {
  ListingModel model;
  model.AppendRow("", "  org 0");
  model.AppendRow("000 00000000", "entry mov a, b");
  model.AppendRow("001 00000000", "  jmp #entry");
  return model;
}

TEST(ListingModel, AppendAndReadBack) {
  ListingModel model = ThreeRows();
  EXPECT_EQ(model.RowCount(), 3);
  EXPECT_EQ(model.RowText(1, 1), "entry mov a, b");
  EXPECT_EQ(model.RowText(7, 0), "");
  EXPECT_EQ(model.RowText(-1, 0), "");
  EXPECT_EQ(model.RowText(1, 2), "");
  EXPECT_EQ(model.RowState(1), 0);
  EXPECT_EQ(model.GetColour(1, ColourKind::Back, 0), DefaultColour);
  model.SetRowText(2, 1, "changed");
  EXPECT_EQ(model.RowText(2, 1), "changed");
  model.Clear();
  EXPECT_EQ(model.RowCount(), 0);
}

TEST(ListingModel, StateFlagsAndSingleSelection) {
  ListingModel model = ThreeRows();
  EXPECT_EQ(model.SelectedRow(), -1);
  model.SetRowState(1, RowSelected);
  EXPECT_EQ(model.SelectedRow(), 1);
  // Toggling the breakpoint of the selected row keeps the selection.
  model.SetRowState(1, model.RowState(1) ^ RowChecked);
  EXPECT_EQ(model.RowState(1), RowSelected | RowChecked);
  // Selecting another row deselects the first.
  model.SetRowState(2, RowSelected);
  EXPECT_EQ(model.SelectedRow(), 2);
  EXPECT_EQ(model.RowState(1), RowChecked);
  // Checking with flags 2 deselects.
  model.SetRowState(2, RowChecked);
  EXPECT_EQ(model.SelectedRow(), -1);
  EXPECT_EQ(model.RowState(2), RowChecked);
  EXPECT_EQ(model.RowState(9), 0);
}

TEST(ListingModel, ColoursPerCellAndAllRows) {
  ListingModel model = ThreeRows();
  model.SetColour(AllRows, ColourKind::Back, WarningColour, 0);
  for (int r = 0; r < 3; ++r) {
    EXPECT_EQ(model.GetColour(r, ColourKind::Back, 0), WarningColour);
    EXPECT_EQ(model.GetColour(r, ColourKind::Back, 1), DefaultColour);
    EXPECT_EQ(model.GetColour(r, ColourKind::Front, 0), DefaultColour);
  }
  model.SetColour(1, ColourKind::Front, WatchColour, 0);
  model.SetRowState(1, RowChecked);
  EXPECT_GE(model.GetColour(1, ColourKind::Front, 0), 1);  // a watchpoint
  // Black reads back 0: a plain breakpoint.
  model.SetColour(1, ColourKind::Front, BlackColour, 0);
  EXPECT_EQ(model.GetColour(1, ColourKind::Front, 0), 0);
  model.SetColour(1, ColourKind::Back, DefaultColour, 0);
  EXPECT_EQ(model.GetColour(1, ColourKind::Back, 0), DefaultColour);
  EXPECT_EQ(model.GetColour(5, ColourKind::Back, 0), DefaultColour);
}

TEST(ListingModel, RowAddress) {
  ListingModel model = ThreeRows();
  model.AppendRow("1FF 00000000", "x");
  EXPECT_EQ(model.RowAddress(0), 0);  // the org row has no address
  EXPECT_EQ(model.RowAddress(2), 1);
  EXPECT_EQ(model.RowAddress(3), 0x1FF);
  EXPECT_EQ(model.RowAddress(42), 0);
}

TEST(ListingModel, AddressText) {
  CogWords cog{};
  CogWords saved{};
  cog[12] = 1;
  EXPECT_EQ(AddressText(cog, saved, 12), "00C 00000001");
  cog[12] = BreakInstruction;
  saved[12] = 0xA0BC0001;
  EXPECT_EQ(AddressText(cog, saved, 12), "00C A0BC0001");
  saved[12] = BreakInstruction;
  EXPECT_EQ(AddressText(cog, saved, 12), "00C 5CFC1200");
  cog.fill(0xFFFFFFFF);
  EXPECT_EQ(AddressText(cog, saved, 512), "200 00000000");
  EXPECT_EQ(AddressText(cog, saved, 0x1234), "123 00000000");
  EXPECT_EQ(AddressText(cog, saved, -3), "FFF 00000000");
}

TEST(ListingModel, MarkAddressRowFollowsLineMap) {
  LineMap lineMap;
  ListingModel model = ThreeRows();
  lineMap.SetRow(1, 2);
  model.MarkAddressRow(lineMap, 1, CurrentLineColour);
  EXPECT_EQ(model.GetColour(2, ColourKind::Back, 0), CurrentLineColour);
  model.MarkAddressRow(lineMap, 1, DefaultColour);
  EXPECT_EQ(model.GetColour(2, ColourKind::Back, 0), DefaultColour);
  // No row for the address, or no such address: nothing changes.
  model.MarkAddressRow(lineMap, 5, CurrentLineColour);
  model.MarkAddressRow(lineMap, 600, CurrentLineColour);
  model.MarkAddressRow(lineMap, -1, CurrentLineColour);
  for (int r = 0; r < 3; ++r) EXPECT_EQ(model.GetColour(r, ColourKind::Back, 0), DefaultColour);
}

TEST(ListingModel, RefreshCodeColumn) {
  LineMap lineMap;
  CogWords cog{};
  CogWords saved{};
  ListingModel model = ThreeRows();
  RecordingView view;
  model.AddObserver(&view);
  // Before any parse: CodedCount 0 and an empty line map change nothing.
  model.RefreshCodeColumn(lineMap, cog, saved);
  EXPECT_TRUE(view.events.empty());

  lineMap.SetCodedCount(2);
  lineMap.SetRow(0, 1);
  lineMap.SetRow(1, 2);
  cog[0] = 0xA0BC0001;
  cog[1] = BreakInstruction;
  saved[1] = 0x5C7C0000;
  model.SetRowState(1, RowChecked);
  model.SetColour(1, ColourKind::Back, CurrentLineColour, 0);
  model.RefreshCodeColumn(lineMap, cog, saved);
  EXPECT_EQ(model.RowText(0, 0), "");
  EXPECT_EQ(model.RowText(1, 0), "000 A0BC0001");
  EXPECT_EQ(model.RowText(2, 0), "001 5C7C0000");
  EXPECT_EQ(model.RowText(1, 1), "entry mov a, b");
  EXPECT_EQ(model.RowState(1), RowChecked);
  EXPECT_EQ(model.GetColour(1, ColourKind::Back, 0), CurrentLineColour);
  model.RemoveObserver(&view);
}

TEST(ListingModel, RefreshStopsAtEndOfCogRam) {
  LineMap lineMap;
  CogWords cog{};
  CogWords saved{};
  ListingModel model = ThreeRows();
  lineMap.SetCodedCount(2'000'000'000);
  lineMap.SetRow(511, 1);
  model.RefreshCodeColumn(lineMap, cog, saved);
  EXPECT_EQ(model.RowText(1, 0), "1FF 00000000");
}

TEST(ListingModel, ObserverHearsEveryChange) {
  ListingModel model;
  RecordingView view;
  model.AddObserver(&view);
  model.AppendRow("", "a");
  model.AppendRow("", "b");
  model.SetRowState(0, RowSelected);
  model.SetRowState(1, RowSelected);  // deselects 0 first
  model.SetColour(AllRows, ColourKind::Back, WarningColour, 0);
  model.ScrollToRow(1);
  model.ScrollToRow(5);  // no such row: no request
  model.Clear();
  const std::vector<std::string> expected{"appended 0", "appended 1", "changed 0", "changed 0",
                                          "changed 1",  "all",        "scroll 1",  "cleared"};
  EXPECT_EQ(view.events, expected);
  model.RemoveObserver(&view);
  model.AppendRow("", "c");
  EXPECT_EQ(view.events.size(), expected.size());
}

}  // namespace
}  // namespace virk
