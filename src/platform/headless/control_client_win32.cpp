// TODO: the control channel on Windows, over a named pipe as the kernel's line is; until then a
// request there says that it has none.
#include "platform/headless/control_client.h"

namespace virk {

Result<void, std::string> ControlClient::Connect(const std::string& path) {
  Close();
  return Failure{"the board's control channel is not there on Windows yet: " + path};
}

void ControlClient::Close() {
  fd_ = -1;
  reader_ = {};
}

ControlAnswer ControlClient::Request(const std::string&, std::chrono::milliseconds) {
  return Failure{std::string("the board's control channel is not there on Windows yet")};
}

}  // namespace virk
