#include "platform/qt/main_frame.h"

#include <QEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QStatusBar>

#include "core/commands.h"
#include "platform/qt/debug_toolbar.h"
#include "platform/qt/eight_bit_text.h"
#include "platform/qt/listing_font.h"
#include "platform/qt/listing_table_model.h"
#include "platform/qt/listing_view.h"
#include "platform/qt/status_fields.h"
#include "platform/qt/viewer_contents.h"
#include "ports/keys.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::qt {

namespace {

constexpr int ListingLeft = 5;
constexpr int ListingTop = 5;

bool HasCheckMark(int command) {
  switch (command) {
    case CmdFontSize10:
    case CmdFontSize12:
    case CmdFontSize14:
    case CmdViewersOnTop:
    case CmdComOpenClose:
    case CmdCdcMode:
    case CmdAutoMode:
    case CmdShowDisassembly:
    case CmdShowToolbar:
    case CmdProfileColumn:
      return true;
    default:
      return false;
  }
}

}  // namespace

int QtKeyOfVirtualKey(int virtualKey) {
  if (virtualKey >= KeyF1 && virtualKey <= KeyF24) return Qt::Key_F1 + (virtualKey - KeyF1);
  if (virtualKey == KeyPause) return Qt::Key_Pause;
  // Letters only for window 0's own Ctrl shortcuts; viewers keep their typing.
  if (virtualKey >= KeyA && virtualKey <= KeyA + 25) return Qt::Key_A + (virtualKey - KeyA);
  return Qt::Key_unknown;
}

int VirtualKeyOfQtKey(int key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return KeyF1 + (key - Qt::Key_F1);
  if (key == Qt::Key_Pause) return KeyPause;
  return 0;
}

MainFrame::MainFrame(Session& s, std::function<void(int)> command) : s_(s), command_(std::move(command)) {
  setWindowTitle(FromEightBit(s_.ui.Title()));
  BuildMenu();
  toolbar_ = new DebugToolbar(s_, command_, this);
  addToolBar(Qt::TopToolBarArea, toolbar_);

  auto* central = new QWidget(this);
  setCentralWidget(central);
  listing_ = new ListingView(s_, command_, central);
  ApplyListingFont(ListingFont(s_.shell.listingFontPoints));
  ApplyListingSize();

  status_ = new StatusFields(statusBar());
  statusBar()->addWidget(status_, 1);
  StatusChanged(0);
  StatusChanged(1);
  BindShortcuts();
  for (int command = 0; command < CommandCount; ++command) MenuChanged(command);
  ActivityChanged();
  s_.ui.SetObserver(this);
}

MainFrame::~MainFrame() { s_.ui.SetObserver(nullptr); }

QAction* MainFrame::Action(int command) const {
  return command >= 0 && command < CommandCount ? actions_[static_cast<std::size_t>(command)] : nullptr;
}

void MainFrame::ApplyListingSize() {
  // The listing's height leaves room for the menu line and the status bar; the
  // toolbar, while shown, takes its own line from it too.
  const int toolbar = toolbar_->isHidden() ? 0 : toolbar_->sizeHint().height();
  listing_->setGeometry(ListingLeft, ListingTop, std::max(0, s_.shell.listingWidth),
                        std::max(0, s_.shell.listingHeight - toolbar));
}

void MainFrame::ApplyListingFont(const QFont& font) { listing_->SetListingFont(font); }

