#include "core/source_text.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace virk {
namespace {

using namespace std::string_literals;

std::string Utf8(std::uint32_t cp) {
  std::string s;
  if (cp < 0x80) return std::string(1, static_cast<char>(cp));
  if (cp < 0x800) {
    s += static_cast<char>(0xC0 | cp >> 6);
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | cp >> 18);
    s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
  }
  return s + static_cast<char>(0x80 | (cp & 0x3F));
}

std::string Utf16(std::uint32_t cp) {
  auto unit = [](std::uint32_t u) {
    return std::string{static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  };
  if (cp < 0x10000) return unit(cp);
  return unit(0xD800 + ((cp - 0x10000) >> 10)) + unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
}

// UTF-16 units, little-endian.
std::string Units(std::initializer_list<std::uint16_t> units) {
  std::string bytes;
  for (const std::uint16_t u : units) bytes += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return bytes;
}

const std::string Le = "\xFF\xFE";
const std::string Be = "\xFE\xFF";
const std::string Utf8Mark = "\xEF\xBB\xBF";

std::string Swapped(std::string units) {
  for (std::size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
  return units;
}

TEST(SourceText, TheMarkTellsTheEncoding) {
  const std::pair<std::string, SourceEncoding> cases[] = {
      {Le, SourceEncoding::Utf16LittleEndian}, {Le + Units({'a'}), SourceEncoding::Utf16LittleEndian},
      {Be, SourceEncoding::Utf16BigEndian},    {Utf8Mark + "dat", SourceEncoding::Utf8},
      {"\xEF\xBB", SourceEncoding::EightBit},  // a mark cut short
      {"\xFF", SourceEncoding::EightBit},      {"dat\n", SourceEncoding::EightBit},
      {"", SourceEncoding::EightBit},
  };
  for (const auto& [bytes, encoding] : cases) EXPECT_EQ(SourceText(bytes).Encoding(), encoding) << bytes;
}

// The listing's form: one byte a UTF-16 unit up to U+00FF, one "?" for each character beyond.
TEST(SourceText, Latin1) {
  const std::pair<std::string, std::string> cases[] = {
      {Le + Units({'a', 0xE9, '\r', '\n', 0}), "a\xE9\r\n\0"s},
      {Be + Swapped(Units({'a', 0xE9})), "a\xE9"},
      {Le + Units({0x20AC}), "?"},
      {Le + Units({0xD83D, 0xDE00, 'b'}), "?b"},  // a surrogate pair is one character
      {Le + Units({0xD83D, 'b'}), "?b"},          // a high surrogate alone
      {Le + Units({0xDC00, 'b'}), "?b"},          // a low surrogate alone
      {Le + Units({0xD83D}), "?"},                // a high surrogate at the end
      {Le + Units({'a'}) + "b", "a?"},            // half a unit at the end
      {Le + "X", "?"},
      {Le, ""},
      {Utf8Mark + "caf\xC3\xA9", Utf8Mark + "caf\xC3\xA9"},  // UTF-8: the bytes, mark and all
      {"caf\xE9\x80\r\n", "caf\xE9\x80\r\n"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SourceText(bytes).Latin1(), text) << bytes;
}

TEST(SourceText, UnicodeCharactersBecomeTheChipsCharacterSet) {
  const struct {
    std::uint32_t codePoint;
    std::uint8_t code;
  } cases[] = {
      {0x0009, 0x09}, {0x0041, 0x41},                                  // tab and ASCII stay
      {0x2190, 0x02}, {0x2192, 0x03}, {0x2191, 0x04}, {0x2193, 0x05},  // arrows
      {0x25C0, 0x06}, {0x25B6, 0x07}, {0x2023, 0x0E}, {0x2022, 0x0F},  // triangles, bullets
      {0x0394, 0x10}, {0x03C0, 0x11}, {0x03A3, 0x12}, {0x03A9, 0x13},  // Greek
      {0x2248, 0x14}, {0x221A, 0x15}, {0x221E, 0xFF},                  // math
      {0x2500, 0x90}, {0x2502, 0x91}, {0x253C, 0x92}, {0x254B, 0x93},  // line drawing
      {0x252B, 0x98}, {0x2518, 0x9C}, {0x250C, 0x9F},                  //
      {0x20AC, 0xA4}, {0x00A3, 0xA3}, {0x00B0, 0xB0}, {0x00B5, 0xB5},  // currency, Latin-1
      {0x00E9, 0xE9}, {0x00FE, 0xFE},                                  //
      {0xF017, 0x17}, {0xF081, 0x81}, {0xF0BD, 0xBD},                  // the font's own code points
      {0x00A9, '?'},  {0x00A4, '?'},  {0x00FF, '?'},  {0x0085, '?'},   // Latin-1 the chip shows otherwise
      {0x2603, '?'},  {0x1F600, '?'},                                  // no place at all
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePoint);
    const std::string code(1, static_cast<char>(c.code));
    EXPECT_EQ(SourceText(Utf8Mark + Utf8(c.codePoint)).ChipText(), code);
    EXPECT_EQ(SourceText(Le + Utf16(c.codePoint)).ChipText(), code);
    EXPECT_EQ(SourceText(Be + Swapped(Utf16(c.codePoint))).ChipText(), code);
  }
}

// Where the two forms part: what a broken UTF-16 file leaves, and 8-bit text.
TEST(SourceText, ChipTextOfOddBytes) {
  const std::pair<std::string, std::string> cases[] = {
      {Le + Units({'a'}) + "b", "a"},          // half a unit at the end is dropped
      {Le + Units({0xD83D, 'b', 'c'}), "?c"},  // a high surrogate takes the unit after it
      {Le + Units({0xD83D}), "?"},             // and alone at the end is one character
      {Le + Units({0xDC00, 'b'}), "?b"},       // a low surrogate alone
      {"caf\xE9\x80\r\n", "caf\xE9\x80\r\n"},  // 8-bit text as it is
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(SourceText(bytes).ChipText(), text) << bytes;
}

}  // namespace
}  // namespace virk
