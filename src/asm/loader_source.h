#pragma once

#include <string_view>

namespace virk::pasm {

// The second-stage loader's source (kernel/virk_loader.spin) as this build carries it.
[[nodiscard]] std::string_view LoaderSource();
inline constexpr std::string_view LoaderFileName = "virk_loader.spin";

}  // namespace virk::pasm
