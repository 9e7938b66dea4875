#include "platform/qt/listing_view.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <string>

#include "platform/qt/eight_bit_text.h"
#include "platform/qt/listing_margin.h"
#include "platform/qt/listing_table_model.h"
#include "platform/qt/qt_colour.h"
#include "platform/qt/report_table.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::qt {

namespace {

constexpr int AddressColumnWidth = 115;
constexpr int SourceColumnWidth = 640;

// The selection is the core's and is drawn as a cell colour; Qt's current-cell
// frame would show a second, different selection. The source is drawn in its
// syntax colours, and the program counter's selected row keeps its colour with the
// selection as a frame.
class ListingDelegate final : public QStyledItemDelegate {
 public:
  ListingDelegate(const ListingTableModel& model, QObject* parent)
      : QStyledItemDelegate(parent), model_(model) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : QApplication::style();
    const bool source = index.column() == ListingTableModel::SourceColumn;
    const QString text = cell.text;
    if (source) cell.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, view);
    if (source) PaintSource(painter, cell, style, index, text);
    if (index.column() == 0 && model_.IsCurrentRow(index.row()) && model_.IsSelectedRow(index.row())) {
      painter->save();
      painter->setPen(QPen(cell.palette.color(QPalette::Highlight), 2));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(QRectF(cell.rect).adjusted(1, 1, -1, -1));
      painter->restore();
    }
  }

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->state &= ~QStyle::State_HasFocus;
  }

 private:
  void PaintSource(QPainter* painter, const QStyleOptionViewItem& cell, QStyle* style,
                   const QModelIndex& index, const QString& text) const {
    const std::string& bytes = model_.SourceBytes(index.row());
    // A cell with a light colour of its own takes the light theme's colours.
    const ColourTheme theme =
        model_.HasOwnBackground(index) ? ColourTheme::Light : ListingTableModel::Theme();
    QList<QTextLayout::FormatRange> formats;
    const bool utf8 = text != QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    auto position = [&](int byte) {
      return utf8 ? static_cast<int>(QString::fromUtf8(bytes.data(), byte).size()) : byte;
    };
    for (const SyntaxSpan& span : model_.Syntax(index.row())) {
      const SyntaxStyle look = SyntaxStyleOf(span.kind, theme);
      QTextLayout::FormatRange range;
      range.start = position(span.start);
      range.length = position(span.start + span.length) - range.start;
      if (look.colour != DefaultColour) range.format.setForeground(ToQColor(look.colour));
      if (look.bold) range.format.setFontWeight(QFont::Bold);
      if (look.italic) range.format.setFontItalic(true);
      formats.push_back(range);
    }
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cell.widget) + 1;
    const QRect area = cell.rect.adjusted(margin, 0, -margin, 0);
    QTextLayout layout(text, cell.font);
    QTextOption textOption;
    textOption.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(textOption);
    layout.setFormats(formats);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setLineWidth(1e6);
    layout.endLayout();
    painter->save();
    painter->setClipRect(area);
    const QVariant front = model_.data(index, Qt::ForegroundRole);
    painter->setPen(front.isValid() ? front.value<QColor>() : cell.palette.color(QPalette::Text));
    const qreal y = area.top() + (area.height() - line.height()) / 2;
    layout.draw(painter, QPointF(area.left(), y));
    painter->restore();
  }

  const ListingTableModel& model_;
};

}  // namespace

ListingView::ListingView(Session& s, std::function<void(int)> command, QWidget* parent)
    : QTableView(parent),
      s_(s),
      command_(std::move(command)),
      model_(new ListingTableModel(s, s.listing, this)) {
  setModel(model_);
  setItemDelegate(new ListingDelegate(*model_, this));
  margin_ = new ListingMargin(
      *model_,
      [this](int row, ListingMargin::Toggle toggle) {
        OnListingClick(
            s_, row,
            toggle == ListingMargin::Toggle::Watchpoint ? ListingHit::MarginWatch : ListingHit::MarginBreak);
      },
      this);
  setVerticalHeader(margin_);
  SetUpReportTable(*this);
  margin_->show();
  setSelectionMode(QAbstractItemView::NoSelection);
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  horizontalHeader()->resizeSection(0, AddressColumnWidth);
  horizontalHeader()->resizeSection(1, SourceColumnWidth);
  // The instruction stands beside the word it reads, before the source.
  horizontalHeader()->moveSection(ListingTableModel::DisassemblyColumn, 1);
  // The counts stand before the source too, hidden until View > Profile shows them.
  horizontalHeader()->moveSection(ListingTableModel::ProfileColumn, 2);
  setColumnHidden(ListingTableModel::ProfileColumn, true);
  // The source takes the room the other columns leave, as when Disassembly is hidden.
  horizontalHeader()->setStretchLastSection(true);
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
  option.features |= QStyleOptionViewItem::HasDisplay;
  option.text = QStringLiteral("000 00000000");
  option.font = font;
  option.fontMetrics = metrics;
  const int needed = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 2;
  horizontalHeader()->resizeSection(0, std::max(AddressColumnWidth, needed));
  // Wide enough for the common instructions with flags; longer texts are cut.
  option.text = QStringLiteral("IF_NC JMPRET $1FF, #$1FF WZ, WC");
  horizontalHeader()->resizeSection(
      ListingTableModel::DisassemblyColumn,
      style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width() + 2);
}

void ListingView::Click(const QPoint& position) {
  const QModelIndex index = indexAt(position);
  if (!index.isValid()) {
    OnListingClick(s_, -1, ListingHit::Nowhere);
    return;
  }
  OnListingClick(s_, index.row(), index.column() == 0 ? ListingHit::AddressText : ListingHit::OtherCell);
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
      // As a click in the selected row's margin.
      if (selected >= 0) OnListingClick(s_, selected, ListingHit::MarginBreak);
      break;
    default:
      QTableView::keyPressEvent(event);
      return;
  }
  if (const int now = s_.listing.SelectedRow(); now >= 0) scrollTo(model_->index(now, 0));
}

}  // namespace virk::qt
