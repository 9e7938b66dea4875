#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ports/serial_device.h"

namespace virk {

// Serial devices over POSIX termios: any tty path (/dev/ttyUSB0, /dev/ttyACM0, a
// pseudo-terminal). The port is held exclusively (TIOCEXCL and an flock), so a port
// that another program has open fails with SerialOpenError::Busy, even for root.
// The line is raw 115200 8N2 without flow control; RTS is held off and, in CDC mode,
// DTR raised. A USB adapter whose driver allows it is set to low latency, so that its
// timer does not hold short answers back. SetLineRate takes the rates termios names from
// 115200 to 2000000. Reads and writes follow the debugger's line time-outs: a read of k
// bytes ends when all have come, 100 ms after the last byte, or 10 x k + 100 ms
// after it began; a write of k bytes gives up after 100 x k + 10 ms.
class TermiosSerialPortFactory final : public SerialPortFactory {
 public:
  // deviceRoot is where the devices are looked for ("/dev"; a test's own folder).
  explicit TermiosSerialPortFactory(std::string deviceRoot = "/dev") : deviceRoot_(std::move(deviceRoot)) {}
  [[nodiscard]] SerialOpenResult Open(const std::string& path, LinkMode mode) override;
  // The USB serial adapters (ttyUSB*, ttyACM*) and their stable names under
  // serial/by-id, sorted in each group; the stable names first.
  [[nodiscard]] std::vector<std::string> FoundPorts() override;

 private:
  std::string deviceRoot_;
};

}  // namespace virk
