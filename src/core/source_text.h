#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace virk {

// How a source file is written, told by its first bytes.
enum class SourceEncoding {
  EightBit,           // no byte-order mark: the bytes are the characters
  Utf8,               // EF BB BF
  Utf16LittleEndian,  // FF FE, as the IDEs write it
  Utf16BigEndian,     // FE FF
};

// A source file's text, decoded from its bytes once for both of its readers: the
// listing reads it in ISO 8859-1, the assembler in the chip's own character set.
// Each form is made the first time it is asked for. A form that is the bytes as
// they are is a view of them, so the bytes must outlive this and what it gives.
class SourceText {
 public:
  explicit SourceText(std::string_view bytes);
  // The forms it gives point into it.
  SourceText(const SourceText&) = delete;
  SourceText& operator=(const SourceText&) = delete;

  SourceEncoding Encoding() const { return encoding_; }

  // For the listing. A UTF-16 character beyond ISO 8859-1, a surrogate pair
  // included, becomes one "?"; so does an odd byte left at the end, which is half a
  // character. CR, LF and NUL keep their codes, so lines split the same way before
  // and after. UTF-8 and 8-bit text are the bytes as they are, mark and all.
  std::string_view Latin1() const;
  // For the assembler: 8-bit text is taken as it is, and the characters of a UTF
  // source become the codes the chip shows them with (its ROM font), or "?" where
  // the chip has no such character.
  std::string_view ChipText() const;

 private:
  std::string_view bytes_;  // the whole file, mark included
  SourceEncoding encoding_ = SourceEncoding::EightBit;
  mutable std::optional<std::string> latin1_;
  mutable std::optional<std::string> chip_;
};

}  // namespace virk
