#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace virk {

struct Session;

// The names of the program's places and longs, from the listing's labels and the
// special registers, for every front end that shows or takes them.

// The routine that holds the address (RoutineAt), else the last label of the
// listing at or before it; empty when there is none.
[[nodiscard]] std::string PlaceName(const Session& s, int address);
// The cog address of a special register (by its name as written, PAR to VSCL) or of
// a label of the listing (without regard to case).
[[nodiscard]] std::optional<int> NamedAddress(const Session& s, std::string_view name);
// The text with every {NAME} that NamedAddress knows replaced by that long's value
// as the cog viewer shows it; other braces stay as written.
[[nodiscard]] std::string InterpolateLongs(const Session& s, std::string_view text);

}  // namespace virk
