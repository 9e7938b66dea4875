#pragma once

#include <string>
#include <string_view>

namespace virk::win32 {

// A UTF-8 name as Windows' wide calls take it; empty when the text is no UTF-8.
std::wstring WideName(std::string_view utf8);
// The system's words for an error code, without the full stop and line end.
std::string ErrorText(unsigned long error);

}  // namespace virk::win32
