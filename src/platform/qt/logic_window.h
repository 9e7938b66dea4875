#pragma once

#include <QWidget>

#include "viewers/logic_model.h"

class QAction;
class QLabel;
class QLineEdit;
class QMainWindow;

namespace virk {
struct Session;
}

namespace virk::qt {

// The Logic window: the simulated board's pins over time as waveforms. The pins to show are
// typed as numbers; the wheel or the buttons zoom around the pointer, a click puts the cursor
// (on an edge within four pixels),
// keys 1 and 2 put the two marks at it and the line below tells the time between them.
class LogicWindow final : public QWidget {
  Q_OBJECT

 public:
  LogicWindow(Session& s, QWidget* parent);

  LogicModel& Model() { return model_; }
  // Reads the board's record again; the line below says why when it cannot.
  void Refresh();
  // The picture of the waves, for the tests.
  QWidget* Waves() const;
  QLineEdit* PinsField() const { return pins_; }
  QLabel* Info() const { return info_; }
  // The column of the waves the clock is drawn at.
  int XOfClock(std::uint64_t clock) const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  class WaveView;
  void ShowInfo();
  void TakePins();

  Session& s_;
  LogicModel model_;
  WaveView* waves_ = nullptr;
  QLineEdit* pins_ = nullptr;
  QLabel* info_ = nullptr;
  QString failure_;
};

// Puts "&Logic..." into the main window's View menu: it opens the Logic window, and is disabled
// with a tip saying why while the session has no simulated board. The action, for the tests.
QAction* AddLogicEntry(Session& s, QMainWindow& frame);

}  // namespace virk::qt
