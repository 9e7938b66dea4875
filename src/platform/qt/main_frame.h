#pragma once

#include <QMainWindow>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "core/ui_state.h"

class QAction;
class QShortcut;

namespace virk {
struct Session;
}

namespace virk::qt {

class DebugToolbar;
class ListingView;
class StatusFields;

// Window 0: the menu bar built from the core's menu tree, the toolbar, the
// listing and the status fields. Captions, check marks, the title and the status texts are
// projected from UiState; menu picks and shortcuts go to `command`.
class MainFrame final : public QMainWindow, private UiState::Observer {
  Q_OBJECT

 public:
  MainFrame(Session& s, std::function<void(int)> command);
  ~MainFrame() override;

  QAction* Action(int command) const;
  ListingView* Listing() const { return listing_; }
  StatusFields* Status() const { return status_; }
  DebugToolbar* Toolbar() const { return toolbar_; }
  // Takes the listing's size and font from the shell state.
  void ApplyListingSize();
  void ApplyListingFont(const QFont& font);

 protected:
  bool event(QEvent* event) override;

 private:
  void StatusChanged(int field) override;
  void TitleChanged() override;
  void MenuChanged(int command) override;
  void ActivityChanged() override;
  void BuildMenu();
  void BindShortcuts();

  Session& s_;
  std::function<void(int)> command_;
  std::array<QAction*, CommandCount> actions_{};
  std::vector<std::pair<int, QShortcut*>> shortcuts_;
  ListingView* listing_ = nullptr;
  StatusFields* status_ = nullptr;
  DebugToolbar* toolbar_ = nullptr;
};

// The Qt key of a virtual-key code (F1 to F24, Pause); Qt::Key_unknown otherwise.
int QtKeyOfVirtualKey(int virtualKey);
// The virtual-key code of a Qt key; 0 when it has none here.
int VirtualKeyOfQtKey(int key);

}  // namespace virk::qt
