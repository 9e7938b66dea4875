#include "core/number_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace virk {

std::uint32_t ParseHex(std::string_view text) {
  std::uint32_t value = 0;
  for (char ch : text) {
    int digit = -1;
    if (ch >= '0' && ch <= '9')
      digit = ch - '0';
    else if (ch >= 'a' && ch <= 'f')
      digit = ch - 'a' + 10;
    else if (ch >= 'A' && ch <= 'F')
      digit = ch - 'A' + 10;
    if (digit >= 0) value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::uint32_t ParseBinary(std::string_view text) {
  std::uint32_t value = 0;
  for (char ch : text) value = (value << 1) | (ch == '1' ? 1u : 0u);
  return value;
}

DecimalText ReadDecimal(std::string_view text) {
  constexpr std::uint64_t Held = std::uint64_t{1} << 32;
  DecimalText d;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint32_t>(text[i] - '0');
    d.hasDigits = true;
    d.magnitude = std::min(d.magnitude * 10 + digit, Held);
    d.low32 = d.low32 * 10u + digit;
  }
  return d;
}

std::optional<std::uint32_t> ParseTypedLong(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  text = text.substr(0, text.find(' '));
  int base = 10;
  if (text.starts_with("$")) {
    base = 16;
    text.remove_prefix(1);
  } else if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with("%")) {
    base = 2;
    text.remove_prefix(1);
  }
  bool negative = false;
  if (base == 10 && (text.starts_with("-") || text.starts_with("+"))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (base == 10 && value > (negative ? 0x80000000ull : 0xFFFFFFFFull)) return std::nullopt;
  if (value > 0xFFFFFFFFull) return std::nullopt;
  const auto word = static_cast<std::uint32_t>(value);
  return negative ? 0u - word : word;
}

std::int32_t DecimalText::Saturated() const {
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

std::string HexText(std::uint64_t value, int width) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), Digits[value & 0xF]);
    value >>= 4;
  } while (value != 0);
  if (width > 0) {
    if (static_cast<int>(text.size()) < width)
      text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    else
      text.resize(static_cast<std::size_t>(width));
  }
  return text;
}

}  // namespace virk
