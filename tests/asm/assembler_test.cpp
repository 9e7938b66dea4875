// Directives, layout, labels, blocks, text encodings and faults.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "asm_test_util.h"

namespace virk::pasm {
namespace {

using Bytes = std::vector<std::uint8_t>;

const Symbol* Find(const Program& p, const std::string& name) {
  for (const Symbol& s : p.symbols)
    if (s.name == name) return &s;
  ADD_FAILURE() << "no symbol " << name;
  return nullptr;
}

TEST(Data, AlignmentCountsStringsAndSizeOverrides) {
  const struct {
    const char* dat;
    Bytes bytes;
  } cases[] = {
      {"  byte 1\n  word 2\n  long 3\n", {1, 0, 2, 0, 3, 0, 0, 0}},
      // Overrides inside a list are not aligned.
      {"  byte 1, word $203, long $4050607\n", {1, 3, 2, 7, 6, 5, 4}},
      {"  byte 7[3], 8\n", {7, 7, 7, 8}},
      {"  word 1[2]\n", {1, 0, 1, 0}},
      {"  byte \"abc\", 0\n", {'a', 'b', 'c', 0}},
      {"  word \"ab\"\n", {'a', 0, 'b', 0}},
      {"  byte \"A\" + 1\n", {'B'}},
      {"  byte $1FF, -1\n", {0xFF, 0xFF}},
      // long with nothing after it only aligns.
      {"  byte 1\n  long\n  byte 2\n", {1, 0, 0, 0, 2}},
      // res reserves cog longs, not hub bytes.
      {"  long 1\n  res 4\n  long 2\n", {1, 0, 0, 0, 2, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(AssembleOk(std::string("DAT\n") + c.dat).dat, c.bytes) << c.dat;
}

TEST(Layout, OrgResFitAndHere) {
  const Program p = AssembleOk(
      "DAT\n"
      "table   long 1, 2\n"
      "        org 12\n"
      "entry   mov 5, #1\n"
      "here    long $, $\n"
      "buf     res 3\n"
      "after   long 0\n"
      "again   org 100\n"
      "high    jmp #high\n"
      "        fit 101\n");
  EXPECT_EQ(Find(p, "table")->cogAddress, 0u);
  EXPECT_EQ(Find(p, "entry")->cogAddress, 12u);
  EXPECT_EQ(Find(p, "here")->cogAddress, 13u);
  EXPECT_EQ(Find(p, "buf")->cogAddress, 15u);
  EXPECT_EQ(Find(p, "after")->cogAddress, 18u);
  EXPECT_EQ(Find(p, "again")->cogAddress, 19u);  // a label on org keeps the old address
  EXPECT_EQ(Find(p, "high")->cogAddress, 100u);
  EXPECT_EQ(Find(p, "after")->hubAddress - Find(p, "buf")->hubAddress, 0u);
  const auto w = Longs(p.dat);
  EXPECT_EQ(w[3], 13u);  // $ is where the line starts
  EXPECT_EQ(w[4], 13u);
  EXPECT_EQ(w[6], 0x5C7C0064u);
  // The cog image starts at the first org.
  EXPECT_EQ(p.imageOffset, 8u);
  ASSERT_EQ(p.cogImage.size(), 5u);
  EXPECT_EQ(p.cogImage[0], 0xA0FC0A01u);
}

TEST(Layout, ResOrgAndFitStartOnALong) {
  // After 1, 2 or 3 bytes each pads to the next long: the label on it and the
  // label after it are whole longs further on, and fit counts whole longs.
  const struct {
    const char* directive;
    std::uint32_t after;
  } directives[] = {{"res 2", 3}, {"org 7", 7}, {"fit 1", 1}};
  for (const auto& d : directives) {
    for (int bytes = 1; bytes <= 3; ++bytes) {
      const std::string source =
          "DAT\n  byte 1[" + std::to_string(bytes) + "]\nlbl " + d.directive + "\nafter res 1\n";
      SCOPED_TRACE(source);
      const Program p = AssembleOk(source);
      Bytes want(static_cast<std::size_t>(bytes), 1);
      want.resize(4, 0);
      EXPECT_EQ(p.dat, want);
      ASSERT_TRUE(Find(p, "lbl") && Find(p, "after"));
      EXPECT_EQ(Find(p, "lbl")->cogAddress, 1u);
      EXPECT_EQ(Find(p, "lbl")->hubAddress, p.datOffset + 4);
      EXPECT_EQ(Find(p, "after")->cogAddress, d.after);
    }
  }
  // Byte data before res, and words before org then fit, as real drivers have them.
  const struct {
    const char* source;
    Bytes bytes;
  } drivers[] = {
      {"PUB main\nDAT\n  org 0\n  mov a, b\nx byte 1\nb res 1\na res 1\n",
       {0x02, 0x06, 0xBC, 0xA0, 0x01, 0, 0, 0}},
      {"PUB main\nDAT\n  word 1\n  org 0\na mov a, a\n  fit 1\n", {0x01, 0, 0, 0, 0, 0, 0xBC, 0xA0}},
  };
  for (const auto& c : drivers) EXPECT_EQ(AssembleOk(c.source).dat, c.bytes) << c.source;
}

TEST(Layout, AtLabelIsObjectRelative) {
  // Header: one long, one per method (3) and one per object instance (1 + 3).
  const Program p = AssembleOk(
      "CON\n  N = 3\n"
      "OBJ\n  a : \"none\"\n  b[N] : \"none\"\n"
      "PUB go\n  x := @first\n"
      "PRI helper | t\n  t := string(\"{'\")\n"
      "PUB stop\n"
      "DAT\n"
      "first   long 0\n"
      "second  byte 1\n"
      "ptrs    word @first, @second\n"
      "        long @ptrs + 1\n");
  EXPECT_EQ(p.datOffset, 32u);
  EXPECT_EQ(Find(p, "second")->hubAddress, 36u);
  EXPECT_EQ(p.dat, (Bytes{0, 0, 0, 0, 1, 0, 32, 0, 36, 0, 0, 0, 39, 0, 0, 0}));
}

TEST(Labels, LocalLabelsBelongToTheirGlobalLabel) {
  const Program p = AssembleOk(
      "DAT\n"
      "        org 0\n"
      "one     mov 5, #1\n"
      ":loop   djnz 5, #:loop\n"
      "two     mov 5, #1\n"
      ":loop   djnz 5, #:loop\n"
      "        jmp #:loop\n");
  const auto w = Longs(p.dat);
  EXPECT_EQ(w[1] & 0x1FF, 1u);
  EXPECT_EQ(w[3] & 0x1FF, 3u);
  EXPECT_EQ(w[4] & 0x1FF, 3u);
  EXPECT_EQ(Find(p, "one:loop")->cogAddress, 1u);
  EXPECT_EQ(Find(p, "two:loop")->cogAddress, 3u);
}

TEST(Labels, ForwardReferencesAndConstants) {
  const Program p = AssembleOk(
      "CON\n  PIN = 16\n"
      "DAT\n"
      "        org 0\n"
      "        mov dira, mask\n"
      "        jmp #done\n"
      "mask    long |< PIN\n"
      "done    long done - mask\n");
  EXPECT_EQ(Longs(p.dat), (std::vector<std::uint32_t>{0xA0BFEC02, 0x5C7C0003, 1u << 16, 1}));
}

TEST(Blocks, CommentsAndSpinCodeAreSkipped) {
  const Program p = AssembleOk(
      "{{ doc comment with DAT and } inside\n"
      "DAT\n"
      "}}\n"
      "CON { nested { comment } still } X = 5\n"
      "PUB main | a\n"
      "  a := \"}\" + X ' DAT\n"
      "  repeat until a == 3 ?? \\ `\n"
      "DAT\n"
      "  long X ' the value\n"
      "  long { inline } 6\n");
  EXPECT_EQ(Longs(p.dat), (std::vector<std::uint32_t>{5, 6}));
}

TEST(Blocks, PlainAssemblyWithoutBlocksIsDat) {
  const Program p = AssembleOk("        org 0\nentry   jmp #entry\n");
  EXPECT_EQ(Longs(p.dat), (std::vector<std::uint32_t>{0x5C7C0000}));
}

TEST(Blocks, ObjectConstantsComeFromTheNamedFile) {
  std::string templ = (std::filesystem::temp_directory_path() / "virk_asm_XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  const std::filesystem::path dir = templ;
  std::ofstream(dir / "Child.spin") << "CON\n  K = 40 + OFFSET\n  OFFSET = 2\nPUB x\n";
  const std::string parent = "OBJ\n  c : \"child\"\nCON\n  M = c#K * 2\nDAT\n  long c#K, M\n";
  auto r = Assemble(parent, "parent.spin", dir);
  ASSERT_TRUE(r.has_value()) << r.error().Text();
  EXPECT_EQ(Longs(r.value().dat), (std::vector<std::uint32_t>{42, 84}));
  EXPECT_EQ(r.value().datOffset, 8u);

  auto bad = Assemble("OBJ\n  c : \"child\"\nDAT\n  long c#NOPE\n", "parent.spin", dir);
  ASSERT_TRUE(!bad.has_value());
  EXPECT_EQ(bad.error().Text(), "parent.spin:4:8: error: cannot resolve object constant c#NOPE");
  auto missing = Assemble("OBJ\n  c : \"absent\"\nDAT\n  long c#K\n", "parent.spin", dir);
  EXPECT_TRUE(!missing.has_value());
  std::filesystem::remove_all(dir);
}

TEST(Text, Utf16WithByteOrderMarkAnd8BitReadAlike) {
  const std::string text = "DAT\r\n        org 0\r\nmsg     byte \"caf\xE9\", 0\r\n";
  std::string utf16 = "\xFF\xFE", bigEndian = "\xFE\xFF";
  for (char c : text) {
    utf16 += {c, '\0'};
    bigEndian += {'\0', c};
  }
  const Program a = AssembleOk(text);
  EXPECT_EQ(AssembleOk(utf16).dat, a.dat);
  EXPECT_EQ(AssembleOk(bigEndian).dat, a.dat);
  EXPECT_EQ(a.dat, (Bytes{'c', 'a', 'f', 0xE9, 0}));
  // UTF-8 with a byte-order mark gives the same 8-bit text.
  EXPECT_EQ(AssembleOk("\xEF\xBB\xBF"
                       "DAT\n  byte \"caf\xC3\xA9\"\n")
                .dat,
            (Bytes{'c', 'a', 'f', 0xE9}));
}

// Where the text of a UTF source goes: the chip's codes, as its ROM font shows them.
TEST(Text, UnicodeCharactersAssembleToTheChipsCodes) {
  EXPECT_EQ(AssembleOk("\xEF\xBB\xBFPUB main\nDAT\ns byte \"\xE2\x86\x92\xE2\x80\xA2\xE2\x82\xAC\",0\n").dat,
            (Bytes{0x03, 0x0F, 0xA4, 0x00}));
}

TEST(Faults, LineColumnAndMessage) {
  const struct {
    const char* source;
    const char* text;
  } cases[] = {
      {"DAT\n  org 0\n  mov 5, #nowhere\n", "test.spin:3:11: error: undefined symbol nowhere"},
      {"DAT\nx long 0\nx long 1\n", "test.spin:3:1: error: symbol x is already defined"},
      {"DAT\n:a long 0\n:a long 1\n", "test.spin:3:2: error: symbol :a is already defined"},
      {"CON\n  X = 1\nDAT\nX long 0\n", "test.spin:4:1: error: symbol X is already defined"},
      {"DAT\ncnt long 0\n", "test.spin:2:1: error: cnt is a reserved word"},
      {"DAT\n  org 0\n  long 0[10]\n  fit 8\n",
       "test.spin:4:3: error: origin exceeds the fit limit by 2 longs"},
      {"DAT\n  org 0\n  long 0[497]\n  fit\n",
       "test.spin:4:3: error: origin exceeds the fit limit by 1 long"},
      // What res keeps has no hub RAM behind it: past $1F0 nothing could hold it.
      {"DAT\n  org 0\nentry mov a, #1\na res 600\nb long 5\n",
       "test.spin:4:3: error: origin exceeds $1F0 limit"},
      {"DAT\n  org 0\n  res 497\n  fit\n", "test.spin:3:3: error: origin exceeds $1F0 limit"},
      {"DAT\n  org 16\n  res 480\n  res 1\n", "test.spin:4:3: error: origin exceeds $1F0 limit"},
      {"DAT\n  res N\nN long 0\n", "test.spin:2:7: error: undefined symbol N"},
      {"DAT\n  long 1[later]\nlater long 0\n", "test.spin:2:10: error: undefined symbol later"},
      {"DAT\n  org 497\n", "test.spin:2:7: error: org must be 0 to $1F0"},
      {"DAT\nbig res $2000\n", "test.spin:2:9: error: res count too large"},
      {"DAT\n  byte \"open\n", "test.spin:2:8: error: string is not closed on its line"},
      {"DAT\n  long 1 { never closed\n", "test.spin:2:10: error: comment is not closed"},
      {"DAT\n  long 1,\n", "test.spin:2:10: error: value expected after ','"},
      {"DAT\n  long 1 2\n", "test.spin:2:10: error: ',' expected"},
      {"DAT\n  org 0 5\n", "test.spin:2:9: error: end of line expected"},
      {"DAT\n  if_z long 1\n", "test.spin:2:8: error: a condition cannot go with long"},
      {"DAT\n  byte 0[$20000]\n", "test.spin:2:8: error: repeat count too large"},
      {"OBJ\n  c : \"x\"\nDAT\n  long c#K\n", "test.spin:4:8: error: cannot resolve object constant c#K"},
  };
  for (const auto& c : cases) EXPECT_EQ(AssembleFails(c.source).Text(), c.text) << c.source;
}

TEST(Faults, DatBeyondHubRamSaysItsSize) {
  // With one method the header is two longs: 8190 longs of code fill the hub exactly.
  std::string code = "PUB main\nDAT\n";
  for (int i = 0; i < 8190; ++i) code += "  nop\n";
  EXPECT_EQ(AssembleOk(code).dat.size(), 32760u);
  EXPECT_EQ(AssembleFails(code + "  nop\n").Text(),
            "test.spin:8193:3: error: DAT is 32764 bytes, more than the 32760 bytes of hub RAM after the "
            "object header");
  // The size counts the whole DAT, not only up to where it ran out.
  EXPECT_EQ(AssembleFails("DAT\n  long 1\n  long 0[$10000], 0[$10000]\n  byte \"ab\"[$10000]\n").Text(),
            "test.spin:3:3: error: DAT is 655364 bytes, more than the 32764 bytes of hub RAM after the "
            "object header");
}

TEST(Faults, UnreadableFile) {
  auto r = AssembleFile("/nonexistent/dir/x.spin");
  ASSERT_TRUE(!r.has_value());
  EXPECT_EQ(r.error().Text(), "/nonexistent/dir/x.spin:0:0: error: File not found: /nonexistent/dir/x.spin");
}

}  // namespace
}  // namespace virk::pasm
