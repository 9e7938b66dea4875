#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace virk {

// Hex digits anywhere in the text count; everything else is skipped. Low 32 bits.
std::uint32_t ParseHex(std::string_view text);
// Every character is a digit: "1" is one, anything else zero. Low 32 bits.
std::uint32_t ParseBinary(std::string_view text);

// A decimal number as the user and the files write it: blanks and tabs, an
// optional sign, then digits up to the first other character. Each reader keeps
// its own rule for a value beyond 32 bits.
struct DecimalText {
  bool negative = false;
  bool hasDigits = false;
  std::uint64_t magnitude = 0;  // held at 2^32: every value from there on reads alike
  std::uint32_t low32 = 0;      // the magnitude modulo 2^32

  // Held at the nearest signed 32-bit limit; no digits give 0.
  std::int32_t Saturated() const;
  // Modulo 2^32, as a cog register takes it.
  std::uint32_t Wrapped() const { return negative ? 0u - low32 : low32; }
};
DecimalText ReadDecimal(std::string_view text);

// A long as users type it into a field: $hex, 0xhex, %binary or signed decimal,
// after leading blanks and up to the first blank after it. Nothing for any other
// text or for a value that does not fit 32 bits (decimal: -2^31 to 2^32 - 1).
[[nodiscard]] std::optional<std::uint32_t> ParseTypedLong(std::string_view text);

// Upper-case hexadecimal padded on the left with "0" to width; a longer text keeps
// its leftmost characters. Width 0: no padding, no cut.
std::string HexText(std::uint64_t value, int width = 0);

}  // namespace virk
