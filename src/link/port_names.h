#pragma once

#include <string>

namespace virk {

struct DebugState;

// The device a link opens: comPort when set, else /dev/ttyUSB(comNr - 1), so that
// COM1 is the first USB serial adapter. "" when comNr is not a port number.
std::string PortDevicePath(const DebugState& st);
// What "COM Port = " shows: the path, or comNr in decimal.
std::string PortName(const DebugState& st);
// Takes an answer to "Which COM connects to the Propeller?": a text starting with
// "/" (after blanks) is a device path; otherwise a decimal number, of which only a
// value above 0 counts. Returns false and changes nothing for anything else.
bool ChoosePort(DebugState& st, const std::string& answer);

}  // namespace virk
