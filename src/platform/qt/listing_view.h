#pragma once

#include <QTableView>
#include <functional>

namespace virk {
struct Session;
}

namespace virk::qt {

class ListingMargin;
class ListingTableModel;

// Control 0: the listing as a report view with grid lines and a margin of
// breakpoints. Every click goes to the core, which owns the breakpoints and the
// selection.
class ListingView final : public QTableView {
  Q_OBJECT

 public:
  // `command` carries out a pick from the context menu.
  ListingView(Session& s, std::function<void(int)> command, QWidget* parent);

  void SetListingFont(const QFont& font);
  [[nodiscard]] ListingTableModel& Model() { return *model_; }
  ListingMargin* Margin() const { return margin_; }

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Click(const QPoint& position);
  void SelectRow(int row);

  Session& s_;
  std::function<void(int)> command_;
  ListingTableModel* model_;
  ListingMargin* margin_ = nullptr;
};

}  // namespace virk::qt
