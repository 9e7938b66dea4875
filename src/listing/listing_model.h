#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/cog_words.h"
#include "core/colours.h"
#include "listing/line_map.h"

namespace virk {

enum class ColourKind { Front, Back };

inline constexpr int RowSelected = 1;
inline constexpr int RowChecked = 2;
inline constexpr int AllRows = -1;

struct ListingRow {
  bool checked = false;
  bool selected = false;
  std::string text[2];  // 8-bit bytes as the parser produced them
  Colour front[2] = {DefaultColour, DefaultColour};
  Colour back[2] = {DefaultColour, DefaultColour};
  // The code cell is a warning of its own (an address beyond cog RAM, a word that
  // is not the source's): taking the current-line mark off shows it again.
  bool codeWarning = false;
};

// The listing control without a toolkit: rows with check state, selection, two
// column texts and per-cell colours. Views observe it; it knows none of them.
class ListingModel {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void RowsCleared() {}
    virtual void RowAppended(int /*row*/) {}
    virtual void RowChanged(int /*row*/) {}  // text, state or colour of one row
    // Before RowChanged, when a cell's text is what changed.
    virtual void RowTextChanged(int /*row*/, int /*column*/) {}
    virtual void AllRowsChanged() {}  // an operation on every row
    virtual void ScrollRequested(int /*row*/) {}
  };

  void AddObserver(Observer* observer);
  void RemoveObserver(Observer* observer);

  void Clear();
  int AppendRow(std::string column0, std::string column1);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The source line (counted from 0) that row 0 shows; each later row shows the
  // next line. Editors name breakpoints by source line.
  int FirstSourceLine() const { return firstSourceLine_; }
  void SetFirstSourceLine(int line) { firstSourceLine_ = line; }
  // "" for a row that does not exist.
  const std::string& RowText(int row, int column) const;
  void SetRowText(int row, int column, std::string text);
  int SelectedRow() const;      // -1 when none
  int RowState(int row) const;  // RowSelected | RowChecked
  void SetRowState(int row, int flags);
  void SetColour(int row, ColourKind kind, Colour colour, int column);  // row may be AllRows
  Colour GetColour(int row, ColourKind kind, int column) const;
  const ListingRow* Row(int row) const;

  // A request that a view carries out: scroll as little as needed to show the row.
  void ScrollToRow(int row);
  // Back colour of column 0 of the row the line map gives for the address; on a row
  // with a code warning, DefaultColour puts the warning back. The row marked with
  // CurrentLineColour is scrolled into view.
  void MarkAddressRow(const LineMap& lineMap, int address, Colour colour);
  // The program counter's row: column 0 in CurrentLineColour.
  bool IsCurrentLine(int row) const { return GetColour(row, ColourKind::Back, 0) == CurrentLineColour; }
  // WarningColour behind the row's code cell, kept until the next parse.
  void SetCodeWarning(int row);
  // ParseHex of the first 3 characters of column 0; 0 for a row without an address.
  int RowAddress(int row) const;
  // Rewrites column 0 of every addressed row from the cog image.
  void RefreshCodeColumn(const LineMap& lineMap, const CogWords& cog, const CogWords& saved);

 private:
  template <typename F>
  void Notify(F&& f);
  std::vector<ListingRow> rows_;
  int firstSourceLine_ = 0;
  std::vector<Observer*> observers_;
};

// Column 0 text of an addressed row: 3 hex digits of the address, a blank and the
// 8 hex digits of the effective word (00000000 outside 0..511).
std::string AddressText(const CogWords& cog, const CogWords& saved, std::int64_t address);

}  // namespace virk
