#pragma once

// The simulated target as a child process for one run of the debugger.
//
// virk-target --wait-notes --control PATH SOURCE assembles SOURCE, opens a pseudo-terminal and
// prints the path of its device as the first line of its standard output; after
// it come only the notes of the debugged cog's WAITCNTs. Its standard error stays the caller's, so that its
// faults (an assembly error, say) reach the user. PATH, a socket in a directory of this run's
// own, carries the control channel's requests.
//
// The program is looked for, in this order:
//   1. the path in the environment variable VIRK_TARGET;
//   2. <dir of the running program>/../virk-target/virk-target (the build tree);
//   3. <dir of the running program>/virk-target (installed side by side);
//   4. virk-target on PATH.
// On Windows the program is virk-target.exe and its device a named pipe.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "platform/headless/control_client.h"
#include "ports/simulated_board.h"

namespace virk {

struct Session;

// 24 bytes a change: about 24 MB of the board's memory at most, which a pin that changes 1000
// times a second fills in a quarter of an hour and a 115200-baud line in some seconds.
inline constexpr std::size_t DefaultPinRecordChanges = 1'000'000;

class SimulatorProcess final : public SimulatedBoard {
 public:
  SimulatorProcess() = default;
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;
  ~SimulatorProcess() override { Stop(); }

  // Starts virk-target on source and waits (a few seconds at most) for the
  // device path, which it returns. A running child is stopped once the new one
  // has reported its device, and goes on running when the new one fails.
  [[nodiscard]] Result<std::string, std::string> Start(const std::string& source) override;
  // Options virk-target gets before the source from the next Start on (--kernel native).
  void SetOptions(std::vector<std::string> options) { options_ = std::move(options); }
  // How many changes of the pins the next boards keep (the oldest go first); 0: no record.
  void SetPinRecord(std::size_t changes) { pinRecord_ = changes; }
  // Ends the child (SIGTERM, then SIGKILL if it lingers; on Windows at once) and reaps it.
  void Stop();
  bool Running() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // A child that has ended on its own is reaped here, without waiting.
  [[nodiscard]] std::optional<std::string> TakeEnding() override;
  // From the wait notes virk-target writes after its device path, counted down by
  // the host's clock since the note came.
  [[nodiscard]] std::optional<BoardCounterWait> CounterWait() override;
  // Over the running child's control socket, connected at the first request.
  [[nodiscard]] Result<std::vector<std::string>, std::string> Control(const std::string& request) override;
  // The running child's control socket; "" while none runs.
  std::string ControlPath() const;

 private:
  [[nodiscard]] Result<std::string, std::string> Launch(const std::string& source);

  std::vector<std::string> options_;
  std::size_t pinRecord_ = DefaultPinRecordChanges;
  pid_t pid_ = -1;
  std::string controlDir_;  // this child's own directory, for its control socket
  std::unique_ptr<ControlClient> control_ = std::make_unique<ControlClient>();
#ifdef _WIN32
  void* process_ = nullptr;  // the child's handle
  void* job_ = nullptr;      // ends the child when the debugger ends, however it ends
  void* output_ = nullptr;   // read end of the child's standard output
#else
  int output_ = -1;  // read end of the child's standard output
#endif
  std::string pendingNotes_;  // a note line not yet complete
  struct TimedWait {
    int address = 0;
    double seconds = 0;
    std::chrono::steady_clock::time_point told;
  };
  std::optional<TimedWait> wait_;
};

// The program Start runs: see the search order above. "" when none is found.
std::string FindSimulatorProgram();

// --simulate SOURCE for a front end whose serial factory is in place: makes the
// simulator the session's board, starts it on source, makes its device the port
// of this run and loads source through the LoadSequence, as "Open SourceFile"
// does. When the simulator cannot start, the "Error" box says why and false
// comes back.
bool StartSimulatedSession(Session& s, SimulatorProcess& simulator, const std::string& source);

}  // namespace virk
