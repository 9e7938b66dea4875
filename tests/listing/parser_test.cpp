#include "listing/parser.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/cog_words.h"
#include "core/instruction.h"
#include "core/source_text.h"
#include "listing/line_map.h"
#include "listing/listing_model.h"
#include "listing/temp_dir.h"

namespace virk {
namespace {

using namespace std::string_literals;

struct Parsed {
  // What the parser is handed of the debugger: the cog as dumped, the saved words.
  CogWords cog{};
  CogWords saved{};
  ListingModel listing;
  ParseResult result;

  // Column 0 cut to its address, "" for a row without one.
  std::vector<std::string> Addresses() const {
    std::vector<std::string> out;
    for (int r = 0; r < listing.RowCount(); ++r) out.push_back(listing.RowText(r, 0).substr(0, 3));
    return out;
  }
  std::vector<int> CheckedRows() const {
    std::vector<int> out;
    for (int r = 0; r < listing.RowCount(); ++r)
      if (listing.RowState(r) & RowChecked) out.push_back(r);
    return out;
  }
  // The file's bytes, decoded as a load decodes them.
  void Run(std::string_view bytes, const std::string& path = "test.spin") {
    const SourceText text(bytes);
    result = Parse(text.Latin1(), path, cog, saved, listing);
  }
};

using Rows = std::vector<std::string>;

TEST(Parser, WorkedExample) {
  Parsed p;
  p.Run(
      "con\n"
      "dat\n"
      " org 0\n"
      "entry mov t1, par\n"
      " jmp #entry\n"
      "t1 long 0\n"
      "tab long 1, 2, 3\n"
      "msg byte \"abc\", 0\n"
      "buf res 4\n"
      " fit 496\n");
  EXPECT_EQ(p.Addresses(), (Rows{"", "000", "001", "002", "003", "006", "007", ""}));
  EXPECT_EQ(p.listing.RowText(0, 1), " org 0");
  EXPECT_EQ(p.listing.RowText(1, 0), "000 00000000");
  EXPECT_EQ(p.result.lineMap.CodedCount(), 11);
  LineMap expected;
  for (const auto& [address, row] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {6, 5}, {7, 6}})
    expected.SetRow(address, row);
  expected.SetCodedCount(11);
  EXPECT_EQ(p.result.lineMap, expected);
  // ResCheck stayed 1: no warning.
  EXPECT_FALSE(p.result.resNotAtEndRow);
  EXPECT_EQ(p.result.rowsBeyondCog, 0);
  EXPECT_EQ(p.listing.GetColour(6, ColourKind::Back, 1), DefaultColour);
}

struct RuleCase {
  const char* name;
  std::string source;
  Rows addresses;
  std::int32_t codedCount;
};

class ParserRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ParserRules, Addresses) {
  const RuleCase& c = GetParam();
  Parsed p;
  p.Run(c.source);
  EXPECT_EQ(p.Addresses(), c.addresses);
  EXPECT_EQ(p.result.lineMap.CodedCount(), c.codedCount);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserRules,
    testing::Values(
        RuleCase{"NoOrgGivesEmptyListing", "dat\n mov a, b\n long 1, 2\n", {}, 0},
        RuleCase{"FirstLineOrgWithoutBlank", "org 0\n mov a, b\n", {"", "000"}, 1},
        RuleCase{"UpperCaseKeywords", "DAT\n  ORG\nTAB LONG 1, 2\n  MOV A, B\n", {"", "000", "002"}, 3},
        RuleCase{
            "OnlyFirstOrgSetsCounter", " org 0\n mov a, b\n org 5\n mov c, d\n", {"", "000", "", "001"}, 2},
        RuleCase{"SemicolonLineHasNoCode", " org\n;x mov a, b; c\n mov a, b\n", {"", "", "000"}, 1},
        RuleCase{"SemicolonLaterInLineIsText", " org\n mov a, b ; c\n", {"", "000"}, 1},
        RuleCase{"BraceCommentOnInstruction", " org\n mov a, b {note}\n mov c, d\n", {"", "", "000"}, 1},
        RuleCase{"ConSectionAndDat",
                 " org\n mov a, b\ncon\n x = 5\nDaT\n mov c, d\n",
                 {"", "000", "", "", "", "001"},
                 2},
        RuleCase{"ConWithBlankEntersMode2",
                 " org\nCON x = 1\n mov a, b\ndat\n mov c, d\n",
                 {"", "", "", "", "000"},
                 1},
        RuleCase{"ConPrefixWithoutBlankIsCode", " org\ncontrol mov a, b\n", {"", "000"}, 1},
        RuleCase{"DatWithTrailingBlankStaysInMode2",
                 " org\n{{\n mov a, b\nDAT \n mov c, d\n}}\n mov e, f\n",
                 {"", "", "", "", "", "", "000"},
                 1},
        RuleCase{"ClosingBraceInCommentLeavesMode2", " org\n{\n ' }\n mov a, b\n", {"", "", "", "000"}, 1},
        RuleCase{
            "OrgInsideConIsIgnoredButLeavesMode2", " org\ncon\n org\n mov a, b\n", {"", "", "", "000"}, 1},
        RuleCase{
            "LabelLongWithoutOperand", " org\nx long\nlong 1,2\n mov a, b\n", {"", "000", "001", "002"}, 3},
        RuleCase{"LabelAlone", " org\nloop\n mov a, b\n", {"", "", "000"}, 1},
        RuleCase{"OneWordInColumnOne", " org\nnop\n nop\n", {"", "", "000"}, 1},
        RuleCase{"TabIsNoBlank", " org\n\tmov\ta,b\n\tmov\ta, b\n", {"", "", "000"}, 1},
        RuleCase{"CommentAndEmptyLines", " org\n' note\n\n   \n mov a, b\n", {"", "", "", "", "000"}, 1},
        RuleCase{"FitHasNoAddress", " org\n mov a, b\n fit 496\n fit\n", {"", "000", "", ""}, 1},
        RuleCase{"WordCountsPairs",
                 " org\nw word 1, 2, 3\nv word 1, 2\n mov a, b\n",
                 {"", "000", "002", "003"},
                 4},
        RuleCase{
            "ByteCountsLongs", " org\nb byte 1,2,3,4,5\nc byte 1\n mov a, b\n", {"", "000", "002", "003"}, 4},
        RuleCase{"ByteStringsAcrossComment",
                 " org\nb byte \"abcdefg\", 0 ' \"xy\"\n mov a, b\n",
                 {"", "000", "003"},
                 4},
        RuleCase{"ResNotDecimalCountsZero",
                 " org\na res $10\nb res SIZE\nc res 2\n",
                 {"", "000", "000", "000"},
                 2},
        RuleCase{"ResSignAndBlanks", " org\na res \t+3\nb res 1\n", {"", "000", "003"}, 4},
        RuleCase{"NegativeResShowsFFF", " org\na res -3\nb long 0\n", {"", "000", "FFF"}, -2},
        RuleCase{
            "PastEndOfCogRam", " org\nbig res 511\nx long 0\ny long 0\n", {"", "000", "1FF", "200"}, 513},
        RuleCase{"LineTerminators",
                 "org\r mov a, b\n\n mov c, d\r\n\0 mov e, f\n\r mov g, h"s,
                 {"", "000", "", "001", "", "002", "", "003"},
                 4},
        RuleCase{"FinalTerminatorAddsNoLine", " org\r\n", {""}, 0},
        RuleCase{"HugeResDoesNotLoop", " org\nbuf res 2000000000\n", {"", "000"}, 2000000000},
        RuleCase{"CounterSaturates",
                 " org\na res 2000000000\nb res 2000000000\nc res 99999999999999999999\n",
                 {"", "000", "773", "7FF"},
                 2147483647}),
    [](const testing::TestParamInfo<RuleCase>& info) { return info.param.name; });

