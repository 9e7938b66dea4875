#pragma once

#include <QAbstractTableModel>

#include "listing/listing_model.h"

namespace virk {
struct Session;
}

namespace virk::qt {

// Projects the core's ListingModel for a Qt view: texts, check boxes, per-cell
// colours and the selected cell, and as column 2 the disassembly of each row's
// live word. Read-only: input goes to the core, which then reports its changes
// back here.
class ListingTableModel final : public QAbstractTableModel, private ListingModel::Observer {
  Q_OBJECT

 public:
  // The disassembly column.
  static constexpr int DisassemblyColumn = 2;

  explicit ListingTableModel(const Session& s, ListingModel& listing, QObject* parent = nullptr);
  ~ListingTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  void ScrollToRow(int row);

 private:
  void RowsCleared() override;
  void RowAppended(int row) override;
  void RowChanged(int row) override;
  void AllRowsChanged() override;
  void ScrollRequested(int row) override;

  const Session& s_;
  ListingModel& listing_;
  int shownRows_ = 0;  // rows the view has been told about
};

}  // namespace virk::qt
