#include "files/path_name.h"

#include <windows.h>

#include "files/win32/system_text.h"

namespace virk {

std::filesystem::path PathOf(std::string_view name) { return std::filesystem::path(win32::WideName(name)); }

std::string NameOf(const std::filesystem::path& path) { return win32::Utf8Name(path.native()); }

}  // namespace virk