TEST(Parser, SemicolonsBecomeApostrophes) {
  Parsed p;
  p.Run(" org\n;x mov a, b; c\n");
  EXPECT_EQ(p.listing.RowText(1, 1), "'x mov a, b' c");
}

// Editors name lines by their place in the file: row 0's line is known whatever ends
// the lines before it.
TEST(Parser, FirstRowKnowsItsSourceLine) {
  const std::vector<std::pair<std::string, int>> cases = {
      {" org 0\n mov a, b\n", 0},
      {"con\r\n\r\ndat\r\n org 0\r\n", 3},
      {"con\rdat\n\n org\n", 3},
      {"pub start\0dat\n org\n"s, 2},
      {"\xFF\xFE"s + "d\0a\0t\0\n\0 \0o\0r\0g\0\n\0"s, 1},
  };
  for (const auto& [text, line] : cases) {
    Parsed p;
    p.Run(text);
    EXPECT_EQ(p.listing.FirstSourceLine(), line) << text;
  }
  Parsed p;
  p.Run(" org\n");
  p.Run("no code at all\n");
  EXPECT_EQ(p.listing.FirstSourceLine(), 0);
}

TEST(Parser, IgnoredOrgIsNoted) {
  Parsed p;
  p.Run(" org 0\n mov a, b\n org 5 ' again\n");
  EXPECT_EQ(p.listing.RowText(2, 1), " org 5 ' again '<-- ignored by VIRK");
  EXPECT_EQ(p.listing.RowText(0, 1), " org 0");
}

