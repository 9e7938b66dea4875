#include "files/path_name.h"

namespace virk {

// Linux names are bytes: they pass as they are.
std::filesystem::path PathOf(std::string_view name) { return std::filesystem::path(name); }

std::string NameOf(const std::filesystem::path& path) { return path.native(); }

}  // namespace virk
