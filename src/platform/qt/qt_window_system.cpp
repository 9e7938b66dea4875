#include "platform/qt/qt_window_system.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include "platform/qt/about_surface.h"
#include "platform/qt/eight_bit_text.h"
#include "platform/qt/listing_font.h"
#include "platform/qt/main_frame.h"
#include "platform/qt/viewer_contents.h"
#include "ports/keys.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::qt {

namespace {

// Where a minimised window is said to be, as the settings file expects: far off
// the screen and without a client area.
constexpr int MinimisedPlace = -32000;

bool ValidWindow(int window) { return window >= MainWindow && window < WindowCount; }

Qt::WindowFlags ViewerFlags() {
  return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
}

// A window that was opened but is not yet shown has not been shown at all.
void ShowOpened(QWidget* frame) {
  if (!frame->testAttribute(Qt::WA_WState_ExplicitShowHide)) frame->show();
}

void PlaceAndSize(QWidget* frame, const WindowGeometry& g) {
  frame->move(g.left, g.top);
  frame->resize(g.innerWidth, g.innerHeight);
}

}  // namespace

QStringList NameFilters(const std::string& filter) {
  const QStringList parts = FromEightBit(filter).split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts);
    for (QString& pattern : patterns)
      if (pattern == u"*.*") pattern = QStringLiteral("*");  // also names without an extension
    filters << parts[i] + QStringLiteral(" (") + patterns.join(u' ') + u')';
  }
  return filters;
}

QtWindowSystem::QtWindowSystem(Session& s) : s_(s) {
  s_.shell.observer = this;
  qApp->installEventFilter(this);
}

QtWindowSystem::~QtWindowSystem() {
  qApp->removeEventFilter(this);
  s_.shell.observer = nullptr;
  for (int w = WindowCount - 1; w >= MainWindow; --w) {
    delete closing_[static_cast<std::size_t>(w)];
    delete frames_[static_cast<std::size_t>(w)];
  }
}

MainFrame* QtWindowSystem::Main() const { return static_cast<MainFrame*>(Frame(MainWindow)); }

QWidget* QtWindowSystem::Frame(int window) const {
  return ValidWindow(window) ? frames_[static_cast<std::size_t>(window)].data() : nullptr;
}

int QtWindowSystem::NumberOf(const QWidget* topLevel) const {
  if (!topLevel) return NoWindow;
  for (int w = MainWindow; w < WindowCount; ++w)
    if (frames_[static_cast<std::size_t>(w)] == topLevel) return w;
  return NoWindow;
}

void QtWindowSystem::Discard(int window) {
  auto& frame = frames_[static_cast<std::size_t>(window)];
  if (!frame) return;
  frame->hide();
  // It may be in the middle of its own close event; delete it once that is over.
  closing_[static_cast<std::size_t>(window)] = frame;
  frame->deleteLater();
  frame = nullptr;
  seenSize_[static_cast<std::size_t>(window)] = QSize();
}

void QtWindowSystem::Open(int window) {
  if (!ValidWindow(window)) return;
  const auto i = static_cast<std::size_t>(window);
  Discard(window);
  // The old window goes before the new one is built, so the viewer's models have
  // only the new window's widgets attached.
  delete closing_[i];

  const WindowLook& look = BuiltInWindow(window);
  QWidget* frame = nullptr;
  if (window == MainWindow) {
    frame = new MainFrame(s_, [this](int command) { Command(command); });
  } else {
    frame = new QWidget(nullptr, ViewerFlags());
    frame->setWindowTitle(QString::fromLatin1(look.title));
  }
  frames_[i] = frame;
  PlaceAndSize(frame, look.geometry);
  if (window != MainWindow) BuildViewerContents(s_, window, frame);
  // Shown once the handler that opened it has placed it: a window moved right after
  // it is mapped lands before the window manager has framed it, off by the frame.
  QTimer::singleShot(0, frame, [frame] { ShowOpened(frame); });
}

void QtWindowSystem::Close(int window) {
  if (ValidWindow(window)) Discard(window);
}

