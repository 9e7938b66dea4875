#pragma once

#include "ports/clock.h"
#include "ports/cogs_view.h"
#include "ports/desktop.h"
#include "ports/logic_view.h"
#include "ports/serial_device.h"
#include "ports/simulated_board.h"
#include "ports/window_system.h"

namespace virk {

// Everything the core reaches outside itself, handed in by the front end.
struct Services {
  Clock* clock = nullptr;
  WindowSystem* windows = nullptr;
  Desktop* desktop = nullptr;
  SerialPortFactory* serial = nullptr;
  SimulatedBoard* board = nullptr;  // none on a real board
  // A simulated board the user may switch to (File > Simulate...); none where the
  // front end has no simulator to start.
  SimulatedBoard* simulator = nullptr;
  // The Cogs window; none where the front end has no windows.
  CogsView* cogs = nullptr;
  LogicView* logic = nullptr;  // the Logic window, where a front end has one
};

}  // namespace virk
