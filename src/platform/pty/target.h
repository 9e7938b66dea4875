#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "base/result.h"
#include "sim/board.h"

namespace virk {

enum class Speed : std::uint8_t { RealTime, Fast };
// Line: both directions at 11 bit times a byte, at the rate the peer set on the terminal.
enum class Pacing : std::uint8_t { Immediate, Line };

struct TargetOptions {
  std::optional<std::string> link;  // symbolic link to the pseudo-terminal's device
  Speed speed = Speed::RealTime;
  Pacing pacing = Pacing::Immediate;
  // Where to tell the debugged cog's WAITCNTs, one line each time one begins or ends:
  // "waitcnt ADDR CLOCKS HZ" (hexadecimal address; the clocks left) or "waitcnt none".
  // Written without blocking: a reader that falls behind loses lines, never the board.
  int waitNotes = -1;
  // Where to serve the control channel (a Unix socket; platform/pty/control_server.h), if at all.
  std::optional<std::string> control;
};

// Makes the board once the terminal is ready, or says why it cannot.
using BoardMaker = std::function<Result<std::unique_ptr<sim::Board>, std::string>()>;

// Serves the board `makeBoard` makes on a new pseudo-terminal until SIGTERM, SIGINT or SIGHUP.
// Writes the device path as one line to `out` once the terminal is ready, notes to `err`. The
// board stays at reset until a peer first opens the terminal.
// Returns the process exit code: 0 after a signal, 2 when the terminal, the link or the board
// cannot be set up.
int ServeBoard(const BoardMaker& makeBoard, const TargetOptions& options, std::ostream& out,
               std::ostream& err);

}  // namespace virk
