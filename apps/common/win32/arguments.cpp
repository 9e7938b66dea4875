#include "arguments.h"

#include <cstdlib>

// With CommandLineToArgvW: the whole of windows.h brings shellapi.h after what it needs.
#include <windows.h>

namespace virk::apps {

namespace {

std::string Utf8(const wchar_t* wide) {
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  if (length <= 1) return {};
  std::string text(static_cast<std::size_t>(length - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
  return text;
}

}  // namespace

Utf8Arguments::Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide) {
    for (int i = 0; i < count; ++i) texts_.push_back(Utf8(wide[i]));
    LocalFree(wide);
  } else {
    texts_.assign(argv, argv + argc);
  }
  for (std::string& text : texts_) values_.push_back(text.data());
  values_.push_back(nullptr);
  // The console's code page is the console's, not the program's: the shell gets its own back.
  static const UINT shellCodePage = GetConsoleOutputCP();
  if (shellCodePage != 0 && shellCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit([] { SetConsoleOutputCP(shellCodePage); });
}

}  // namespace virk::apps