bool QtWindowSystem::IsOpen(int window) { return Frame(window) != nullptr; }

int QtWindowSystem::ActiveWindow() { return NumberOf(QApplication::activeWindow()); }

void QtWindowSystem::Activate(int window) {
  QWidget* frame = Frame(window);
  if (!frame) return;
  ShowOpened(frame);
  frame->raise();
  frame->activateWindow();
}

void QtWindowSystem::Minimise(int window) {
  if (QWidget* frame = Frame(window)) frame->showMinimized();
}

void QtWindowSystem::Restore(int window) {
  QWidget* frame = Frame(window);
  if (frame && frame->isMinimized()) frame->showNormal();
}

void QtWindowSystem::SetTopmost(int window, OnTop onTop) {
  const bool topmost = onTop == OnTop::On;
  QWidget* frame = Frame(window);
  if (!frame || window == MainWindow || frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint) == topmost)
    return;
  const QRect geometry = frame->geometry();
  const bool visible = frame->isVisible();
  frame->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
  // Changing the flag may hide the window; it comes back where it was.
  if (visible && !frame->isVisible()) {
    frame->setGeometry(geometry);
    frame->show();
  }
}

WindowGeometry QtWindowSystem::Geometry(int window) {
  QWidget* frame = Frame(window);
  if (!frame) return {};
  if (frame->isMinimized()) {
    const int menuLine = window == MainWindow ? Main()->menuBar()->height() : 0;
    return {MinimisedPlace, MinimisedPlace, 0, menuLine};
  }
  // pos() of a top-level widget is its frame's corner; the size is the client area,
  // which for window 0 holds the menu bar.
  return {frame->x(), frame->y(), frame->width(), frame->height()};
}

std::optional<ScreenArea> QtWindowSystem::AvailableArea() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return std::nullopt;
  const QRect area = screen->availableGeometry();
  return ScreenArea{area.x(), area.y(), area.width(), area.height()};
}

void QtWindowSystem::Move(int window, int left, int top) {
  if (QWidget* frame = Frame(window)) frame->move(left, top);
}

void QtWindowSystem::Resize(int window, int innerWidth, int innerHeight) {
  if (QWidget* frame = Frame(window)) frame->resize(std::max(innerWidth, 1), std::max(innerHeight, 1));
}

void QtWindowSystem::SetTitle(int window, const std::string& title) {
  if (QWidget* frame = Frame(window)) frame->setWindowTitle(FromEightBit(title));
}

QWidget* QtWindowSystem::DialogParent() const {
  QWidget* active = Frame(NumberOf(QApplication::activeWindow()));
  return active ? active : Frame(MainWindow);
}

void QtWindowSystem::AboveOwnWindows(QDialog& dialog) const {
  // A dialog stands over its parent only; over viewers kept on top it must be on
  // top itself, or it opens hidden under them.
  for (const auto& frame : frames_) {
    if (frame && frame->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
      dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
      break;
    }
  }
}

void QtWindowSystem::ErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Error"), FromEightBit(text), QMessageBox::Ok,
                  DialogParent());
  AboveOwnWindows(box);
  box.exec();
}

