#pragma once

#include <string>
#include <vector>

#include "ports/serial_device.h"

namespace virk {

// Serial devices through Win32: a COM port (COM3, \\.\COM12, or the port number alone,
// 3) or a named pipe (\\.\pipe\...), which is how virk-target serves a simulated board
// on Windows. The port is opened without sharing, so a port another program holds fails
// with SerialOpenError::Busy. The line opens at 115200 8N2 without flow control, and a
// port takes the faster rates and one stop bit when asked; RTS is held off and, in CDC
// mode, DTR raised. Reads and writes keep the termios device's time-outs:
// a read of k bytes ends when all have come, 100 ms after the last byte, or 10 x k + 100
// ms after it began; a write of k bytes gives up after 100 x k + 10 ms.
class Win32SerialPortFactory final : public SerialPortFactory {
 public:
  [[nodiscard]] SerialOpenResult Open(const std::string& path, LinkMode mode) override;
  // The COM ports the system knows now, by number.
  [[nodiscard]] std::vector<std::string> FoundPorts() override;
};

// The name CreateFile opens for what a user calls a port: "COM3", "com3" and "3" are
// \\.\COM3 (the prefix reaches ports above COM9); a \\.\ name is kept; the first USB
// adapter's Linux name that a port number stands for elsewhere (/dev/ttyUSB2 for 3)
// is that COM port. "" when the text names no port.
std::string Win32PortName(const std::string& text);

}  // namespace virk
