#pragma once

// The serial devices of the platform the programs are built for, and the port names
// its users give.
#include <string>

#include "core/debug_state.h"
#include "link/port_names.h"
#ifdef _WIN32
#include "platform/win32/win32_serial.h"
#else
#include "platform/serial/termios_serial.h"
#endif

namespace virk::apps {

#ifdef _WIN32
using SerialPorts = Win32SerialPortFactory;
#else
using SerialPorts = TermiosSerialPortFactory;
#endif

// Takes the port a user named, as ChoosePort does. On Windows a port is named as its
// users name it (COM3, or 3 alone, or \\.\COM12 and a pipe's name) and kept by that
// name, which the factory opens.
inline bool ChooseUserPort(DebugState& st, const std::string& answer) {
#ifdef _WIN32
  const std::string name = Win32PortName(answer);
  if (!name.empty() && !answer.starts_with("/")) {
    st.comPort = name.starts_with("\\\\.\\COM") ? name.substr(4) : name;
    return true;
  }
#endif
  return ChoosePort(st, answer);
}

}  // namespace virk::apps
