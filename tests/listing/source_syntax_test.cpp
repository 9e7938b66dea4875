/*
 * Checks how a source line is cut into coloured pieces, how the kinds look in both themes, and
 * which data directive a line holds. SourceSyntax takes one line at a time and carries the depth
 * of open brace comments in the caller's variable, so lines of one text must be passed in order.
 * Marked turns the spans into a string that the tests compare.
 */
#include "listing/source_syntax.h"

#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace virk {
namespace {

// The line with each coloured piece written as [Kind:text], so a case reads at a glance.
std::string Marked(std::string_view line, int& depth) {
  // Indexed by the value of SyntaxKind, so the order must follow the enum.
  static const char* const names[] = {"Plain",  "Section", "Directive", "Mnemonic", "Condition", "Effect",
                                      "Number", "String",  "Comment",   "Label",    "LocalLabel"};
  std::string out;
  std::size_t at = 0;
  for (const SyntaxSpan& span : SourceSyntax(line, depth)) {
    // Text between spans is copied unmarked. Spans have to rise without overlap, since the
    // unsigned difference would otherwise wrap.
    out.append(line.substr(at, static_cast<std::size_t>(span.start) - at));
    out += "[" + std::string(names[static_cast<int>(span.kind)]) + ":" +
           std::string(
               line.substr(static_cast<std::size_t>(span.start), static_cast<std::size_t>(span.length))) +
           "]";
    at = static_cast<std::size_t>(span.start + span.length);
  }
  out.append(line.substr(at));
  return out;
}

TEST(SourceSyntax, ColoursEveryKindOfPiece) {
  // A word in the first column is a label unless it is a section or directive, and a byte beyond
  // ASCII ends it. A local label is coloured where it is used too, while loop_2x as an operand
  // stays plain. An apostrophe inside a string starts no comment.
  const struct {
    const char* line;
    const char* marked;
  } cases[] = {
      {"DAT", "[Section:DAT]"},
      {"pub start | x", "[Section:pub] start | x"},
      {"              org       0", "              [Directive:org]       [Number:0]"},
      {"entry   mov dira, pinmask", "[Label:entry]   [Mnemonic:mov] dira, pinmask"},
      {"  if_nc_and_z add x, #$1F wz, wc",
       "  [Condition:if_nc_and_z] [Mnemonic:add] x, #[Number:$1F] [Effect:wz], [Effect:wc]"},
      {":loop   djnz n, #:loop", "[LocalLabel::loop]   [Mnemonic:djnz] n, #[LocalLabel::loop]"},
      {"x  long %1010_1010, %%3210, 40_000_000, $",
       "[Label:x]  [Directive:long] [Number:%1010_1010], [Number:%%3210], [Number:40_000_000], [Number:$]"},
      {"t  byte \"it's\", 0 ' the text",
       "[Label:t]  [Directive:byte] [String:\"it's\"], [Number:0] [Comment:' the text]"},
      {"  nop { a } mov { b", "  [Mnemonic:nop] [Comment:{ a }] [Mnemonic:mov] [Comment:{ b]"},
      {"  ret  '' <BP>", "  [Mnemonic:ret]  [Comment:'' <BP>]"},
      {"  res 1", "  [Directive:res] [Number:1]"},
      {"x3 long", "[Label:x3] [Directive:long]"},
      {"long 5", "[Directive:long] [Number:5]"},  // a directive in the first column is no label
      {"  jmp loop_2x", "  [Mnemonic:jmp] loop_2x"},
      {"caf\xC3\xA9 long 1", "[Label:caf]\xC3\xA9 [Directive:long] [Number:1]"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Each case starts outside a comment; the one that leaves a brace open would otherwise colour
    // the next line.
    int depth = 0;
    EXPECT_EQ(Marked(c.line, depth), c.marked) << c.line;
  }
}

TEST(SourceSyntax, BraceCommentsRunAcrossLines) {
  int depth = 0;
  EXPECT_EQ(Marked("  mov x, y  { start {nested}", depth),
            "  [Mnemonic:mov] x, y  [Comment:{ start {nested}]");
  // Two braces open and one closes, so the next line starts inside the comment, and its mov is not
  // a mnemonic.
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(Marked("  mov still comment", depth), "[Comment:  mov still comment]");
  EXPECT_EQ(Marked("end } add x, #1", depth), "[Comment:end }] [Mnemonic:add] x, #[Number:1]");
  EXPECT_EQ(depth, 0);
  EXPECT_EQ(Marked("{{ doc }} nop", depth), "[Comment:{{ doc }}] [Mnemonic:nop]");
  EXPECT_EQ(depth, 0);
}

TEST(SourceSyntax, EveryKindHasItsOwnLookInEachTheme) {
  for (const ColourTheme theme : {ColourTheme::Light, ColourTheme::Dark}) {
    std::vector<Colour> seen;
    // Relies on Section and LocalLabel being the first and last kinds after Plain; a kind placed
    // outside them would go unchecked.
    for (int k = static_cast<int>(SyntaxKind::Section); k <= static_cast<int>(SyntaxKind::LocalLabel); ++k) {
      const Colour colour = SyntaxStyleOf(static_cast<SyntaxKind>(k), theme).colour;
      EXPECT_NE(colour, DefaultColour);
      for (const Colour other : seen) EXPECT_NE(colour, other) << k;
      seen.push_back(colour);
    }
    EXPECT_EQ(SyntaxStyleOf(SyntaxKind::Plain, theme).colour, DefaultColour);
  }
  EXPECT_NE(SyntaxStyleOf(SyntaxKind::Comment, ColourTheme::Light).colour,
            SyntaxStyleOf(SyntaxKind::Comment, ColourTheme::Dark).colour);
}

TEST(SourceSyntax, DataDirectiveOfALine) {
  // The directive must be a whole word, in the first column, after blanks or after a label:
  // longest is only a label. One inside a comment doesn't count, and fit gives nullopt because it
  // holds no data. A tab parts words here, unlike in the parser's TabIsNoBlank case.
  const struct {
    const char* line;
    std::optional<DataDirective> directive;
  } cases[] = {
      {"pinmask       long      |< 16", DataDirective::Long},
      {"              word      1, 2", DataDirective::Word},
      {"t\tbyte \"ab\"", DataDirective::Byte},
      {"time          res       1", DataDirective::Res},
      {":tmp  long 0", DataDirective::Long},
      {"long 5", DataDirective::Long},
      {"longest  mov x, y", std::nullopt},
      {"entry  mov dira, pinmask", std::nullopt},
      {"              fit       496", std::nullopt},
      {"  ' long 5", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(LineDataDirective(c.line), c.directive) << c.line;
}

}  // namespace
}  // namespace virk
