#pragma once

#include <QObject>

#include "viewers/viewer_state.h"

class QComboBox;
class QFont;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace virk {
struct Session;
}

namespace virk::qt {

class RegisterRowsModel;

// Window 4's controls inside the frame the shell made: the register list, the
// watch entry with its format and the add and remove buttons. Input goes to the
// core as control events; the core's model is shown as it changes.
class RegisterViewerWindow final : public QObject, private RegisterViewerModel::Observer {
  Q_OBJECT

 public:
  RegisterViewerWindow(Session& s, QWidget* frame, const QFont& listFont);
  ~RegisterViewerWindow() override;

  Session& Owner() const { return s_; }
  void SetListFont(const QFont& font);

  QTableView* List() const { return list_; }
  QLineEdit* Entry() const { return entry_; }
  QComboBox* Format() const { return format_; }
  QPushButton* AddButton() const { return add_; }
  QPushButton* RemoveButton() const { return remove_; }

 private:
  void RowsChanged() override;
  void SelectionChanged() override;
  void EntryChanged() override;

  Session& s_;
  RegisterRowsModel* rows_ = nullptr;
  QTableView* list_ = nullptr;
  QLineEdit* entry_ = nullptr;
  QComboBox* format_ = nullptr;
  QPushButton* add_ = nullptr;
  QPushButton* remove_ = nullptr;
  bool syncing_ = false;  // the controls are being set from the model: no events back
};

}  // namespace virk::qt
