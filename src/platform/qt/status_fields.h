#pragma once

#include <QWidget>

#include "core/ui_state.h"

class QLabel;

namespace virk::qt {

// The status bar's two fields, 125 and 500 pixels wide from the left edge, and the
// cog's activity beside them: "Running" on a coloured field while the cog runs,
// "Stopped" while the kernel holds it, nothing without a link. They keep their
// widths however narrow the window becomes, as a status bar's parts do; field 0
// grows for a text that does not fit, and field 1 moves along.
class StatusFields final : public QWidget {
  Q_OBJECT

 public:
  explicit StatusFields(QWidget* parent);

  void SetText(int field, const QString& text);
  void SetRaised(int field, bool raised);
  void SetActivity(CogActivity activity);
  QLabel* Field(int field) const;
  QLabel* ActivityField() const { return activity_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Place();

  QLabel* fields_[2];
  QLabel* activity_;
};

}  // namespace virk::qt
