#pragma once

#include <chrono>
#include <string>

#include "base/result.h"
#include "link/control_wire.h"

namespace virk {

// The debugger's end of virk-target's control channel: one request at a time, each answered
// before the next goes.
class ControlClient {
 public:
  ControlClient() = default;
  ControlClient(const ControlClient&) = delete;
  ControlClient& operator=(const ControlClient&) = delete;
  ~ControlClient() { Close(); }

  [[nodiscard]] Result<void, std::string> Connect(const std::string& path);
#ifdef _WIN32
  [[nodiscard]] bool Connected() const { return pipe_ != nullptr; }
#else
  [[nodiscard]] bool Connected() const { return fd_ >= 0; }
#endif
  // Sends `request` (one line, without its newline) and waits up to `timeout` for its answer. A
  // channel that fails or keeps silent is closed: what it sends later would answer nothing.
  [[nodiscard]] ControlAnswer Request(const std::string& request, std::chrono::milliseconds timeout);
  void Close();

 private:
#ifdef _WIN32
  void* pipe_ = nullptr;  // a named pipe on Windows
#else
  int fd_ = -1;
#endif
  ControlAnswerReader reader_;
};

}  // namespace virk
