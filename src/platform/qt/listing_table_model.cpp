#include "platform/qt/listing_table_model.h"

#include <QGuiApplication>
#include <QPalette>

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

int ListingTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 3; }

QVariant ListingTableModel::data(const QModelIndex& index, int role) const {
  const ListingRow* row = listing_.Row(index.row());
  if (!row) return {};
  if (index.column() == DisassemblyColumn) {
    if (role != Qt::DisplayRole && role != Qt::BackgroundRole) return {};
    const DisassemblyCell cell = ListingDisassembly(s_, index.row());
    if (role == Qt::DisplayRole) return FromEightBit(cell.text);
    return cell.back == DefaultColour ? QVariant() : QVariant(ToQColor(cell.back));
  }
  if (index.column() < 0 || index.column() > 1) return {};
  const int column = index.column();
  const bool selectedCell = row->selected && column == 0;
  switch (role) {
    case Qt::DisplayRole:
      return FromEightBit(row->text[column]);
    case Qt::CheckStateRole:
      if (column != 0) return {};
      return row->checked ? Qt::Checked : Qt::Unchecked;
    case Qt::ForegroundRole:
      if (selectedCell) return QGuiApplication::palette().highlightedText();
      if (row->front[column] == DefaultColour) return {};
      return ToQColor(row->front[column]);
    case Qt::BackgroundRole:
      if (selectedCell) return QGuiApplication::palette().highlight();
      if (row->back[column] == DefaultColour) return {};
      return ToQColor(row->back[column]);
    default:
      return {};
  }
}

QVariant ListingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  if (section == 0) return QStringLiteral("BP Addr  Code");
  if (section == 1) return QStringLiteral("Source");
  if (section == DisassemblyColumn) return QStringLiteral("Instruction");
  return {};
}

Qt::ItemFlags ListingTableModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void ListingTableModel::RowsCleared() {
  beginResetModel();
  shownRows_ = listing_.RowCount();
  endResetModel();
}

void ListingTableModel::RowAppended(int row) {
  beginInsertRows({}, row, row);
  shownRows_ = row + 1;
  endInsertRows();
}

void ListingTableModel::RowChanged(int row) {
  if (row < 0 || row >= shownRows_) return;
  emit dataChanged(index(row, 0), index(row, DisassemblyColumn));
}

void ListingTableModel::AllRowsChanged() {
  if (shownRows_ > 0) emit dataChanged(index(0, 0), index(shownRows_ - 1, DisassemblyColumn));
}

void ListingTableModel::ScrollRequested(int row) { emit ScrollToRow(row); }

}  // namespace virk::qt
