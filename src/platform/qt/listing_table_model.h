#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "core/colours.h"
#include "listing/listing_model.h"
#include "listing/source_syntax.h"
#include "session/exec/exec.h"

namespace virk {
struct Session;
}

namespace virk::qt {

// Projects the core's ListingModel for a Qt view: texts, per-cell colours, the
// selected cell and the program counter's row, and as column 2 the disassembly of
// each row's live word; the margin and the source's colouring ask it for their
// marks. Read-only: input goes to the core, which then reports its changes back here.
class ListingTableModel final : public QAbstractTableModel, private ListingModel::Observer {
  Q_OBJECT

 public:
  static constexpr int SourceColumn = 1;
  // The disassembly column.
  static constexpr int DisassemblyColumn = 2;
  // The profile column: how often each row's instruction ran and its clocks.
  static constexpr int ProfileColumn = 3;

  explicit ListingTableModel(const Session& s, ListingModel& listing, QObject* parent = nullptr);
  ~ListingTableModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  [[nodiscard]] RowMark Mark(int row) const;
  // The counts were read again.
  void ProfileChanged();
  // The row's source text as the core keeps it, 8-bit bytes.
  [[nodiscard]] const std::string& SourceBytes(int row) const { return listing_.RowText(row, SourceColumn); }
  [[nodiscard]] bool IsCurrentRow(int row) const { return listing_.IsCurrentLine(row); }
  [[nodiscard]] bool IsSelectedRow(int row) const { return (listing_.RowState(row) & RowSelected) != 0; }
  // The coloured pieces of a row's source text, with { } comments carried from the rows before.
  [[nodiscard]] std::vector<SyntaxSpan> Syntax(int row) const;
  // Whether the cell has a light colour of its own (a warning, a changed or patched word).
  [[nodiscard]] bool HasOwnBackground(const QModelIndex& index) const;
  // Light or dark, as the desktop's palette is.
  [[nodiscard]] static ColourTheme Theme();

 signals:
  void ScrollToRow(int row);

 private:
  void RowsCleared() override;
  void RowAppended(int row) override;
  void RowChanged(int row) override;
  void RowTextChanged(int row, int column) override;
  void AllRowsChanged() override;
  void ScrollRequested(int row) override;
  void Refresh() const;

  const Session& s_;
  ListingModel& listing_;
  int shownRows_ = 0;  // rows the view has been told about
  // Built again at the first use after rows came or a source text changed; a code
  // cell's text changes with its word, never with its address.
  mutable bool stale_ = true;
  mutable std::vector<std::string> names_;  // the label of each cog address
  mutable std::vector<int> braceDepths_;    // the { } nesting at the start of each row
};

}  // namespace virk::qt
