#include "platform/qt/register_viewer_window.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/qt/eight_bit_text.h"
#include "platform/qt/qt_colour.h"
#include "platform/qt/report_table.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "viewers/viewers.h"

namespace virk::qt {

// The rows of the core model: name, hexadecimal, decimal or the watch's format;
// a value changed at the last stop shows on the light green of the COG RAM viewer.
class RegisterRowsModel final : public QAbstractTableModel {
 public:
  RegisterRowsModel(const RegisterViewerModel& model, QObject* parent)
      : QAbstractTableModel(parent), model_(model) {}

  int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : shownRows_; }
  int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= static_cast<int>(model_.Rows().size())) return {};
    const RegisterRow& row = model_.Rows()[static_cast<std::size_t>(index.row())];
    if (role == Qt::DisplayRole) {
      const std::string* texts[] = {&row.name, &row.hex, &row.value};
      return FromEightBit(*texts[index.column()]);
    }
    if (role == Qt::BackgroundRole && row.unresolved) return ToQColor(WarningColour);
    if (role == Qt::BackgroundRole && index.column() > 0 && row.changed) return ToQColor(ChangedColour);
    if (role == Qt::ToolTipRole && row.unresolved)
      return QStringLiteral("No label, register or cog address of that name in this listing");
    return {};
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    static const char* const titles[] = {"Register", "Hex", "Value"};
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 3)
      return QString::fromLatin1(titles[section]);
    return {};
  }

  void Refresh() {
    const int rows = static_cast<int>(model_.Rows().size());
    if (rows != shownRows_) {
      beginResetModel();
      shownRows_ = rows;
      endResetModel();
    } else if (rows > 0) {
      emit dataChanged(index(0, 0), index(rows - 1, 2),
                       {Qt::DisplayRole, Qt::BackgroundRole, Qt::ToolTipRole});
    }
  }

 private:
  const RegisterViewerModel& model_;
  int shownRows_ = 0;
};

RegisterViewerWindow::RegisterViewerWindow(Session& s, QWidget* frame, const QFont& listFont)
    : QObject(frame), s_(s) {
  RegisterViewerModel& model = s.viewers.registers;
  rows_ = new RegisterRowsModel(model, this);

  list_ = new QTableView(frame);
  list_->setObjectName("control13");
  list_->setModel(rows_);
  SetUpReportTable(*list_);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->horizontalHeader()->setStretchLastSection(true);
  SetListFont(listFont);

  entry_ = new QLineEdit(frame);
  entry_->setObjectName("control14");
  entry_->setPlaceholderText(QStringLiteral("label, register or $address"));
  add_ = new QPushButton(QStringLiteral("Add"), frame);
  add_->setObjectName("control15");
  remove_ = new QPushButton(QStringLiteral("Remove"), frame);
  remove_->setObjectName("control16");
  format_ = new QComboBox(frame);
  format_->setObjectName("control17");
  for (int f = 0; f < WatchFormatCount; ++f) {
    const std::string_view name = WatchFormatName(static_cast<WatchFormat>(f));
    format_->addItem(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  }
  list_->setToolTip(
      QStringLiteral("PC, flags and special registers as the cog stopped; then the watches.\n"
                     "Light green: changed at the last stop."));
  entry_->setToolTip(QStringLiteral("A label of the listing, a register name or a cog address ($1F4)"));
  format_->setToolTip(QStringLiteral("How a watch shows its value; applies to the selected watch"));

  auto* watchLine = new QHBoxLayout;
  watchLine->addWidget(entry_, 1);
  watchLine->addWidget(format_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(add_);
  buttons->addWidget(remove_);
  auto* layout = new QVBoxLayout(frame);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(list_, 1);
  layout->addLayout(watchLine);
  layout->addLayout(buttons);

  // Only what the user selects counts: the current cell that focus gives the list
  // would hide the highlight of the first row.
  connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
    if (syncing_) return;
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    s_.viewers.registers.SetSelectedRow(rows.isEmpty() ? -1 : rows.first().row());
    OnControlEvent(s_, RegListControl, ViewerEventSelection);
  });
  connect(entry_, &QLineEdit::textEdited, this,
          [this](const QString& text) { s_.viewers.registers.SetEntry(ToEightBit(text)); });
  connect(entry_, &QLineEdit::returnPressed, this,
          [this] { OnControlEvent(s_, RegAddControl, ViewerEventClick); });
  connect(add_, &QPushButton::clicked, this, [this] { OnControlEvent(s_, RegAddControl, ViewerEventClick); });
  connect(remove_, &QPushButton::clicked, this,
          [this] { OnControlEvent(s_, RegRemoveControl, ViewerEventClick); });
  connect(format_, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (syncing_ || index < 0) return;
    s_.viewers.registers.SetFormat(static_cast<WatchFormat>(index));
    OnControlEvent(s_, RegFormatControl, ViewerEventChanged);
  });

  model.SetObserver(this);
  RowsChanged();
  EntryChanged();
}

RegisterViewerWindow::~RegisterViewerWindow() {
  if (s_.viewers.registers.CurrentObserver() == this) s_.viewers.registers.SetObserver(nullptr);
}

void RegisterViewerWindow::SetListFont(const QFont& font) {
  SetReportTableFont(*list_, font);
  const QFontMetrics metrics(font);
  list_->horizontalHeader()->resizeSection(0, metrics.horizontalAdvance(QStringLiteral("Register__")));
  list_->horizontalHeader()->resizeSection(1, metrics.horizontalAdvance(QStringLiteral("$FFFFFFFF__")));
}

void RegisterViewerWindow::RowsChanged() {
  syncing_ = true;
  rows_->Refresh();
  syncing_ = false;
  SelectionChanged();
}

void RegisterViewerWindow::SelectionChanged() {
  const int row = s_.viewers.registers.SelectedRow();
  syncing_ = true;
  if (row < 0)
    list_->selectionModel()->clearSelection();
  else
    list_->selectionModel()->select(rows_->index(row, 0),
                                    QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  syncing_ = false;
}

void RegisterViewerWindow::EntryChanged() {
  syncing_ = true;
  const QString entry = FromEightBit(s_.viewers.registers.Entry());
  if (entry_->text() != entry) entry_->setText(entry);
  format_->setCurrentIndex(static_cast<int>(s_.viewers.registers.Format()));
  syncing_ = false;
}

}  // namespace virk::qt
