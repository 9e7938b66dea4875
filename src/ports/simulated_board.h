#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace virk {

// The debugged cog waits in a WAITCNT at a cog address, for this long yet.
struct BoardCounterWait {
  int address = 0;
  double secondsLeft = 0;
};

// The simulated board of a --simulate run. A new program means a new board: the
// running one is replaced only once the new one runs.
class SimulatedBoard {
 public:
  virtual ~SimulatedBoard() = default;
  // The device path of the new board's port, or why it did not start (the old
  // board then runs on).
  [[nodiscard]] virtual Result<std::string, std::string> Start(const std::string& source) = 0;
  // Once the board has ended by itself: reaps it and says how it ended. Until then, nothing.
  [[nodiscard]] virtual std::optional<std::string> TakeEnding() = 0;
  // While the cog runs: the WAITCNT it sits in, as the board last told; none when it
  // sits in none or the board cannot tell.
  [[nodiscard]] virtual std::optional<BoardCounterWait> CounterWait() { return std::nullopt; }
  // One request on the board's control channel, which answers about the whole chip beside the
  // kernel's line (docs/control-channel.md): the answer's lines, or why there are none.
  [[nodiscard]] virtual Result<std::vector<std::string>, std::string> Control(const std::string& request) {
    (void)request;
    return Failure{std::string("this board has no control channel")};
  }
};

}  // namespace virk