TEST(Parser, AddressesOutsideCogRamStayOutOfLineMap) {
  Parsed p;
  p.cog.fill(0x12345678);
  p.Run(" org\na res -3\nb long 0\nc res 600\nd long 0\n");
  EXPECT_EQ(p.listing.RowText(2, 0), "FFF 00000000");
  EXPECT_EQ(p.listing.RowText(3, 0), "FFF 00000000");
  EXPECT_EQ(p.listing.RowText(4, 0), "256 00000000");  // -2 + 600
  for (std::size_t a = 0; a < CogLongs; ++a) EXPECT_EQ(p.result.lineMap.RowOf(a), a == 0 ? 1 : 0) << a;
}

TEST(Parser, RowsOutsideCogRamAreWarnedAndCounted) {
  Parsed p;
  p.Run(" org\na long 0\nb res 511\nc long 0\nd long 0\n");
  EXPECT_EQ(p.listing.RowText(3, 0).substr(0, 3), "200");  // past $1FF: no cog RAM holds it
  for (int row : {3, 4}) {
    EXPECT_TRUE(p.listing.Row(row)->codeWarning) << row;
    EXPECT_EQ(p.listing.GetColour(row, ColourKind::Back, 0), WarningColour) << row;
  }
  for (int row : {0, 1, 2}) {
    EXPECT_FALSE(p.listing.Row(row)->codeWarning) << row;
    EXPECT_EQ(p.listing.GetColour(row, ColourKind::Back, 0), DefaultColour) << row;
  }
  EXPECT_EQ(p.result.rowsBeyondCog, 2);
}

TEST(Parser, CodeColumnShowsEffectiveWord) {
  Parsed p;
  p.cog[0] = 0xA0BC0001;
  p.cog[1] = BreakInstruction;
  p.saved[1] = 0x5C7C0000;
  p.Run(" org\n mov a, b\n jmp #0\n");
  EXPECT_EQ(p.listing.RowText(1, 0), "000 A0BC0001");
  EXPECT_EQ(p.listing.RowText(2, 0), "001 5C7C0000");
}

TEST(Parser, BreakInstructionChecksRowsLeadingToIt) {
  Parsed p;
  p.cog[5] = BreakInstruction;
  p.saved[5] = 0xA0BC0001;
  p.Run(" org\n long 0, 0, 0, 0\n mov a, b\n' comment\nlabel\n mov c, d\n mov e, f\n");
  EXPECT_EQ(p.Addresses(), (Rows{"", "000", "004", "", "", "005", "006"}));
  EXPECT_EQ(p.CheckedRows(), (std::vector<int>{3, 4, 5}));
}

