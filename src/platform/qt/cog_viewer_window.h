#pragma once

#include <QObject>

#include "viewers/viewer_state.h"

class QFont;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace virk {
struct Session;
}

namespace virk::qt {

class CogRowsModel;

// Window 1's controls inside the frame the shell made, projecting the COG RAM
// model and reporting the user's input as control events.
class CogViewerWindow final : public QObject, private CogViewerModel::Observer {
  Q_OBJECT

 public:
  CogViewerWindow(Session& s, QWidget* frame, const QFont& listFont);
  ~CogViewerWindow() override;

  Session& Owner() const { return s_; }
  void SetListFont(const QFont& font);
  // The View menu's "&Disassembly" check mark decides whether the column shows.
  void ShowDisassembly();

  QTableView* List() const { return list_; }
  QPushButton* UpdateButton() const { return update_; }
  QLabel* Ruler() const { return ruler_; }
  QLineEdit* Entry() const { return entry_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RowsReset() override;
  void RowsAdded() override;
  void RowsChanged() override;
  void SelectionChanged() override;
  void EntryChanged() override;
  void LayoutChanged() override;

  void FitLabelColumn();
  void ListSelectionChanged();
  int ShownRow() const;  // the row whose first cell is selected, or -1
  void SelectRow(int row);
  void ListEvent();

  Session& s_;
  CogRowsModel* rows_ = nullptr;
  QTableView* list_ = nullptr;
  QPushButton* update_ = nullptr;
  QLabel* ruler_ = nullptr;
  QLineEdit* entry_ = nullptr;
  bool syncing_ = false;  // the view is being set from the model: no events back
};

}  // namespace virk::qt
