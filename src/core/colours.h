#pragma once

#include <cstdint>

namespace virk {

// 24-bit colours written 0x00BBGGRR (red in the low byte).
using Colour = std::int32_t;

inline constexpr Colour DefaultColour = -1;  // no colour of its own
inline constexpr Colour BlackColour = 0x000000;
inline constexpr Colour CurrentLineColour = 0xE0ECA0;
inline constexpr Colour WarningColour = 0xAEAFFF;
inline constexpr Colour WatchColour = 0x00C300;
inline constexpr Colour ChangedColour = 0xC3FAC3;
// The cog holds another word than the source put there: a patched return, code
// the program rewrote, a planted break instruction. Light amber, so that it reads
// as neither a warning nor a changed value.
inline constexpr Colour PatchedColour = 0x9CE2FF;

// The desktop's palette the listing's colours are drawn for.
enum class ColourTheme { Light, Dark };

// The program counter's row across the whole listing: the light aqua on a light
// palette, a dark teal under light text on a dark one.
inline constexpr Colour CurrentLineColourFor(ColourTheme theme) {
  return theme == ColourTheme::Dark ? 0x4A4E1F : CurrentLineColour;
}

}  // namespace virk
