#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/result.h"

namespace virk {

// Whether two names lead to one file (the same device and inode), through links of either
// kind. False when either does not exist.
[[nodiscard]] bool IsSameFile(const std::string& a, const std::string& b);

// Replaces the file at path with bytes, or leaves it as it was: the bytes go to a temporary
// file in the same folder, which takes the name only when all of them are written. A link is
// followed, so that it keeps leading to the new bytes; a device or a FIFO is written in place.
// The failure is the system's words.
[[nodiscard]] Result<void, std::string> WriteFileReplacing(const std::string& path,
                                                           std::span<const std::uint8_t> bytes);

}  // namespace virk
