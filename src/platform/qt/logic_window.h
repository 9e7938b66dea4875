#pragma once

#include <QPointer>
#include <QWidget>

#include "ports/logic_view.h"
#include "viewers/logic_model.h"

class QLabel;
class QLineEdit;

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

// View > Logic... opens it: the window is made when first shown and reads the record again each
// time it is opened.
class QtLogicView final : public LogicView {
 public:
  explicit QtLogicView(Session& s) : s_(s) {}
  QtLogicView(const QtLogicView&) = delete;
  QtLogicView& operator=(const QtLogicView&) = delete;
  ~QtLogicView() override;

  void Open() override;
  // For tests: the window while it exists.
  LogicWindow* Window() const { return window_; }

 private:
  Session& s_;
  QPointer<LogicWindow> window_;
};

}  // namespace virk::qt
