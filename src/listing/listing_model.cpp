#include "listing/listing_model.h"

#include <algorithm>

#include "core/number_text.h"

namespace virk {

namespace {
const std::string Empty;
bool ValidColumn(int column) { return column == 0 || column == 1; }
}  // namespace

template <typename F>
void ListingModel::Notify(F&& f) {
  for (Observer* o : observers_) f(*o);
}

void ListingModel::AddObserver(Observer* observer) { observers_.push_back(observer); }

void ListingModel::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ListingModel::Clear() {
  rows_.clear();
  firstSourceLine_ = 0;
  Notify([](Observer& o) { o.RowsCleared(); });
}

int ListingModel::AppendRow(std::string column0, std::string column1) {
  ListingRow row;
  row.text[0] = std::move(column0);
  row.text[1] = std::move(column1);
  rows_.push_back(std::move(row));
  const int index = RowCount() - 1;
  Notify([index](Observer& o) { o.RowAppended(index); });
  return index;
}

const ListingRow* ListingModel::Row(int row) const {
  return row >= 0 && row < RowCount() ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

const std::string& ListingModel::RowText(int row, int column) const {
  const ListingRow* r = Row(row);
  return r && ValidColumn(column) ? r->text[column] : Empty;
}

void ListingModel::SetRowText(int row, int column, std::string text) {
  if (!Row(row) || !ValidColumn(column)) return;
  rows_[static_cast<std::size_t>(row)].text[column] = std::move(text);
  Notify([row, column](Observer& o) {
    o.RowTextChanged(row, column);
    o.RowChanged(row);
  });
}

int ListingModel::SelectedRow() const {
  for (int i = 0; i < RowCount(); ++i)
    if (rows_[static_cast<std::size_t>(i)].selected) return i;
  return -1;
}

int ListingModel::RowState(int row) const {
  const ListingRow* r = Row(row);
  if (!r) return 0;
  return (r->selected ? RowSelected : 0) | (r->checked ? RowChecked : 0);
}

void ListingModel::SetRowState(int row, int flags) {
  if (!Row(row)) return;
  const bool select = (flags & RowSelected) != 0;
  if (select) {
    // Single selection: selecting one row deselects the one before.
    const int previous = SelectedRow();
    if (previous >= 0 && previous != row) {
      rows_[static_cast<std::size_t>(previous)].selected = false;
      Notify([previous](Observer& o) { o.RowChanged(previous); });
    }
  }
  ListingRow& r = rows_[static_cast<std::size_t>(row)];
  r.selected = select;
  r.checked = (flags & RowChecked) != 0;
  Notify([row](Observer& o) { o.RowChanged(row); });
}

void ListingModel::SetColour(int row, ColourKind kind, Colour colour, int column) {
  if (!ValidColumn(column)) return;
  auto apply = [&](ListingRow& r) { (kind == ColourKind::Front ? r.front : r.back)[column] = colour; };
  if (row == AllRows) {
    for (ListingRow& r : rows_) apply(r);
    Notify([](Observer& o) { o.AllRowsChanged(); });
    return;
  }
  if (!Row(row)) return;
  apply(rows_[static_cast<std::size_t>(row)]);
  Notify([row](Observer& o) { o.RowChanged(row); });
}

Colour ListingModel::GetColour(int row, ColourKind kind, int column) const {
  const ListingRow* r = Row(row);
  if (!r || !ValidColumn(column)) return DefaultColour;
  return (kind == ColourKind::Front ? r->front : r->back)[column];
}

void ListingModel::ScrollToRow(int row) {
  if (!Row(row)) return;
  Notify([row](Observer& o) { o.ScrollRequested(row); });
}

void ListingModel::MarkAddressRow(const LineMap& lineMap, int address, Colour colour) {
  const int row = lineMap.RowOf(address);
  if (row == 0) return;
  const bool warning = colour == DefaultColour && rows_[static_cast<std::size_t>(row)].codeWarning;
  SetColour(row, ColourKind::Back, warning ? WarningColour : colour, 0);
  if (colour == CurrentLineColour) ScrollToRow(row);
}

void ListingModel::SetCodeWarning(int row) {
  if (!Row(row)) return;
  rows_[static_cast<std::size_t>(row)].codeWarning = true;
  SetColour(row, ColourKind::Back, WarningColour, 0);
}

int ListingModel::RowAddress(int row) const {
  return static_cast<int>(ParseHex(RowText(row, 0).substr(0, 3)));
}

void ListingModel::RefreshCodeColumn(const LineMap& lineMap, const CogWords& cog, const CogWords& saved) {
  const int end = std::min(lineMap.CodedCount(), CogLongs);
  for (int a = 0; a < end; ++a) {
    const int row = lineMap.RowOf(a);
    if (row == 0) continue;
    SetRowText(row, 0, AddressText(cog, saved, a));
  }
}

std::string AddressText(const CogWords& cog, const CogWords& saved, std::int64_t address) {
  // The address is a signed 32-bit counter. A negative one shows its two's complement
  // cut to 3 digits, "FFF", and reads no cog word: "FFF 00000000". RowAddress then
  // gives 0xFFF, which no cog operation takes for an address of its own.
  const auto bits = static_cast<std::uint32_t>(address);
  return HexText(bits, 3) + " " + HexText(EffectiveWord(cog, saved, address), 8);
}

}  // namespace virk
