#include "platform/qt/listing_table_model.h"

#include <QGuiApplication>
#include <QPalette>

#include "listing/labels.h"
#include "platform/qt/eight_bit_text.h"
#include "platform/qt/qt_colour.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk::qt {

ListingTableModel::ListingTableModel(const Session& s, ListingModel& listing, QObject* parent)
    : QAbstractTableModel(parent), s_(s), listing_(listing), shownRows_(listing.RowCount()) {
  listing_.AddObserver(this);
}

ListingTableModel::~ListingTableModel() { listing_.RemoveObserver(this); }

int ListingTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int ListingTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 4; }

ColourTheme ListingTableModel::Theme() {
  return QGuiApplication::palette().color(QPalette::Base).lightness() < 128 ? ColourTheme::Dark
                                                                            : ColourTheme::Light;
}

void ListingTableModel::Refresh() const {
  if (!stale_) return;
  stale_ = false;
  names_ = LabelsByAddress(ListingLabels(listing_));
  braceDepths_.assign(static_cast<std::size_t>(listing_.RowCount()), 0);
  int depth = 0;
  for (int row = 0; row < listing_.RowCount(); ++row) {
    braceDepths_[static_cast<std::size_t>(row)] = depth;
    (void)SourceSyntax(listing_.RowText(row, SourceColumn), depth);
  }
}

std::vector<SyntaxSpan> ListingTableModel::Syntax(int row) const {
  Refresh();
  if (row < 0 || row >= static_cast<int>(braceDepths_.size())) return {};
  int depth = braceDepths_[static_cast<std::size_t>(row)];
  return SourceSyntax(listing_.RowText(row, SourceColumn), depth);
}

RowMark ListingTableModel::Mark(int row) const { return ListingRowMark(s_, row); }

bool ListingTableModel::HasOwnBackground(const QModelIndex& index) const {
  // The current line's colour is the theme's own; the selection is drawn in the palette's.
  if (IsCurrentRow(index.row())) return false;
  if (IsSelectedRow(index.row()) && index.column() == 0) return false;
  return data(index, Qt::BackgroundRole).isValid();
}

QVariant ListingTableModel::data(const QModelIndex& index, int role) const {
  const ListingRow* row = listing_.Row(index.row());
  if (!row) return {};
  const int column = index.column();
  if (column < 0 || column > ProfileColumn) return {};
  if (column == ProfileColumn) {
    if (role == Qt::DisplayRole) return FromEightBit(ListingProfileText(s_, index.row()));
    if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    return {};
  }
  // The program counter's row is marked across the whole row, above the selection,
  // which then shows as a frame.
  const bool current = listing_.IsCurrentLine(index.row());
  const bool selectedCell = row->selected && column == 0 && !current;
  const ColourTheme theme = Theme();
  if (role == Qt::ForegroundRole) {
    if (selectedCell) return QGuiApplication::palette().highlightedText();
    // The marks' colours are light: on a dark palette their text is dark.
    if (theme == ColourTheme::Dark && !current && data(index, Qt::BackgroundRole).isValid())
      return QColor(Qt::black);
    return {};
  }
  if (role == Qt::BackgroundRole) {
    if (current) return ToQColor(CurrentLineColourFor(theme));
    if (selectedCell) return QGuiApplication::palette().highlight();
  }
  if (column == DisassemblyColumn) {
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole) return {};
    Refresh();
    const AddressNames names = [this](std::uint32_t address) {
      return address < names_.size() ? names_[address] : std::string();
    };
    const DisassemblyCell cell = ListingDisassembly(s_, index.row(), names);
    if (role == Qt::DisplayRole) return FromEightBit(cell.text);
    return cell.back == DefaultColour ? QVariant() : QVariant(ToQColor(cell.back));
  }
  switch (role) {
    case Qt::DisplayRole:
      return FromEightBit(row->text[column]);
    case Qt::BackgroundRole:
      if (row->back[column] == DefaultColour) return {};
      return ToQColor(row->back[column]);
    default:
      return {};
  }
}

QVariant ListingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == 0) return QStringLiteral("Addr  Code");
  if (section == SourceColumn) return QStringLiteral("Source");
  if (section == DisassemblyColumn) return QStringLiteral("Instruction");
  if (section == ProfileColumn) return QStringLiteral("Runs  Clocks");
  return {};
}

Qt::ItemFlags ListingTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ListingTableModel::RowsCleared() {
  beginResetModel();
  stale_ = true;
  shownRows_ = listing_.RowCount();
  endResetModel();
}

void ListingTableModel::RowAppended(int row) {
  beginInsertRows({}, row, row);
  stale_ = true;
  shownRows_ = row + 1;
  endInsertRows();
}

void ListingTableModel::RowTextChanged(int, int column) {
  if (column == SourceColumn) stale_ = true;
}

void ListingTableModel::RowChanged(int row) {
  if (row < 0 || row >= shownRows_) return;
  emit dataChanged(index(row, 0), index(row, ProfileColumn));
  emit headerDataChanged(Qt::Vertical, row, row);
}

void ListingTableModel::AllRowsChanged() {
  if (shownRows_ <= 0) return;
  emit dataChanged(index(0, 0), index(shownRows_ - 1, ProfileColumn));
  emit headerDataChanged(Qt::Vertical, 0, shownRows_ - 1);
}

void ListingTableModel::ScrollRequested(int row) { emit ScrollToRow(row); }

void ListingTableModel::ProfileChanged() {
  if (shownRows_ > 0) emit dataChanged(index(0, ProfileColumn), index(shownRows_ - 1, ProfileColumn));
}

}  // namespace virk::qt
