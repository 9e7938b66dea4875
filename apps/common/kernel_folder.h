#pragma once

#include <filesystem>

namespace virk::apps {

// Where a Spin program's child objects are looked for after the source's folder and any -L
// folders: the installed kernel folder, or this build's own when VIRK is not installed.
[[nodiscard]] std::filesystem::path KernelFolder();

}  // namespace virk::apps
