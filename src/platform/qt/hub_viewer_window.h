#pragma once

#include <QObject>
#include <QString>

#include "viewers/viewer_state.h"

class QComboBox;
class QFont;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace virk {
struct Session;
}

namespace virk::qt {

// Window 2's controls inside the shell's frame, projecting the Main RAM model.
class HubViewerWindow final : public QObject, private HubViewerModel::Observer {
  Q_OBJECT

 public:
  HubViewerWindow(Session& s, QWidget* frame, const QFont& listFont);
  ~HubViewerWindow() override;

  Session& Owner() const { return s_; }
  void SetListFont(const QFont& font);

  QLineEdit* Address() const { return address_; }
  QPushButton* UpdateButton() const { return update_; }
  QLabel* FromAddr() const { return fromAddr_; }
  QListWidget* List() const { return list_; }
  QComboBox* Format() const { return format_; }
  QPushButton* PageDown() const { return pageDown_; }
  QPushButton* PageUp() const { return pageUp_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void LinesChanged() override;
  void AddressChanged() override;
  void FormatChanged() override;
  void LayoutChanged() override;
  void FitWidthToLines();

  Session& s_;
  QLineEdit* address_ = nullptr;
  QPushButton* update_ = nullptr;
  QLabel* fromAddr_ = nullptr;
  QListWidget* list_ = nullptr;
  QComboBox* format_ = nullptr;
  QPushButton* pageDown_ = nullptr;
  QPushButton* pageUp_ = nullptr;
  bool syncing_ = false;
  QString fittedFor_;  // the format and font the window was last widened for
};

}  // namespace virk::qt
