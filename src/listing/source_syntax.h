#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/colours.h"

namespace virk {

// What a piece of a source line is, for its colour.
enum class SyntaxKind : std::uint8_t {
  Plain,  // operands that are names, operators, blanks
  Section,
  Directive,
  Mnemonic,
  Condition,
  Effect,
  Number,
  String,
  Comment,
  Label,
  LocalLabel,
};

// Bytes [start, start + length) of the line.
struct SyntaxSpan {
  int start = 0;
  int length = 0;
  SyntaxKind kind = SyntaxKind::Plain;

  friend bool operator==(const SyntaxSpan&, const SyntaxSpan&) = default;
};

// The pieces of one line that are not plain, in order. `braceDepth` carries the nesting of
// { } comments from the line before to the line after: pass 0 for the first line.
[[nodiscard]] std::vector<SyntaxSpan> SourceSyntax(std::string_view line, int& braceDepth);

struct SyntaxStyle {
  Colour colour = DefaultColour;  // DefaultColour: the list's own text colour
  bool bold = false;
  bool italic = false;
};
[[nodiscard]] SyntaxStyle SyntaxStyleOf(SyntaxKind kind, ColourTheme theme);

// The data directive a line's code begins with, after its label.
enum class DataDirective : std::uint8_t { Long, Word, Byte, Res };
[[nodiscard]] std::optional<DataDirective> LineDataDirective(std::string_view line);

}  // namespace virk
