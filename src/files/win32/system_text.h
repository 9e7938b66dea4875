#pragma once

#include <string>
#include <string_view>

namespace virk::win32 {

// A name as Windows' wide calls take it: UTF-8, as the standard library's paths give their
// names, or else the system's code page, as a program's arguments come; empty when neither.
std::wstring WideName(std::string_view narrow);
// A wide name as the program keeps names: UTF-8.
std::string Utf8Name(std::wstring_view wide);
// The system's words for an error code, without the full stop and line end.
std::string ErrorText(unsigned long error);

}  // namespace virk::win32