void MainFrame::BuildMenu() {
  std::vector<QMenu*> open;
  for (const MenuEntry& entry : MenuTree()) {
    switch (entry.kind) {
      case MenuEntry::Kind::Menu:
        open.push_back(menuBar()->addMenu(FromEightBit(entry.text)));
        open.back()->setToolTipsVisible(true);  // why a command is disabled
        break;
      case MenuEntry::Kind::Submenu:
        open.push_back(open.back()->addMenu(FromEightBit(entry.text)));
        open.back()->setToolTipsVisible(true);
        break;
      case MenuEntry::Kind::End:
        open.pop_back();
        break;
      case MenuEntry::Kind::Separator:
        open.back()->addSeparator();
        break;
      case MenuEntry::Kind::Command: {
        // The hint behind "\t" is shown right-aligned as written; the keys are bound
        // separately, by BindShortcuts.
        QAction* action = open.back()->addAction(FromEightBit(s_.ui.Caption(entry.command)));
        action->setCheckable(HasCheckMark(entry.command));
        action->setChecked(s_.ui.Checked(entry.command));
        const int id = entry.command;
        connect(action, &QAction::triggered, this, [this, action, id] {
          // The core decides the check mark; undo Qt's own toggle first.
          action->setChecked(s_.ui.Checked(id));
          command_(id);
        });
        actions_[static_cast<std::size_t>(id)] = action;
        break;
      }
    }
  }
}

void MainFrame::BindShortcuts() {
  for (const Shortcut& shortcut : Shortcuts()) {
    const Qt::KeyboardModifiers modifiers = shortcut.modifier == KeyModifier::Shift     ? Qt::ShiftModifier
                                            : shortcut.modifier == KeyModifier::Control ? Qt::ControlModifier
                                                                                        : Qt::NoModifier;
    const QKeyCombination keys(modifiers, static_cast<Qt::Key>(QtKeyOfVirtualKey(shortcut.virtualKey)));
    auto* binding = new QShortcut(QKeySequence(keys), this);
    // Named for its command, so that a test can find the keys behind a menu hint.
    binding->setObjectName(QStringLiteral("shortcut%1").arg(shortcut.command));
    binding->setContext(Qt::WindowShortcut);
    binding->setAutoRepeat(true);
    const int id = shortcut.command;
    connect(binding, &QShortcut::activated, this, [this, id] { command_(id); });
    shortcuts_.emplace_back(id, binding);
  }
}

bool MainFrame::event(QEvent* event) {
  // Menu items have no status tips; hovering them must not blank the fields.
  if (event->type() == QEvent::StatusTip) return true;
  return QMainWindow::event(event);
}

void MainFrame::StatusChanged(int field) {
  status_->SetText(field, FromEightBit(s_.ui.Status(field)));
  if (field == 0) status_->SetRaised(0, s_.ui.StatusField0Raised());
}

void MainFrame::TitleChanged() { setWindowTitle(FromEightBit(s_.ui.Title())); }

void MainFrame::MenuChanged(int command) {
  toolbar_->CaptionChanged(command);
  if (command == CmdShowDisassembly) {
    listing_->setColumnHidden(ListingTableModel::DisassemblyColumn, !s_.ui.Checked(command));
    ViewerDisassemblyChanged(s_);
  }
  if (command == CmdProfileColumn) {
    listing_->setColumnHidden(ListingTableModel::ProfileColumn, !s_.ui.Checked(command));
    listing_->Model().ProfileChanged();
  }
  if (command == CmdShowToolbar && toolbar_->isHidden() == s_.ui.Checked(command)) {
    toolbar_->setHidden(!s_.ui.Checked(command));
    ApplyListingSize();
  }
  const bool enabled = s_.ui.Enabled(command);
  for (const auto& [id, binding] : shortcuts_)
    if (id == command) binding->setEnabled(enabled);
  QAction* action = Action(command);
  if (!action) return;
  action->setText(FromEightBit(s_.ui.Caption(command)));
  action->setChecked(s_.ui.Checked(command));
  action->setEnabled(enabled);
  // A tip says why a command cannot act; without one the menu shows the caption as ever.
  action->setToolTip(s_.ui.Tip(command).empty() ? action->text() : FromEightBit(s_.ui.Tip(command)));
  // A recent-file slot without a file is not shown.
  if (command >= CmdRecentFile1 && command <= CmdRecentFile4)
    action->setVisible(!s_.ui.Caption(command).empty());
}

void MainFrame::ActivityChanged() { status_->SetActivity(s_.ui.Activity()); }

}  // namespace virk::qt
