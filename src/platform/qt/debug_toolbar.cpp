#include "platform/qt/debug_toolbar.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include "core/commands.h"
#include "platform/qt/eight_bit_text.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::qt {

namespace {

// The breakpoint's mark as the listing's users know it from other debuggers: a
// red disc, drawn here.
QIcon BreakpointIcon() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(0x80, 0, 0), 2));
  painter.setBrush(QColor(0xD0, 0x20, 0x20));
  painter.drawEllipse(QRectF(5, 5, 22, 22));
  return QIcon(pixmap);
}

QIcon IconOf(int command, const QStyle& style) {
  switch (command) {
    case CmdRun:
      return style.standardIcon(QStyle::SP_MediaPlay);
    case CmdStop:
      return style.standardIcon(QStyle::SP_MediaStop);
    case CmdStep:
      return style.standardIcon(QStyle::SP_ArrowDown);
    case CmdStepOver:
      return style.standardIcon(QStyle::SP_ArrowForward);
    case CmdStepOut:
      return style.standardIcon(QStyle::SP_ArrowUp);
    case CmdRunToCursor:
      return style.standardIcon(QStyle::SP_MediaSeekForward);
    case CmdToggleBreakpoint:
      return BreakpointIcon();
    default:
      return {};
  }
}

}  // namespace

DebugToolbar::DebugToolbar(const Session& s, std::function<void(int)> command, QWidget* parent)
    : QToolBar(QStringLiteral("Debug"), parent), s_(s) {
  setObjectName(QStringLiteral("debugToolbar"));
  setMovable(false);
  setFloatable(false);
  setContextMenuPolicy(Qt::PreventContextMenu);
  setIconSize(QSize(20, 20));
  for (const int id : ToolbarCommands()) {
    QAction* action = addAction(IconOf(id, *style()), QString());
    connect(action, &QAction::triggered, this, [command, id] { command(id); });
    actions_.emplace_back(id, action);
    CaptionChanged(id);
  }
}

QAction* DebugToolbar::Action(int command) const {
  for (const auto& [id, action] : actions_)
    if (id == command) return action;
  return nullptr;
}

QString DebugToolbar::TipOf(const std::string& caption) {
  QString text = FromEightBit(caption);
  const qsizetype tab = text.indexOf(u'\t');
  const QString hint = tab < 0 ? QString() : text.mid(tab + 1);
  if (tab >= 0) text.truncate(tab);
  text.remove(u'&');
  return hint.isEmpty() ? text : text + QStringLiteral(" (") + hint + u')';
}

void DebugToolbar::CaptionChanged(int command) {
  QAction* action = Action(command);
  if (!action) return;
  const QString tip = TipOf(s_.ui.Caption(command));
  action->setText(tip);
  action->setToolTip(tip);
  action->setEnabled(s_.ui.Enabled(command));
}

}  // namespace virk::qt
