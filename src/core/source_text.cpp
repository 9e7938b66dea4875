#include "core/source_text.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace virk {

namespace {

// The character at each code of the ROM font. It follows Latin-1 with special
// characters put in: arrows, bullets, Greek letters and math signs below $20,
// line drawing at $90 to $9F, and the euro sign and infinity in the upper half.
// Glyphs that Unicode has no character for (the four-colour box edges, the
// waveform and schematic pieces) are at $F000 plus their code, where the
// font's private-use area keeps them.
constexpr std::array<char16_t, 256> FontCharacters = {
    // $00
    0xF000, 0xF001, 0x2190, 0x2192, 0x2191, 0x2193, 0x25C0, 0x25B6,  //
    0xF008, 0xF009, 0xF00A, 0xF00B, 0xF00C, 0xF00D, 0x2023, 0x2022,  //
    // $10
    0x0394, 0x03C0, 0x03A3, 0x03A9, 0x2248, 0x221A, 0xF016, 0xF017,  //
    0xF018, 0xF019, 0xF01A, 0xF01B, 0xF01C, 0xF01D, 0xF01E, 0xF01F,  //
    // $20 to $7E: ASCII
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  //
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  //
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  //
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  //
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  //
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  //
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  //
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  //
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  //
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  //
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  //
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0xF07F,  //
    // $80: waveform and schematic pieces
    0xF080, 0xF081, 0xF082, 0xF083, 0xF084, 0xF085, 0xF086, 0xF087,  //
    0xF088, 0xF089, 0xF08A, 0xF08B, 0xF08C, 0xF08D, 0xF08E, 0xF08F,  //
    // $90: line drawing
    0x2500, 0x2502, 0x253C, 0x254B, 0x2524, 0x251C, 0x2534, 0x252C,  //
    0x252B, 0x2523, 0x253B, 0x2533, 0x2518, 0x2514, 0x2510, 0x250C,  //
    // $A0
    0xF0A0, 0x00A1, 0xF0A2, 0x00A3, 0x20AC, 0x00A5, 0xF0A6, 0xF0A7,  //
    0xF0A8, 0xF0A9, 0xF0AA, 0xF0AB, 0xF0AC, 0xF0AD, 0xF0AE, 0xF0AF,  //
    // $B0
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0xF0B4, 0x00B5, 0xF0B6, 0xF0B7,  //
    0xF0B8, 0x00B9, 0xF0BA, 0xF0BB, 0xF0BC, 0xF0BD, 0xF0BE, 0x00BF,  //
    // $C0 to $FE: Latin-1, and infinity in place of y with diaeresis
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  //
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  //
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  //
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  //
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  //
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  //
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  //
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x221E,  //
};

constexpr std::uint32_t PrivateUseBase = 0xF000;

// Every character of the font that Unicode has, private use aside, is below this.
constexpr std::uint32_t UnicodeCharactersEnd = 0x2600;

static_assert(std::ranges::all_of(FontCharacters, [](char16_t c) {
  return c < UnicodeCharactersEnd || (c >= PrivateUseBase && c < PrivateUseBase + 0x100);
}));

// The chip's code for each code point below UnicodeCharactersEnd, '?' where it has none.
constexpr auto ChipCodes = [] {
  std::array<std::uint8_t, UnicodeCharactersEnd> codes{};
  codes.fill('?');
  for (std::size_t code = 0; code < FontCharacters.size(); ++code)
    if (FontCharacters[code] < codes.size()) codes[FontCharacters[code]] = static_cast<std::uint8_t>(code);
  return codes;
}();

// The chip's code for a Unicode character, or '?'. Control characters keep
// their codes, so that tabs and line ends stay what they are.
std::uint8_t ChipCharacter(std::uint32_t codePoint) {
  if (codePoint < 0x20) return static_cast<std::uint8_t>(codePoint);
  if (codePoint < ChipCodes.size()) return ChipCodes[codePoint];
  if (codePoint >= PrivateUseBase && codePoint < PrivateUseBase + 0x100)
    return static_cast<std::uint8_t>(codePoint - PrivateUseBase);
  return '?';
}

// The 16-bit units of UTF-16 bytes after the mark; an odd byte at the end is half a
// unit and none of them.
class Utf16Units {
 public:
  Utf16Units(std::string_view bytes, SourceEncoding encoding)
      : bytes_(bytes), low_(encoding == SourceEncoding::Utf16LittleEndian ? 0 : 1) {}
  std::size_t Count() const { return bytes_.size() / 2; }
  bool HalfUnitLeft() const { return bytes_.size() % 2 != 0; }
  std::uint16_t operator[](std::size_t i) const {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes_[2 * i + low_]) |
                                      static_cast<unsigned char>(bytes_[2 * i + 1 - low_]) << 8);
  }

 private:
  std::string_view bytes_;
  std::size_t low_;
};

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Text of at most `most` characters, written in place: push_back, which the
// compiler calls here rather than inlines, made decoding a fifth of a large parse.
class TextWriter {
 public:
  explicit TextWriter(std::size_t most) : text_(most, '\0') {}
  void Put(char ch) { text_[length_++] = ch; }
  std::string Done() && {
    text_.resize(length_);
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t length_ = 0;
};

std::string Utf16ToLatin1(const Utf16Units units) {
  const std::size_t count = units.Count();
  TextWriter text(count + 1);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t u = units[i];
    if (u <= 0xFF) {
      text.Put(static_cast<char>(u));
      continue;
    }
    text.Put('?');
    if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(units[i + 1])) ++i;
  }
  if (units.HalfUnitLeft()) text.Put('?');
  return std::move(text).Done();
}

