// The control channel's client on Windows: virk-target.exe serves it on a named pipe.
#include <thread>

#include <windows.h>

#include "platform/headless/control_client.h"

namespace virk {

Result<void, std::string> ControlClient::Connect(const std::string& path) {
  Close();
  const HANDLE pipe =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE)
    return Failure{"cannot reach the board's control channel at " + path + " (error " +
                   std::to_string(GetLastError()) + ")"};
  pipe_ = pipe;
  reader_ = {};
  return {};
}

void ControlClient::Close() {
  if (pipe_) CloseHandle(pipe_);
  pipe_ = nullptr;
  reader_ = {};
}

ControlAnswer ControlClient::Request(const std::string& request, std::chrono::milliseconds timeout) {
  if (!pipe_) return Failure{std::string("the board's control channel is not open")};
  if (request.find_first_of("\r\n") != std::string::npos)
    return Failure{std::string("a request is one line")};
  const std::string line = request + "\n";
  DWORD written = 0;
  if (!WriteFile(pipe_, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) ||
      written != line.size()) {
    Close();
    return Failure{std::string("the board's control channel went away")};
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto answer = reader_.Take()) return std::move(*answer);
    DWORD available = 0;
    if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) {
      Close();
      return Failure{std::string("the board's control channel went away")};
    }
    if (available > 0) {
      std::string bytes(available, '\0');
      DWORD n = 0;
      if (ReadFile(pipe_, bytes.data(), available, &n, nullptr))
        reader_.Feed(std::string_view(bytes).substr(0, n));
      continue;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      Close();
      return Failure{std::string("the board's control channel did not answer")};
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace virk
