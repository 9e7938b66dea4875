#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "viewer_fixture.h"

namespace virk::test {
namespace {

class HubViewerTest : public ViewerTest {
 protected:
  const HubViewerModel& Model() { return s.viewers.hub; }
  void Type(const std::string& text) {
    s.viewers.hub.SetAddress(text);
    OnViewerControlEvent(s, HubAddressControl, ViewerEventChanged);
  }
  void Click(int control) { OnViewerControlEvent(s, control, ViewerEventClick); }
  // The address the last "m" frame asked for, or -1.
  int LastRead() {
    const Bytes w = kernel->Received();
    for (std::size_t i = w.size(); i >= 4; i -= 4) {
      const auto frame = ParseFrame(&w[i - 4], 4);
      if (frame && frame->letter == KernelLetter::HubBlock) return static_cast<int>(frame->argument);
    }
    return -1;
  }
  int Reads() {
    int n = 0;
    const Bytes w = kernel->Received();
    for (std::size_t i = 0; i + 4 <= w.size(); i += 4) {
      const auto frame = ParseFrame(&w[i], 4);
      n += frame && frame->letter == KernelLetter::HubBlock;
    }
    return n;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

TEST(HubTexts, LineFormats) {
  std::uint8_t block[HubBlockBytes] = {};
  const std::uint8_t first[] = {0x00, 0x12, 0xFC, 0x5C, 0x0D, 0x0E, 'A', 0xFF};
  std::copy(std::begin(first), std::end(first), block);
  struct Case {
    std::int32_t base;
    int k;
    HubFormat format;
    const char* line;
  } cases[] = {
      {0, 0, HubFormat::LongWords, "0000: L 5CFC1200  W 1200 5CFC"},
      {0, 0, HubFormat::LongDecimal, "0000: L $5CFC1200  dec 1560023552"},
      {0, 0, HubFormat::Bytes, "0000: $B 00 12 FC 5C  'B .\x12\xFC\\"},
      {0, 0, HubFormat::LongBinary, "0000: L %01011100111111000001001000000000"},
      {0, 1, HubFormat::Bytes,
       "0004: $B 0D 0E 41 FF  'B .\x0E"
       "A\xFF"},  // 13 is ".", 14 is itself
      {0, 1, HubFormat::LongDecimal, "0004: L $FF410E0D  dec -12513779"},
      {0x1F0, 127, HubFormat::LongWords, "03EC: L 00000000  W 0000 0000"},
      {0xFE00, 127, HubFormat::LongWords, "FFFC: L 00000000  W 0000 0000"},
      {0xFF00, 127, HubFormat::LongWords, "00FC: L 00000000  W 0000 0000"},  // wraps at 64 KB like the hub
      {0x10000, 0, HubFormat::LongWords, "0000: L 5CFC1200  W 1200 5CFC"},
  };
  for (const Case& c : cases) EXPECT_EQ(HubLine(block, c.base, c.k, c.format), c.line);
}

TEST(HubTexts, LongDataFile) {
  std::uint8_t block[HubBlockBytes] = {};
  std::string zeros;
  for (int j = 0; j < 64; ++j) zeros += "    long  $0,$0\r\n";
  EXPECT_EQ(LongDataText(block), zeros);
  const std::uint8_t pair[] = {0, 0, 0, 0, 0x00, 0x12, 0xFC, 0x5C, 0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  std::copy(std::begin(pair), std::end(pair), block + 8 * 63 - 8);
  const std::string text = LongDataText(block);
  EXPECT_EQ(text.substr(17 * 62, 27), "    long  $0,$5CFC1200\r\n   ");
  EXPECT_EQ(text.substr(text.size() - 24), "    long  $1,$FFFFFFFF\r\n");
}

// The viewer opens on hub RAM as the stopped cog sees it, from PAR; without a link, or
// while the cog runs (a read would take the place of its report), on the last block.
TEST_F(HubViewerTest, OpensOnHubRamWhereTheStoppedCogsParPoints) {
  KernelDouble& k = Connect();
  k.SetHub(0x104, 0x5A);
  s.debugger.mirror.cogImage[ParAddress] = 0x100;
  CommandHubViewer(s);
  EXPECT_EQ(Model().Address(), "PAR");
  EXPECT_EQ(Model().Format(), HubFormat::LongWords);
  EXPECT_EQ(LastRead(), 0x100);
  ASSERT_EQ(Model().Lines().size(), 128u);
  EXPECT_EQ(Model().Lines()[0], "0100: L 00000000  W 0000 0000");
  EXPECT_EQ(Model().Lines()[1], "0104: L 0000005A  W 005A 0000");
  EXPECT_TRUE(errors.empty());
  EXPECT_EQ(Model().Controls(), HubViewerBuiltInLayout());

  s.debugger.execution.Run();
  const int reads = Reads();
  k.SetHub(0x104, 0xA5);
  CommandHubViewer(s);
  EXPECT_EQ(Reads(), reads) << "no read while the cog runs";
  EXPECT_EQ(Model().Lines()[1], "0104: L 0000005A  W 005A 0000");
}

TEST_F(HubViewerTest, OpensWithoutALinkOnTheLastBlock) {
  CommandHubViewer(s);
  ASSERT_EQ(Model().Lines().size(), 128u);
  for (int k = 0; k < 128; ++k)
    EXPECT_EQ(Model().Lines()[static_cast<std::size_t>(k)],
              HexText(static_cast<std::uint32_t>(4 * k), 4) + ": L 00000000  W 0000 0000");
  EXPECT_TRUE(errors.empty());
}

TEST_F(HubViewerTest, AddressTextsAndPar) {
  KernelDouble& k = Connect();
  for (int i = 0; i < 0x10000; ++i)
    k.SetHub(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(i * 7 + (i >> 8)));
  CommandHubViewer(s);
  s.debugger.mirror.cogImage[ParAddress] = 0x100;
  struct Case {
    const char* text;
    int address;
  } cases[] = {{"$1f0", 0x1F0}, {"1F0", 0x1F0}, {"1f0", 0x1F0}, {"PAR", 0x100}, {"par", 0x100},
               {"Par", 0x100},  {"", 0},        {"xyz", 0},     {"done", 0xDE}};
  for (const Case& c : cases) {
    Type(c.text);
    Click(HubUpdateControl);
    EXPECT_EQ(LastRead(), c.address) << c.text;
    EXPECT_EQ(s.debugger.mirror.hubBaseAddress, c.address);
    EXPECT_EQ(Model().Lines()[1].substr(0, 12),
              HexText(static_cast<std::uint32_t>(c.address + 4), 4) + ": L " +
                  HexText(static_cast<std::uint32_t>(k.Hub(static_cast<std::uint32_t>(c.address + 7))), 2) +
                  HexText(static_cast<std::uint32_t>(k.Hub(static_cast<std::uint32_t>(c.address + 6))), 2))
        << c.text;
  }
}

TEST_F(HubViewerTest, Paging) {
  Connect();
  CommandHubViewer(s);
  s.debugger.mirror.cogImage[ParAddress] = 0x100;
  struct Step {
    const char* typed;  // nullptr: keep the field
    int button;
    const char* field;
    int read;
  } steps[] = {
      {"PAR", HubPageUpControl, "300", 0x300},  {nullptr, HubPageDownControl, "PAR", 0x100},
      {"100", HubPageDownControl, "0", 0},      {nullptr, HubPageDownControl, "0", 0},
      {"80", HubPageDownControl, "0", 0},       {"FFFF", HubPageUpControl, "101FF", 0x01FF},
      {"$1f0", HubPageUpControl, "3F0", 0x3F0},
  };
  for (const Step& step : steps) {
    if (step.typed) Type(step.typed);
    Click(step.button);
    EXPECT_EQ(Model().Address(), step.field);
    EXPECT_EQ(LastRead(), step.read) << step.field;
  }
  s.debugger.mirror.cogImage[ParAddress] = 0;
  Type("100");
  Click(HubPageDownControl);
  EXPECT_EQ(Model().Address(), "PAR");
}

TEST_F(HubViewerTest, PagingWithoutLinkKeepsTheBlocksOwnAddresses) {
  CommandHubViewer(s);
  Type("200");
  Click(HubPageUpControl);
  EXPECT_EQ(Model().Address(), "400");
  EXPECT_EQ(s.debugger.mirror.hubBaseAddress, 0x400);
  EXPECT_EQ(Model().Lines()[0].substr(0, 6), "0000: ");
  EXPECT_TRUE(errors.empty());
}

TEST_F(HubViewerTest, FormatChangeRendersWithoutTransfer) {
  KernelDouble& k = Connect();
  k.SetHub(0x40, 0x41);
  CommandHubViewer(s);
  Type("40");
  Click(HubUpdateControl);
  const int reads = Reads();
  for (int index = 0; index < HubFormatCount; ++index) {
    const HubFormat format = *HubFormatAt(index);
    s.viewers.hub.SetFormat(format);
    OnViewerControlEvent(s, HubFormatControl, ViewerEventChanged);
    EXPECT_EQ(Model().Lines()[0], HubLine(s.debugger.mirror.hubBlock.data(), 0x40, 0, format));
  }
  EXPECT_EQ(Model().Lines()[0], "0040: L %00000000000000000000000001000001");
  EXPECT_EQ(Reads(), reads);
}

TEST_F(HubViewerTest, ShortReplyKeepsTheBlock) {
  KernelDouble& k = Connect();
  k.SetHub(0x200, 0xAB);
  CommandHubViewer(s);
  Type("200");
  Click(HubUpdateControl);
  ASSERT_EQ(s.debugger.mirror.hubBlock[0], 0xAB);
  for (int n : {100, 0}) {
    k.SetHubLength(static_cast<std::size_t>(n));
    Type("1000");
    Click(HubUpdateControl);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "no data " + std::to_string(n));
    EXPECT_EQ(s.debugger.mirror.hubBlock[0], 0xAB);
    EXPECT_EQ(s.debugger.mirror.hubBaseAddress, 0x1000);
    EXPECT_EQ(Model().Lines()[0], "0200: L 000000AB  W 00AB 0000") << "the old bytes under their own address";
  }
}

TEST_F(HubViewerTest, SaveExportsOnTheLastLetter) {
  KernelDouble& k = Connect();
  const auto dir = TempDir();
  s.state.spinPath = dir.string() + "/";
  k.SetHub(4, 0x00);
  k.SetHub(5, 0x12);
  k.SetHub(6, 0xFC);
  k.SetHub(7, 0x5C);
  CommandHubViewer(s);
  Type("0");
  Click(HubUpdateControl);
  const auto file = dir / "longdata.txt";
  for (const char* partial : {"s", "sa", "sav", "Save", "save ", " save", "SAVE"}) {
    Type(partial);
    EXPECT_FALSE(std::filesystem::exists(file)) << partial;
  }
  const int readsBefore = Reads();
  Type("save");
  EXPECT_EQ(Model().Address(), "done");
  EXPECT_EQ(Reads(), readsBefore) << "the export uses the block as it stands";
  std::string expected = "    long  $0,$5CFC1200\r\n";
  for (int j = 1; j < 64; ++j) expected += "    long  $0,$0\r\n";
  EXPECT_EQ(ReadFile(file), expected);

  // An existing file is replaced.
  s.debugger.mirror.hubBlock.fill(0);
  Type("save");
  EXPECT_EQ(ReadFile(file).substr(0, 17), "    long  $0,$0\r\n");
  EXPECT_EQ(ReadFile(file).size(), 64u * 17u);
}

TEST_F(HubViewerTest, SaveThatCannotCreateTheFileKeepsTheText) {
  CommandHubViewer(s);
  s.state.spinPath = (TempDir() / "missing" / "").string();
  Type("save");
  EXPECT_EQ(Model().Address(), "save");
  EXPECT_TRUE(errors.empty());
}

TEST_F(HubViewerTest, SaveGoesToTheWorkingDirectoryWithoutSpinPath) {
  const auto dir = TempDir();
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  CommandHubViewer(s);
  Type("save");
  std::filesystem::current_path(old);
  EXPECT_EQ(Model().Address(), "done");
  EXPECT_EQ(ReadFile(dir / "longdata.txt").size(), 64u * 17u);
}

TEST_F(HubViewerTest, LayoutFollowsTheInnerSize) {
  CommandHubViewer(s);
  windows.Resize(HubViewer, 289, 205);
  LayoutHubViewer(s);
  auto expected = HubViewerBuiltInLayout();
  expected[3].width = 279;
  EXPECT_EQ(Model().Controls(), expected);
  windows.Resize(HubViewer, 400, 300);
  LayoutHubViewer(s);
  const auto& c = Model().Controls();
  EXPECT_EQ(c[3], (ControlRect{5, 5, 390, 265}));
  EXPECT_EQ(c[0], (ControlRect{135, 275, 50, 20}));
  EXPECT_EQ(c[2], (ControlRect{80, 277, 50, 15}));
  EXPECT_EQ(c[6].y, 275);
}

TEST_F(HubViewerTest, ClosedViewerRendersNothing) {
  RenderHubViewer(s);
  EXPECT_TRUE(Model().Lines().empty());
}

}  // namespace
}  // namespace virk::test