TEST(Parser, Markers) {
  Parsed p;
  p.listing.AppendRow("", "stale");
  p.listing.SetRowState(0, RowSelected);
  p.Run(" org\n mov a, b ' <BP>\n mov a, b ' <bp>\n mov a, b ' <WP>\n<BP> label\n");
  EXPECT_EQ(p.CheckedRows(), (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(p.listing.SelectedRow(), -1);
  EXPECT_EQ(p.listing.GetColour(3, ColourKind::Front, 0), WatchColour);
  EXPECT_EQ(p.listing.GetColour(1, ColourKind::Front, 0), DefaultColour);
}

TEST(Parser, ResWarning) {
  struct Case {
    std::string source;
    std::optional<int> row;  // of the first res, when code follows it
  };
  const Case cases[] = {
      {" org\nbuf res 4\n mov a, b\n", 1},
      {" org\nbuf res 4\nlabel\n", 1},
      {" org\nbuf res 4\n org 5\n", 1},
      {" org\n mov a, b\nbuf res 4\nbuf2 res 2\n mov a, b\n", 2},
      {" org\nbuf res 4\n fit 496\n", std::nullopt},
      {" org\nbuf res 4\n' comment\n\ncon\n x = 1\n", std::nullopt},
      {" org\nbuf res 4\nbuf2 res 2\n", std::nullopt},
      {" org\n mov a, b\n", std::nullopt},
  };
  for (const Case& c : cases) {
    Parsed p;
    p.Run(c.source);
    SCOPED_TRACE(c.source);
    EXPECT_EQ(p.result.resNotAtEndRow, c.row);
    // The warning's colour is the load's to give.
    for (int r = 0; r < p.listing.RowCount(); ++r)
      EXPECT_EQ(p.listing.GetColour(r, ColourKind::Back, 1), DefaultColour);
  }
}

TEST(Parser, Folder) {
  const std::pair<std::string, std::string> cases[] = {
      {"/home/user/src/blink.spin", "/home/user/src/"},
      {"blink.spin", ""},
      {"asmsource.spin", ""},
      {"C:\\Propeller\\blink.spin", "C:\\Propeller\\"},
      {"dir/sub\\x.spin", "dir/sub\\"},
      {"/dir/", "/dir/"},
      // The search from the end gives up at a "|".
      {"/dir/a|b.spin", ""},
  };
  for (const auto& [path, folder] : cases) {
    Parsed p;
    p.Run("", path);
    EXPECT_EQ(p.result.folder, folder) << path;
  }
}

TEST(Parser, NewParseReplacesEverything) {
  Parsed p;
  p.Run(" org\n mov a, b\n mov c, d\n mov e, f\n");
  p.listing.SetRowState(2, RowChecked);
  p.Run(" org\n mov a, b\n");
  EXPECT_EQ(p.listing.RowCount(), 2);
  EXPECT_TRUE(p.CheckedRows().empty());
  EXPECT_EQ(p.result.lineMap.RowOf(1), 0);
  EXPECT_EQ(p.result.lineMap.RowOf(2), 0);
  EXPECT_EQ(p.result.lineMap.CodedCount(), 1);
}

TEST(ParserFiles, Utf16GivesTheSameListingAsEightBit) {
  // Every terminator, a Latin-1 letter, a brace comment and a marker.
  const std::string text =
      "con\r\ndat\r\n org 0\r\nentry mov a, b ' caf\xE9 <BP>\r\n{\rx\n}\0 jmp #entry\r\n"s;
  Parsed eight;
  eight.Run(text);
  ASSERT_EQ(eight.listing.RowCount(), 6);
  // Little-endian as the IDEs write it, and big-endian, marked as such.
  std::string bigEndian = test::Utf16(text);
  for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) std::swap(bigEndian[i], bigEndian[i + 1]);
  for (const std::string& bytes : {test::Utf16(text), bigEndian}) {
    Parsed sixteen;
    sixteen.Run(bytes);
    ASSERT_EQ(sixteen.listing.RowCount(), eight.listing.RowCount());
    for (int r = 0; r < eight.listing.RowCount(); ++r) {
      EXPECT_EQ(sixteen.listing.RowText(r, 0), eight.listing.RowText(r, 0));
      EXPECT_EQ(sixteen.listing.RowText(r, 1), eight.listing.RowText(r, 1));
      EXPECT_EQ(sixteen.listing.RowState(r), eight.listing.RowState(r));
    }
    EXPECT_EQ(sixteen.result.lineMap, eight.result.lineMap);
    EXPECT_EQ(sixteen.result.lineMap.CodedCount(), eight.result.lineMap.CodedCount());
  }
}

TEST(ParserFiles, Utf16BeyondLatin1BecomesQuestionMark) {
  // " org\n" then "x€y" (U+20AC), a surrogate pair (U+1F600), a lone low surrogate, "é".
  std::string bytes = test::Utf16(" org\nx");
  bytes += std::string("\xAC\x20", 2) + "y" + std::string(1, '\0') + std::string("\x3D\xD8\x00\xDE", 4) +
           std::string("\x00\xDC", 2) + std::string("\xE9\x00", 2);
  Parsed p;
  p.Run(bytes);
  ASSERT_EQ(p.listing.RowCount(), 2);
  EXPECT_EQ(p.listing.RowText(1, 1), "x?y??\xE9");
}

TEST(ParserFiles, Utf16OddByteCount) {
  Parsed p;
  p.Run(test::Utf16(" org\n mov a, b\n") + "A");
  EXPECT_EQ(p.Addresses(), (Rows{"", "000", ""}));
  EXPECT_EQ(p.listing.RowText(2, 1), "?");
  Parsed lone;
  lone.Run(std::string("\xFF\xFE", 2) + "X");  // just the mark and half a unit
  EXPECT_EQ(lone.listing.RowCount(), 0);
  Parsed one;
  one.Run("\xFF");  // one byte: 8-bit text
  EXPECT_EQ(one.listing.RowCount(), 0);
}

TEST(ParserBadInput, EmptyFile) {
  Parsed p;
  p.Run("");
  EXPECT_EQ(p.listing.RowCount(), 0);
  EXPECT_EQ(p.result.lineMap, LineMap{});
  EXPECT_FALSE(p.result.resNotAtEndRow);
  EXPECT_EQ(p.result.rowsBeyondCog, 0);
}

TEST(ParserBadInput, NulBytes) {
  Parsed before;
  before.Run(std::string(1 << 20, '\0'));
  EXPECT_EQ(before.listing.RowCount(), 0);
  // After an org every NUL ends an empty line.
  Parsed after;
  after.Run(" org\n" + std::string(100000, '\0'));
  EXPECT_EQ(after.listing.RowCount(), 100001);
  EXPECT_EQ(after.result.lineMap.CodedCount(), 0);
}

TEST(ParserBadInput, OneMegabyteLine) {
  std::string line = " long ";
  while (line.size() < (1u << 20)) line += "1,";
  Parsed p;
  p.Run(" org\n" + line + "\n mov a, b\n");
  ASSERT_EQ(p.listing.RowCount(), 3);
  EXPECT_EQ(p.listing.RowText(1, 1).size(), line.size());
  const std::int32_t commas = static_cast<std::int32_t>((line.size() - 6) / 2);
  EXPECT_EQ(p.result.lineMap.CodedCount(), commas + 2);
  // The same line with no terminator and full of braces.
  Parsed braces;
  braces.Run(" org\n" + std::string(1u << 20, '{'));
  EXPECT_EQ(braces.listing.RowCount(), 2);
}

TEST(ParserBadInput, BinaryFile) {
  // A fixed pseudo-random stream, with an org near the start so that rows appear.
  std::string bytes = " org\n";
  std::uint32_t x = 2463534242u;
  for (int i = 0; i < 256 * 1024; ++i) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    bytes.push_back(static_cast<char>(x));
  }
  Parsed p;
  p.Run(bytes);
  EXPECT_GT(p.listing.RowCount(), 1);
  for (std::size_t a = 0; a < CogLongs; ++a) {
    const int row = p.result.lineMap.RowOf(a);
    if (row != 0) {
      EXPECT_EQ(p.listing.RowAddress(row), static_cast<int>(a));
    }
  }
  Parsed utf16;
  utf16.Run("\xFF\xFE" + bytes);
  EXPECT_GE(utf16.listing.RowCount(), 0);
}

}  // namespace
}  // namespace virk
