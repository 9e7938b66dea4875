#include "link/port_names.h"

#include <cstdint>

#include "core/debug_state.h"
#include "core/number_text.h"

namespace virk {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string PortDevicePath(const DebugState& st) {
  if (!st.comPort.empty()) return st.comPort;
  if (st.comNr < 1) return {};
  return "/dev/ttyUSB" + std::to_string(st.comNr - 1);
}

std::string PortName(const DebugState& st) {
  return st.comPort.empty() ? std::to_string(st.comNr) : st.comPort;
}

bool ChoosePort(DebugState& st, const std::string& answer) {
  std::size_t i = 0;
  while (i < answer.size() && IsBlank(answer[i])) ++i;
  if (i < answer.size() && answer[i] == '/') {
    std::size_t end = answer.size();
    while (end > i && (IsBlank(answer[end - 1]) || answer[end - 1] == '\r' || answer[end - 1] == '\n')) --end;
    st.comPort = answer.substr(i, end - i);
    return true;
  }
  // A decimal number from 1 to the largest 32-bit value.
  const DecimalText number = ReadDecimal(answer);
  if (!number.hasDigits || number.negative || number.magnitude == 0 || number.magnitude > INT32_MAX)
    return false;
  st.comNr = static_cast<std::int32_t>(number.magnitude);
  st.comPort.clear();
  return true;
}
}  // namespace virk
