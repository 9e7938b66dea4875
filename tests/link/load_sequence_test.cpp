// The load sequence with a link: what goes out, what comes back into the state.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "link/link_fixture.h"
#include "session/source/source_acquisition.h"

namespace virk::test {
namespace {

class LoadSequenceTest : public LinkTest {
 protected:
  LoadSequenceTest() { s.state.sourcePath = VIRK_SOURCE_DIR "/examples/blink.spin"; }
  // The listing row that holds cog address a.
  int RowOf(int a) const { return s.lineMap.RowOf(a); }
  // The peer's cog holds the program as the source puts it there.
  void PeerRunsTheSource() {
    const auto assembled = pasm::AssembleFile(s.state.sourcePath);
    const auto& words = assembled.value().cogImage;
    for (std::size_t a = ProgramStart; a < words.size(); ++a) peer.SetCog(static_cast<int>(a), words[a]);
  }
};

TEST_F(LoadSequenceTest, OpensDumpsParsesAndAsksWhereTheCodeIs) {
  s.state.comPort = peer.SlavePath();
  PeerRunsTheSource();
  peer.SetCog(12, 0xA0BFEC1F);
  LoadSequence(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(s.ui.Checked(CmdComOpenClose));
  // The attention byte, the probe (a kernel without the extensions stays silent), the dump, "i".
  EXPECT_EQ(Wire(13), (Bytes{0x01, 0x05, 0xF6, 0x56, 0x56, 0x05, 0xE4, 0x00, 0x00, 0x05, 0xE9, 0x00, 0x00}));

  EXPECT_EQ(s.debugger.mirror.cogImage[12], 0xA0BFEC1Fu);
  EXPECT_EQ(s.debugger.mirror.shadowTable, s.debugger.mirror.cogImage);
  ASSERT_NE(RowOf(12), 0);
  EXPECT_EQ(s.listing.RowText(RowOf(12), 0), "00C A0BFEC1F");
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$18 in MainRAM");
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.listing.GetColour(RowOf(12), ColourKind::Back, 0), CurrentLineColour);
  EXPECT_NE(s.listing.GetColour(RowOf(13), ColourKind::Back, 0), WarningColour);
  EXPECT_TRUE(errors.empty());
}

TEST_F(LoadSequenceTest, WordsThatAreNotTheSourcesAreWarnedAndCounted) {
  PeerRunsTheSource();
  peer.SetCog(13, 0x11111111);        // another program's word
  peer.SetCog(14, BreakInstruction);  // a planted breakpoint is no other word
  peer.SetCog(3, 0x22222222);         // the kernel's longs are not the program's
  Connect();
  LoadSequence(s);
  EXPECT_EQ(s.listing.GetColour(RowOf(13), ColourKind::Back, 0), WarningColour);
  EXPECT_EQ(s.listing.GetColour(RowOf(14), ColourKind::Back, 0), DefaultColour);
  EXPECT_EQ(s.listing.GetColour(RowOf(15), ColourKind::Back, 0), DefaultColour);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "source updated - 1 word differs from the source");

  // The warning outlives the current-line mark passing over its row.
  s.debugger.mirror.programCounter = 13;
  s.listing.MarkAddressRow(s.lineMap, 13, CurrentLineColour);
  s.listing.MarkAddressRow(s.lineMap, 13, s.shell.defaultRowColour);
  EXPECT_EQ(s.listing.GetColour(RowOf(13), ColourKind::Back, 0), WarningColour);
}

TEST_F(LoadSequenceTest, ZeroFirstLongWarnsOnEveryRowEvenWithALink) {
  peer.SetCog(0, 0);
  Connect();
  LoadSequence(s);
  ASSERT_GT(s.listing.RowCount(), 14);
  EXPECT_EQ(s.listing.GetColour(RowOf(13), ColourKind::Back, 0), WarningColour);
  EXPECT_EQ(s.listing.GetColour(RowOf(12), ColourKind::Back, 0), CurrentLineColour);
}

TEST_F(LoadSequenceTest, WithoutAPortTheListingIsStillBuilt) {
  s.state.comPort = "/dev/virk-no-such-port";
  s.debugger.mirror.cogImage[13] = 0x12345678;
  LoadSequence(s);
  EXPECT_EQ(errors, std::vector<std::string>{"COM port not found\n/dev/virk-no-such-port"});
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  ASSERT_NE(RowOf(13), 0);
  EXPECT_EQ(s.listing.RowText(RowOf(13), 0), "00D 12345678");
  EXPECT_EQ(s.debugger.mirror.shadowTable[13], 0x12345678u);
}

TEST_F(LoadSequenceTest, SilentKernelLeavesTheImageAndSaysSo) {
  Connect();
  peer.SetSilent(true);
  s.debugger.mirror.cogImage[13] = 0x12345678;
  s.debugger.mirror.programCounter = 40;
  LoadSequence(s);
  EXPECT_EQ(errors,
            std::vector<std::string>{"no data - assembly code with Debug Kernel\nloaded in Propeller chip?"});
  EXPECT_EQ(s.listing.RowText(RowOf(13), 0), "00D 12345678");
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
}

}  // namespace
}  // namespace virk::test
