#include "platform/qt/listing_margin.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>

#include "platform/qt/listing_table_model.h"

namespace virk::qt {

namespace {

constexpr int MarginWidth = 22;
const QColor BreakpointRed(0xE5, 0x14, 0x00);
const QColor WatchpointGreen(0x00, 0xC3, 0x00);
const QColor ArrowYellow(0xFF, 0xC8, 0x00);

}  // namespace

ListingMargin::ListingMargin(const ListingTableModel& model, std::function<void(int, Toggle)> toggle,
                             QWidget* parent)
    : QHeaderView(Qt::Vertical, parent), model_(model), toggle_(std::move(toggle)) {
  setSectionsClickable(false);
  setHighlightSections(false);
}

QSize ListingMargin::sizeHint() const { return {MarginWidth, QHeaderView::sizeHint().height()}; }

QRect ListingMargin::MarkRect(int row) const {
  const int top = sectionViewportPosition(row);
  const int height = sectionSize(row);
  const int diameter = std::max(6, std::min(height - 4, MarginWidth - 8));
  return {(MarginWidth - diameter) / 2, top + (height - diameter) / 2, diameter, diameter};
}

void ListingMargin::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  painter->save();
  painter->fillRect(rect, palette().color(QPalette::Window));
  painter->setRenderHint(QPainter::Antialiasing);
  const QRect mark = MarkRect(logicalIndex).translated(0, rect.top() - sectionViewportPosition(logicalIndex));
  const RowMark kind = model_.Mark(logicalIndex);
  if (kind != RowMark::None) {
    const QColor colour = kind == RowMark::Watchpoint ? WatchpointGreen : BreakpointRed;
    painter->setPen(QPen(colour.darker(140), 1));
    painter->setBrush(colour);
    painter->drawEllipse(mark);
  }
  if (model_.IsCurrentRow(logicalIndex)) {
    // The arrow stands over the dot, as the row's dot stays visible around it.
    const QRectF area = QRectF(rect).adjusted(3, 3, -3, -3);
    const qreal midY = area.center().y();
    const QPolygonF arrow({QPointF(area.left(), midY - area.height() * 0.25),
                           QPointF(area.center().x(), midY - area.height() * 0.25),
                           QPointF(area.center().x(), area.top()), QPointF(area.right(), midY),
                           QPointF(area.center().x(), area.bottom()),
                           QPointF(area.center().x(), midY + area.height() * 0.25),
                           QPointF(area.left(), midY + area.height() * 0.25)});
    painter->setPen(QPen(ArrowYellow.darker(200), 1));
    painter->setBrush(ArrowYellow);
    painter->drawPolygon(arrow);
  }
  painter->restore();
}

void ListingMargin::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const int row = logicalIndexAt(event->position().toPoint());
  if (row < 0) return;
  toggle_(row, event->modifiers() & Qt::ShiftModifier ? Toggle::Watchpoint : Toggle::Breakpoint);
}

// A double click is two toggles' worth of clicks: its second press toggles back.
void ListingMargin::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }
void ListingMargin::mouseMoveEvent(QMouseEvent*) {}
void ListingMargin::mouseReleaseEvent(QMouseEvent*) {}

}  // namespace virk::qt
