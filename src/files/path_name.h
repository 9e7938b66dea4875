#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace virk {

// The program keeps file names as UTF-8 in a std::string; the standard library's paths
// hold them in the system's own form. These two cross between them, so that a name beyond
// the system's code page survives the trip on Windows, and a Linux name keeps its bytes.
[[nodiscard]] std::filesystem::path PathOf(std::string_view name);
[[nodiscard]] std::string NameOf(const std::filesystem::path& path);

}  // namespace virk
