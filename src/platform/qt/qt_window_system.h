#pragma once

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QWidget>
#include <array>
#include <functional>

#include "ports/window_system.h"
#include "session/shell_state.h"

class QDialog;

namespace virk {
struct Session;
}

namespace virk::qt {

class MainFrame;

// VIRK's four windows as Qt top-level widgets. Window events (menu picks,
// shortcuts, keys, resizes, close requests) are handed to the core's handlers;
// the core refuses any that arrive while another handler is running.
class QtWindowSystem final : public QObject, public WindowSystem, private ShellState::Observer {
  Q_OBJECT

 public:
  explicit QtWindowSystem(Session& s);
  ~QtWindowSystem() override;

  void Open(int window) override;
  void Close(int window) override;
  bool IsOpen(int window) override;
  int ActiveWindow() override;
  void Activate(int window) override;
  void Minimise(int window) override;
  void Restore(int window) override;
  void SetTopmost(int window, OnTop onTop) override;
  WindowGeometry Geometry(int window) override;
  void Move(int window, int left, int top) override;
  void Resize(int window, int innerWidth, int innerHeight) override;
  void SetTitle(int window, const std::string& title) override;
  std::optional<ScreenArea> AvailableArea() override;
  void ErrorBox(const std::string& text) override;
  std::optional<std::string> InputDialog(const std::string& title, const std::string& prompt,
                                         const std::string& initial) override;
  std::optional<std::string> ChoiceDialog(const std::string& title, const std::string& prompt,
                                          const std::string& initial,
                                          const std::vector<std::string>& choices) override;
  std::string OpenFileDialog(const std::string& title, const std::string& initialPath,
                             const std::string& filter) override;
  void TakeOnePendingEvent() override;

  MainFrame* Main() const;
  QWidget* Frame(int window) const;
  // The window number of a top-level widget, or NoWindow.
  int NumberOf(const QWidget* topLevel) const;

  // A menu pick or shortcut.
  void Command(int command);
  // Ends the loop once the handler just run has asked VIRK to quit.
  void AfterEvent();
  // How the loop is ended; nothing while no loop runs (tests drive the events).
  std::function<void()> endLoop;
  // Called after every event, for the front end to follow what the handler changed.
  std::function<void()> eventHandled;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ListingSizeChanged() override;
  void ListingFontChanged() override;
  void AboutChanged() override;
  QWidget* DialogParent() const;
  void AboveOwnWindows(QDialog& dialog) const;
  void Discard(int window);

  Session& s_;
  std::array<QPointer<QWidget>, WindowCount> frames_;
  std::array<QPointer<QWidget>, WindowCount> closing_;  // hidden, deleted once their events are done
  std::array<QSize, WindowCount> seenSize_;
};

// Qt's form of an open-file filter list "Text|patterns|Text|patterns...".
QStringList NameFilters(const std::string& filter);

}  // namespace virk::qt