std::string Utf16ToChip(const Utf16Units units) {
  const std::size_t count = units.Count();
  TextWriter out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t u = units[i];
    // A surrogate pair is one character, and the chip has none up there; the half
    // unit at the end is dropped.
    if (IsHighSurrogate(u) && i + 1 < count) ++i;
    out.Put(static_cast<char>(ChipCharacter(u)));
  }
  return std::move(out).Done();
}

std::string Utf8ToChip(std::string_view bytes) {
  TextWriter out(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
    std::uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    std::size_t j = i + 1;
    for (; extra > 0 && j < bytes.size(); --extra, ++j) {
      const auto c = static_cast<std::uint8_t>(bytes[j]);
      if ((c & 0xC0) != 0x80) break;
      cp = cp << 6 | (c & 0x3F);
    }
    out.Put(static_cast<char>(ChipCharacter(cp)));
    i = j;
  }
  return std::move(out).Done();
}

SourceEncoding EncodingOf(std::string_view bytes) {
  // The mark read in the file's own order; a big-endian file is read as such, too.
  if (bytes.starts_with("\xFF\xFE")) return SourceEncoding::Utf16LittleEndian;
  if (bytes.starts_with("\xFE\xFF")) return SourceEncoding::Utf16BigEndian;
  if (bytes.starts_with("\xEF\xBB\xBF")) return SourceEncoding::Utf8;
  return SourceEncoding::EightBit;
}

bool IsUtf16(SourceEncoding encoding) {
  return encoding == SourceEncoding::Utf16LittleEndian || encoding == SourceEncoding::Utf16BigEndian;
}

}  // namespace

SourceText::SourceText(std::string_view bytes) : bytes_(bytes), encoding_(EncodingOf(bytes)) {}

std::string_view SourceText::Latin1() const {
  if (!IsUtf16(encoding_)) return bytes_;
  if (!latin1_) latin1_ = Utf16ToLatin1(Utf16Units(bytes_.substr(2), encoding_));
  return *latin1_;
}

std::string_view SourceText::ChipText() const {
  if (encoding_ == SourceEncoding::EightBit) return bytes_;
  if (!chip_) {
    chip_ = IsUtf16(encoding_) ? Utf16ToChip(Utf16Units(bytes_.substr(2), encoding_))
                               : Utf8ToChip(bytes_.substr(3));
  }
  return *chip_;
}

}  // namespace virk
