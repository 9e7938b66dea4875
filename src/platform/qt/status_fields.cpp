#include "platform/qt/status_fields.h"

#include <QLabel>
#include <algorithm>

namespace virk::qt {

namespace {
constexpr int FieldWidth[2] = {125, 500};
constexpr int ActivityWidth = 80;
}  // namespace

StatusFields::StatusFields(QWidget* parent) : QWidget(parent) {
  for (QLabel*& field : fields_) {
    field = new QLabel(this);
    field->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    field->setIndent(2);
  }
  activity_ = new QLabel(this);
  activity_->setObjectName(QStringLiteral("activity"));
  activity_->setAlignment(Qt::AlignCenter);
  activity_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  activity_->hide();
}

void StatusFields::SetText(int field, const QString& text) {
  fields_[field & 1]->setText(text);
  if ((field & 1) == 0) Place();
}

void StatusFields::SetRaised(int field, bool raised) {
  fields_[field & 1]->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
}

void StatusFields::SetActivity(CogActivity activity) {
  switch (activity) {
    case CogActivity::NoLink:
      activity_->hide();
      break;
    case CogActivity::Stopped:
      activity_->setText(QStringLiteral("Stopped"));
      activity_->setStyleSheet(QString());
      activity_->show();
      break;
    case CogActivity::Running:
      // Amber, as a lamp that says "busy": the cog is not under the debugger now.
      activity_->setText(QStringLiteral("Running"));
      activity_->setStyleSheet(
          QStringLiteral("QLabel { background: #F5B800; color: black; font-weight: bold; }"));
      activity_->show();
      break;
  }
}

QLabel* StatusFields::Field(int field) const { return fields_[field & 1]; }

QSize StatusFields::sizeHint() const {
  return {fields_[0]->width() + FieldWidth[1] + ActivityWidth, fields_[0]->sizeHint().height()};
}

QSize StatusFields::minimumSizeHint() const { return {0, fields_[0]->sizeHint().height()}; }

void StatusFields::resizeEvent(QResizeEvent*) { Place(); }

void StatusFields::Place() {
  const QLabel* first = fields_[0];
  const int wanted = first->fontMetrics().horizontalAdvance(first->text()) + 2 * first->frameWidth() + 8;
  const int width0 = std::max(FieldWidth[0], wanted);
  fields_[0]->setGeometry(0, 0, width0, height());
  fields_[1]->setGeometry(width0, 0, FieldWidth[1], height());
  activity_->setGeometry(width0 + FieldWidth[1], 0, ActivityWidth, height());
}

}  // namespace virk::qt
