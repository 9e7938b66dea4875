// The kernel command protocol over a real pseudo-terminal: the bytes on the wire and
// the answered exchanges with their thresholds and messages.
#include <gtest/gtest.h>

#include "link/link_fixture.h"

namespace virk::test {
namespace {

class ProtocolTest : public LinkTest {};

TEST_F(ProtocolTest, FramesCarryLetterWithBit7AndSixteenArgumentBits) {
  Connect();
  struct Case {
    KernelLetter letter;
    std::uint32_t argument;
    Bytes wire;
  };
  const Case cases[] = {
      {KernelLetter::Run, 12, {0x05, 0xF2, 0x0C, 0x00}},
      {KernelLetter::HubBlock, 0x1F0, {0x05, 0xED, 0xF0, 0x01}},
      {KernelLetter::HubBlock, 0x3001F0, {0x05, 0xED, 0xF0, 0x01}},  // bits 16 and up never go out
      {KernelLetter::Dump, 0, {0x05, 0xE4, 0x00, 0x00}},
      {KernelLetter::Info, 0, {0x05, 0xE9, 0x00, 0x00}},
      {KernelLetter::Break, 0x1FF, {0x05, 0xE2, 0xFF, 0x01}},
      {KernelLetter::Step, 0x20, {0x05, 0xF3, 0x20, 0x00}},
      {KernelLetter::StepWord, 0x21, {0x05, 0xE5, 0x21, 0x00}},
      {KernelLetter::Stop, 0, {0x05, 0xF0, 0x00, 0x00}},
  };
  Bytes expected;
  for (const Case& c : cases) {
    (void)s.debugger.client.Send(c.letter, c.argument);
    expected.insert(expected.end(), c.wire.begin(), c.wire.end());
  }
  (void)s.debugger.client.Attention();
  (void)s.debugger.client.Stop();
  expected.push_back(0x01);
  expected.push_back(0x00);
  EXPECT_EQ(Wire(expected.size()), expected);
}

TEST_F(ProtocolTest, WriteCogLongSendsLowHighThenAddress) {
  Connect();
  (void)s.debugger.client.WriteLong(0x1F4, 0x5CFC1200);
  EXPECT_EQ(Wire(12), (Bytes{0x05, 0xEC, 0x00, 0x12, 0x05, 0xE8, 0xFC, 0x5C, 0x05, 0xF7, 0xF4, 0x01}));
  EXPECT_EQ(peer.Cog(0x1F4), 0x5CFC1200u);
}

TEST_F(ProtocolTest, NothingGoesOutWithoutALink) {
  (void)s.debugger.client.Send(KernelLetter::Run, 12);
  (void)s.debugger.client.Attention();
  (void)s.debugger.client.WriteLong(1, 2);
  s.debugger.client.Flush();
  s.debugger.mirror.cogImage[3] = 77;
  EXPECT_FALSE(DumpCog(s));
  s.debugger.mirror.programCounter = 40;
  AskKernelInfo(s);
  EXPECT_FALSE(ReadHubBlockOnWire(s, 0));
  EXPECT_EQ(s.debugger.client.BytesWaiting(), 0);
  EXPECT_EQ(s.debugger.mirror.cogImage[3], 77u);
  EXPECT_EQ(s.debugger.mirror.programCounter, 40);
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(peer.WaitReceived(1, 50));
}

TEST_F(ProtocolTest, DumpAcceptsFrom2044BytesAndUsesOnlyTheFirst2048) {
  struct Case {
    std::size_t answer;
    bool accepted;
  };
  for (const Case c :
       {Case{2043, false}, Case{2044, true}, Case{2048, true}, Case{3000, true}, Case{0, false}}) {
    SCOPED_TRACE(c.answer);
    if (!s.debugger.client.Connected()) Connect();
    peer.SetDumpLength(c.answer);
    s.debugger.mirror.cogImage.fill(0xDEADBEEF);
    errors.clear();
    s.ui.SetStatus(StatusMessageField, "before");

    EXPECT_EQ(DumpCog(s), c.accepted);
    if (c.accepted) {
      EXPECT_TRUE(errors.empty());
      EXPECT_EQ(s.debugger.mirror.cogImage[0], 0x10000000u);
      EXPECT_EQ(s.debugger.mirror.cogImage[510], 0x100001FEu);
      if (c.answer >= 2048) {
        EXPECT_EQ(s.debugger.mirror.cogImage[511], 0x100001FFu);
      }
      EXPECT_EQ(s.ui.Status(StatusMessageField), "before");
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{
                            "no data - assembly code with Debug Kernel\nloaded in Propeller chip?"});
      EXPECT_EQ(s.ui.Status(StatusMessageField), "propeller does not respond");
      EXPECT_EQ(s.debugger.mirror.cogImage[0], 0xDEADBEEFu);
    }
  }
}

TEST_F(ProtocolTest, ExchangesDiscardStaleInputFirst) {
  Connect();
  Deliver(Bytes(700, 0x99));  // a report and noise the debugger never read
  ASSERT_TRUE(DumpCog(s));
  EXPECT_EQ(s.debugger.mirror.cogImage[0], 0x10000000u);
  EXPECT_EQ(s.debugger.client.BytesWaiting(), 0);
}

TEST_F(ProtocolTest, KernelInfoShowsHubAddressAndSetsProgramCounter) {
  Connect();
  s.lineMap.SetRow(12, 3);
  for (int i = 0; i < 5; ++i) s.listing.AppendRow("", "");
  s.debugger.mirror.programCounter = 99;
  AskKernelInfo(s);
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$18 in MainRAM");
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_EQ(s.listing.GetColour(3, ColourKind::Back, 0), CurrentLineColour);

  peer.SetInfo(0x7A3C);
  AskKernelInfo(s);
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$7A3C in MainRAM");

  // No answer: field 0 keeps its text, the counter is still set.
  peer.SetInfo(std::nullopt);
  s.debugger.mirror.programCounter = 99;
  AskKernelInfo(s);
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$7A3C in MainRAM");
  EXPECT_EQ(s.debugger.mirror.programCounter, 12);
  EXPECT_TRUE(errors.empty());
}

TEST_F(ProtocolTest, HubBlockNeeds512BytesAndReportsTheCount) {
  Connect();
  ASSERT_TRUE(ReadHubBlockOnWire(s, 0x1F0));
  for (std::size_t i = 0; i < 512; ++i) ASSERT_EQ(s.debugger.mirror.hubBlock[i], peer.Hub(0x1F0 + i)) << i;
  EXPECT_TRUE(errors.empty());

  const auto before = s.debugger.mirror.hubBlock;
  peer.SetSilent(true);
  EXPECT_FALSE(ReadHubBlockOnWire(s, 0));
  peer.SetSilent(false);
  peer.SetHubLength(511);
  EXPECT_FALSE(ReadHubBlockOnWire(s, 0));
  EXPECT_EQ(errors, (std::vector<std::string>{"no data 0", "no data 511"}));
  EXPECT_EQ(s.debugger.mirror.hubBlock, before);
}

// Each answered exchange with its answer's length and the longest it may wait.
struct Exchange {
  KernelLetter letter;
  int answerBytes;
  int boundMs;
};
constexpr Exchange AnsweredExchanges[] = {
    {KernelLetter::Dump, 2048, 250}, {KernelLetter::HubBlock, 512, 150}, {KernelLetter::Info, 4, 50}};

void RunExchange(Session& s, KernelLetter letter) {
  switch (letter) {
    case KernelLetter::Dump:
      (void)DumpCog(s);
      break;
    case KernelLetter::HubBlock:
      (void)ReadHubBlockOnWire(s, 0x40);
      break;
    default:
      AskKernelInfo(s);
  }
}

TEST_F(ProtocolTest, ACompleteAnswerEndsTheWait) {
  Connect();
  for (const Exchange& e : AnsweredExchanges) {
    SCOPED_TRACE(static_cast<char>(e.letter));
    const std::int64_t start = clock.NowMs();
    RunExchange(s, e.letter);
    EXPECT_LT(clock.NowMs() - start, e.boundMs);
  }
  EXPECT_EQ(s.debugger.mirror.cogImage[5], 0x10000005u);
  EXPECT_EQ(s.debugger.mirror.hubBlock[0], peer.Hub(0x40));
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$18 in MainRAM");
  EXPECT_TRUE(errors.empty());
}

TEST_F(ProtocolTest, AShortAnswerWaitsTheWholeBound) {
  Connect();
  peer.SetDumpLength(2044);  // enough for a dump, yet not the whole answer
  peer.SetHubLength(511);
  peer.SetInfo(std::nullopt);
  s.ui.SetStatusField0("before");
  for (const Exchange& e : AnsweredExchanges) {
    SCOPED_TRACE(static_cast<char>(e.letter));
    const std::int64_t start = clock.NowMs();
    RunExchange(s, e.letter);
    EXPECT_GE(clock.NowMs() - start, e.boundMs);
  }
  EXPECT_EQ(s.debugger.mirror.cogImage[5], 0x10000005u);
  EXPECT_EQ(errors, std::vector<std::string>{"no data 511"});
  EXPECT_EQ(s.ui.Status(StatusAddressField), "before");
}

TEST_F(ProtocolTest, BytesAfterAnAnswerWaitForTheNextFlush) {
  Connect();
  peer.SetExtraBytes(100);
  for (const KernelLetter letter : {KernelLetter::HubBlock, KernelLetter::Info}) {
    SCOPED_TRACE(static_cast<char>(letter));
    RunExchange(s, letter);
    ASSERT_TRUE(peer.WaitSent());
    for (int i = 0; i < 200 && s.debugger.client.BytesWaiting() < 100; ++i) clock.SleepMs(5);
    EXPECT_EQ(s.debugger.client.BytesWaiting(), 100);
  }
  EXPECT_EQ(s.debugger.mirror.hubBlock[0], peer.Hub(0x40));
  EXPECT_EQ(s.ui.Status(StatusAddressField), "@$18 in MainRAM");
  peer.SetExtraBytes(0);
  ASSERT_TRUE(DumpCog(s));  // its flush takes them
  EXPECT_EQ(s.debugger.mirror.cogImage[0], 0x10000000u);
  EXPECT_EQ(s.debugger.client.BytesWaiting(), 0);
}

}  // namespace
}  // namespace virk::test
