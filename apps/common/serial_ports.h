#pragma once

// The serial devices of the platform the programs are built for.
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

}  // namespace virk::apps
