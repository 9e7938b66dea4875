#pragma once

#include <QHeaderView>
#include <functional>

namespace virk::qt {

class ListingTableModel;

// The listing's left margin: a red dot for a breakpoint, a green one for a watchpoint
// and an arrow at the program counter's row. A click toggles the breakpoint of an
// addressed row, a Shift+click its watchpoint; rows without an address take none.
class ListingMargin final : public QHeaderView {
  Q_OBJECT

 public:
  enum class Toggle { Breakpoint, Watchpoint };
  ListingMargin(const ListingTableModel& model, std::function<void(int, Toggle)> toggle, QWidget* parent);

  QSize sizeHint() const override;
  // Where a row's dot is drawn, in the margin's coordinates.
  QRect MarkRect(int row) const;

 protected:
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const ListingTableModel& model_;
  std::function<void(int, Toggle)> toggle_;
};

}  // namespace virk::qt
