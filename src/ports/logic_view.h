#pragma once

namespace virk {

// The Logic window of a simulated board: the pins over time. The Qt front end implements it.
class LogicView {
 public:
  virtual ~LogicView() = default;
  // Shows (and raises) the window with the board's record as it stands.
  virtual void Open() = 0;
};

}  // namespace virk
