#include "platform/qt/listing_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

#include "platform/qt/eight_bit_text.h"
#include "platform/qt/listing_table_model.h"
#include "platform/qt/report_table.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::qt {

namespace {

constexpr int AddressColumnWidth = 115;
constexpr int SourceColumnWidth = 640;

// The selection is the core's and is drawn as a cell colour; Qt's current-cell
// frame would show a second, different selection.
class NoFocusFrame final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    if (!(cell.features & QStyleOptionViewItem::HasCheckIndicator)) return;
    // On the selected row the box takes the highlighted text colour and its check
    // mark vanishes: it is drawn again in the list's own colours.
    QStyleOptionViewItem box(cell);
    box.rect = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &cell, view);
    box.palette = view ? view->palette() : QApplication::palette();
    box.state =
        QStyle::State_Enabled | (cell.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, view);
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }
};

}  // namespace

ListingView::ListingView(Session& s, std::function<void(int)> command, QWidget* parent)
    : QTableView(parent),
      s_(s),
      command_(std::move(command)),
      model_(new ListingTableModel(s, s.listing, this)) {
  setModel(model_);
  setItemDelegate(new NoFocusFrame(this));
  SetUpReportTable(*this);
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  horizontalHeader()->resizeSection(0, AddressColumnWidth);
  horizontalHeader()->resizeSection(1, SourceColumnWidth);
  // The instruction stands beside the word it reads, before the source.
  horizontalHeader()->moveSection(ListingTableModel::DisassemblyColumn, 1);
  connect(model_, &ListingTableModel::ScrollToRow, this,
          [this](int row) { scrollTo(model_->index(row, 0), QAbstractItemView::EnsureVisible); });
}

void ListingView::SetListingFont(const QFont& font) {
  SetReportTableFont(*this, font);
  const QFontMetrics metrics(font);
  // 115 pixels hold the address and code in the narrow face the listing was made
  // for; a wider fallback face gets what it needs so the code is never cut off.
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
  option.text = QStringLiteral("000 00000000");
  option.font = font;
  option.fontMetrics = metrics;
  const int needed = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 2;
  horizontalHeader()->resizeSection(0, std::max(AddressColumnWidth, needed));
  // Wide enough for the common instructions with flags; longer texts are cut.
  option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
  option.text = QStringLiteral("IF_NC JMPRET $1FF, #$1FF WZ, WC");
  horizontalHeader()->resizeSection(
      ListingTableModel::DisassemblyColumn,
      style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 2);
}

QRect ListingView::CheckBoxRect(int row) const {
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  // A row of -1 gives the box in a cell at the left edge.
  option.rect = row < 0 ? QRect(0, 0, AddressColumnWidth, verticalHeader()->defaultSectionSize())
                        : visualRect(model_->index(row, 0));
  option.features |= QStyleOptionViewItem::HasCheckIndicator;
  return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void ListingView::Click(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) {
    OnListingClick(s_, -1, ListingHit::Nowhere);
    return;
  }
  ListingHit hit = ListingHit::OtherCell;
  if (index.column() == 0)
    hit = CheckBoxRect(index.row()).contains(position) ? ListingHit::CheckBox : ListingHit::AddressText;
  OnListingClick(s_, index.row(), hit);
}

void ListingView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::RightButton) {
    // Selects the row for its context menu; the check box is not toggled.
    const QModelIndex index = indexAt(event->position().toPoint());
    OnListingClick(s_, index.isValid() ? index.row() : -1,
                   index.isValid() ? ListingHit::OtherCell : ListingHit::Nowhere);
    return;
  }
  Click(event->position().toPoint());
}

void ListingView::contextMenuEvent(QContextMenuEvent* event) {
  if (s_.listing.SelectedRow() < 0 || s_.shell.handlingEvent) return;
  QMenu menu(this);
  for (const int command : ListingContextCommands()) {
    QAction* action = menu.addAction(FromEightBit(s_.ui.Caption(command)));
    connect(action, &QAction::triggered, this, [this, command] { command_(command); });
  }
  menu.exec(event->globalPos());
}

void ListingView::SelectRow(int row) {
  if (row < 0 || row >= s_.listing.RowCount()) return;
  OnListingClick(s_, row, ListingHit::AddressText);
}

void ListingView::mouseDoubleClickEvent(QMouseEvent* event) { Click(event->position().toPoint()); }

// Dragging neither selects nor scrolls: the core decides on clicks alone.
void ListingView::mouseMoveEvent(QMouseEvent*) {}
void ListingView::mouseReleaseEvent(QMouseEvent*) {}

void ListingView::keyPressEvent(QKeyEvent* event) {
  const int selected = s_.listing.SelectedRow();
  switch (event->key()) {
    case Qt::Key_Up:
      if (selected > 0) SelectRow(selected - 1);
      break;
    case Qt::Key_Down:
      SelectRow(selected + 1);
      break;
    case Qt::Key_Home:
      SelectRow(0);
      break;
    case Qt::Key_End:
      SelectRow(s_.listing.RowCount() - 1);
      break;
    case Qt::Key_Space:
      if (selected >= 0) OnListingClick(s_, selected, ListingHit::CheckBox);
      break;
    default:
      QTableView::keyPressEvent(event);
      return;
  }
  if (const int now = s_.listing.SelectedRow(); now >= 0) scrollTo(model_->index(now, 0));
}

}  // namespace virk::qt