std::optional<std::string> QtWindowSystem::InputDialog(const std::string& title, const std::string& prompt,
                                                       const std::string& initial) {
  QInputDialog dialog(DialogParent());
  AboveOwnWindows(dialog);
  dialog.setWindowTitle(FromEightBit(title));
  dialog.setLabelText(FromEightBit(prompt));
  dialog.setTextValue(FromEightBit(initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

std::optional<std::string> QtWindowSystem::ChoiceDialog(const std::string& title, const std::string& prompt,
                                                        const std::string& initial,
                                                        const std::vector<std::string>& choices) {
  if (choices.empty()) return InputDialog(title, prompt, initial);
  QInputDialog dialog(DialogParent());
  AboveOwnWindows(dialog);
  dialog.setWindowTitle(FromEightBit(title));
  dialog.setLabelText(FromEightBit(prompt));
  QStringList items;
  for (const std::string& choice : choices) items << QString::fromStdString(choice);
  dialog.setComboBoxItems(items);
  // The ports found are offered; any other name can still be typed.
  dialog.setComboBoxEditable(true);
  dialog.setTextValue(FromEightBit(initial));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.textValue().toStdString();
}

std::string QtWindowSystem::OpenFileDialog(const std::string& title, const std::string& initialPath,
                                           const std::string& filter) {
  // The initial path is a folder followed by a pattern ("*.spin"); the pattern only
  // picks the filter, and an empty folder is the working directory.
  const QString initial = QFile::decodeName(QByteArray::fromStdString(initialPath));
  const qsizetype cut = initial.lastIndexOf(u'/');
  const QString folder = cut < 0 ? QString() : initial.left(cut + 1);
  QFileDialog dialog(DialogParent(), FromEightBit(title), folder);
  AboveOwnWindows(dialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // the folder must exist, the file need not
  const QStringList filters = NameFilters(filter);
  dialog.setNameFilters(filters);
  if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return ToEightBit(dialog.selectedFiles().first());
}

void QtWindowSystem::TakeOnePendingEvent() {
  // Lets the windows repaint and take input; the core drops what would be handled.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void QtWindowSystem::Command(int command) {
  RunCommand(s_, command);
  AfterEvent();
}

void QtWindowSystem::AfterEvent() {
  if (eventHandled) eventHandled();
  if (s_.shell.quitRequested == QuitRequest::Requested && !s_.shell.handlingEvent && endLoop) endLoop();
}

bool QtWindowSystem::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress: {
      auto* widget = qobject_cast<QWidget*>(watched);
      const auto* keyEvent = static_cast<QKeyEvent*>(event);
      const int key = VirtualKeyOfQtKey(keyEvent->key());
      if (!widget || key == 0) break;
      const int window = NumberOf(widget->window());
      // Window 0's own shortcuts take these there; dialogs keep their keys.
      if (window == MainWindow || window == NoWindow) break;
      const Qt::KeyboardModifiers held = keyEvent->modifiers();
      const KeyModifier modifier = held.testFlag(Qt::ShiftModifier)     ? KeyModifier::Shift
                                   : held.testFlag(Qt::ControlModifier) ? KeyModifier::Control
                                                                        : KeyModifier::None;
      OnKeyDown(s_, key, modifier);
      AfterEvent();
      return true;  // in a viewer the key has no further effect
    }
    case QEvent::Close: {
      const int window = NumberOf(qobject_cast<QWidget*>(watched));
      if (window == NoWindow) break;
      event->ignore();
      OnCloseRequest(s_, window);
      AfterEvent();
      return true;
    }
    case QEvent::Resize: {
      const int window = NumberOf(qobject_cast<QWidget*>(watched));
      if (window == NoWindow) break;
      QSize& seen = seenSize_[static_cast<std::size_t>(window)];
      const QSize size = static_cast<QResizeEvent*>(event)->size();
      // The first size a window shows with is not a resize.
      const bool resized = seen.isValid() && size != seen && !Frame(window)->isMinimized();
      seen = size;
      if (resized) {
        OnResize(s_, window);
        AfterEvent();
      }
      break;
    }
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void QtWindowSystem::ListingSizeChanged() {
  if (MainFrame* main = Main()) main->ApplyListingSize();
}

void QtWindowSystem::ListingFontChanged() {
  const QFont font = ListingFont(s_.shell.listingFontPoints);
  if (MainFrame* main = Main()) main->ApplyListingFont(font);
  ViewerFontChanged(s_, font);
}

void QtWindowSystem::AboutChanged() {
  QWidget* frame = Frame(PinViewer);
  if (!frame) return;
  auto* surface = frame->findChild<AboutSurface*>(QString(), Qt::FindDirectChildrenOnly);
  if (!surface) surface = new AboutSurface(frame);
  surface->SetScreen(s_.shell.about);
}

}  // namespace virk::qt
