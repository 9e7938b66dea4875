#include "files/win32/system_text.h"

#include <windows.h>

namespace virk::win32 {

std::wstring WideName(std::string_view narrow) {
  if (narrow.empty()) return {};
  const int length = static_cast<int>(narrow.size());
  // What is not UTF-8 came in the system's code page, as Windows hands a program its arguments.
  UINT codePage = CP_UTF8;
  int wide = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, narrow.data(), length, nullptr, 0);
  if (wide <= 0) {
    codePage = CP_ACP;
    wide = MultiByteToWideChar(codePage, 0, narrow.data(), length, nullptr, 0);
  }
  if (wide <= 0) return {};
  std::wstring name(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(codePage, 0, narrow.data(), length, name.data(), wide);
  return name;
}

std::string Utf8Name(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (narrow <= 0) return {};
  std::string name(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, name.data(), narrow, nullptr, nullptr);
  return name;
}

std::string ErrorText(unsigned long error) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      error, MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  std::string words = length > 0 && text ? std::string(text, length) : "error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!words.empty() &&
         (words.back() == '\n' || words.back() == '\r' || words.back() == '.' || words.back() == ' '))
    words.pop_back();
  return words;
}

}  // namespace virk::win32
