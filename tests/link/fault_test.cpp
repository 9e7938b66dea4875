// A device that vanishes, a peer that floods or never answers: no crash, no wait
// past the exchanges' bounds, never more than IoBuffer's 4096 bytes read, and a link
// that works again afterwards.
#include <chrono>

#include <gtest/gtest.h>

#include "link/link_fixture.h"
#include "link/report.h"
#include "session/exec/exec.h"

namespace virk::test {
namespace {

// Wraps the real ports and checks every read against the buffer it lands in.
class WatchedPorts final : public SerialPortFactory {
 public:
  SerialOpenResult Open(const std::string& path, LinkMode mode) override {
    SerialOpenResult result = real_.Open(path, mode);
    if (result) return std::make_unique<Watched>(std::move(*result), *this);
    return result;
  }
  std::size_t largestRead = 0;
  bool overrun = false;

 private:
  class Watched final : public SerialDevice {
   public:
    Watched(std::unique_ptr<SerialDevice> inner, WatchedPorts& owner)
        : inner_(std::move(inner)), owner_(owner) {}
    int BytesWaiting() override { return inner_->BytesWaiting(); }
    bool Write(const std::uint8_t* data, std::size_t count) override { return inner_->Write(data, count); }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
      owner_.largestRead = std::max(owner_.largestRead, count);
      if (count > static_cast<std::size_t>(IoBufferBytes)) owner_.overrun = true;
      return inner_->Read(buffer, count);
    }
    bool Lost() const override { return inner_->Lost(); }
    bool WaitForInput(int ms) override { return inner_->WaitForInput(ms); }
    int ReadyDescriptor() const override { return inner_->ReadyDescriptor(); }
    bool WriteTimedOut() const override { return inner_->WriteTimedOut(); }

   private:
    std::unique_ptr<SerialDevice> inner_;
    WatchedPorts& owner_;
  };
  TermiosSerialPortFactory real_;
};

class FaultTest : public LinkTest {
 protected:
  FaultTest() { s.services.serial = &watched; }

  // The whole set of exchanges the program makes.
  void Exchange() {
    (void)DumpCog(s);
    AskKernelInfo(s);
    (void)ReadHubBlockOnWire(s, 0x100);
    for (int i = 0; i < 20; ++i) (void)s.debugger.client.ReadReport();
    (void)s.debugger.client.WriteLong(20, 0x12345678);
    s.debugger.client.Flush();
  }

  void ExpectLost() {
    EXPECT_FALSE(s.debugger.client.Connected());
    EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
    EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port lost");
  }

  // A fresh peer on a new pty, opened the way command 21 does.
  void ExpectWorksWith(KernelDouble& fresh) {
    s.state.comPort = fresh.SlavePath();
    errors.clear();
    CommandComOpenClose(s);
    ASSERT_TRUE(s.debugger.client.Connected());
    fresh.SetCog(7, 0xCAFEF00D);
    EXPECT_TRUE(DumpCog(s));
    EXPECT_EQ(s.debugger.mirror.cogImage[7], 0xCAFEF00Du);
    EXPECT_TRUE(errors.empty());
  }

  WatchedPorts watched;
};

TEST_F(FaultTest, DeviceGoneWhileIdleClosesTheLinkOnce) {
  Connect();
  peer.Vanish();
  EXPECT_EQ(s.debugger.client.BytesWaiting(), 0);
  ExpectLost();
  Exchange();  // all of it does nothing now
  EXPECT_TRUE(errors.empty());
  KernelDouble fresh{KernelLine::Pty};
  ExpectWorksWith(fresh);
}

TEST_F(FaultTest, DeviceGoneDuringEachExchange) {
  for (KernelLetter letter : {KernelLetter::Dump, KernelLetter::Info, KernelLetter::HubBlock}) {
    SCOPED_TRACE(static_cast<char>(letter));
    KernelDouble vanishing{KernelLine::Pty};
    vanishing.DisappearOn(letter);
    s.state.comPort = vanishing.SlavePath();
    OpenLink(s);
    ASSERT_TRUE(s.debugger.client.Connected());
    s.debugger.mirror.cogImage[1] = 0x11111111;
    errors.clear();
    switch (letter) {
      case KernelLetter::Dump:
        EXPECT_FALSE(DumpCog(s));
        break;
      case KernelLetter::Info:
        AskKernelInfo(s);
        break;
      default:
        EXPECT_FALSE(ReadHubBlockOnWire(s, 0));
    }
    ExpectLost();
    EXPECT_EQ(s.debugger.mirror.cogImage[1], 0x11111111u);
    EXPECT_TRUE(errors.empty()) << errors.front();  // "COM port lost" says it all
  }
}

TEST_F(FaultTest, WritesToAGoneDeviceCloseTheLink) {
  Connect();
  peer.Vanish();
  (void)s.debugger.client.Send(KernelLetter::Run, 12);
  ExpectLost();
}

// Once lost, field 1 says so through every later command, and the commands that
// need the link do nothing, until a link is open again.
TEST_F(FaultTest, ALostLinkStaysToldUntilALinkIsOpenAgain) {
  Connect();
  s.debugger.mirror.programCounter = 0x20;
  peer.Vanish();
  CommandRun(s);  // its "r" finds the device gone
  ExpectLost();
  for (void (*command)(Session&) :
       {CommandStep, CommandStepOver, CommandRun, CommandStop, CommandSetAddress}) {
    command(s);
    EXPECT_EQ(s.debugger.mirror.programCounter, 0x20);
    EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port lost");
  }
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_TRUE(errors.empty());

  KernelDouble fresh{KernelLine::Pty};
  ExpectWorksWith(fresh);
  EXPECT_TRUE(s.debugger.execution.IsStopped());  // the run from before the loss is not waited for
  CommandStep(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Step");
}

// Without a link ever opened, the commands act as they always have.
TEST_F(FaultTest, ANeverOpenedLinkIsNoLoss) {
  CommandRun(s);
  EXPECT_EQ(s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Run..");
}

// A line that takes no bytes within the write's time-out: said in field 1 until a
// write goes through again; the link stays open.
TEST_F(FaultTest, ALineThatTakesNoBytesSaysSoUntilItDoes) {
  Connect();
  peer.SetReading(false);
  const Bytes frame(4, 0x55);
  int frames = 0;
  while (frames < 100000 && s.debugger.client.Write(frame.data(), frame.size())) ++frames;
  ASSERT_LT(frames, 100000) << "the pty never filled";
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port not responding");
  s.ui.SetStatus(StatusMessageField, "Run..");
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM port not responding");
  EXPECT_TRUE(s.debugger.client.Connected());

  peer.SetReading(true);
  clock.SleepMs(200);  // the peer drains the queue
  EXPECT_TRUE(s.debugger.client.Write(frame.data(), frame.size()));
  s.ui.SetStatus(StatusMessageField, "Run..");
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Run..");
  EXPECT_TRUE(errors.empty());
}

TEST_F(FaultTest, FloodOfGarbageNeverOverrunsIoBuffer) {
  Connect();
  peer.Flood(1 << 20);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 3; ++i) Exchange();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_FALSE(watched.overrun);
  EXPECT_LE(watched.largestRead, 4096u);
  EXPECT_TRUE(s.debugger.client.Connected());
  // Three rounds of waits (450 ms at most each) plus reads of what is there: no stall.
  EXPECT_LT(seconds, 5.0);

  // The backlog drains 4096 bytes at a time; once nothing has come for a while the
  // link is as good as new.
  for (int quiet = 0, i = 0; quiet < 10 && i < 5000; ++i) {
    quiet = peer.WaitSent(0) && s.debugger.client.BytesWaiting() == 0 ? quiet + 1 : 0;
    s.debugger.client.Flush();
    clock.SleepMs(5);
  }
  ASSERT_TRUE(peer.WaitSent(0));
  s.debugger.client.Flush();
  errors.clear();
  peer.SetCog(7, 0xCAFEF00D);
  EXPECT_TRUE(DumpCog(s));
  EXPECT_EQ(s.debugger.mirror.cogImage[7], 0xCAFEF00Du);
}

TEST_F(FaultTest, EveryReadTimesOut) {
  Connect();
  peer.SetSilent(true);
  const auto start = std::chrono::steady_clock::now();
  Exchange();
  Deliver({0x06, 0x00, 0x00, 0x00});  // a pin report whose value never comes
  const Report pins = s.debugger.client.ReadReport();
  const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(pins.kind, ReportKind::Pin);
  EXPECT_EQ(pins.ina, 0u);
  // 250 + 50 + 150 ms of waits to their bounds and one 140 ms read time-out.
  EXPECT_LT(seconds, 2.0);
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_EQ(errors.size(), 2u);  // the dump's box and "no data 0"

  peer.SetSilent(false);
  errors.clear();
  EXPECT_TRUE(DumpCog(s));
  EXPECT_TRUE(errors.empty());
}

TEST_F(FaultTest, ExtraBytesAfterAnswersAreHarmless) {
  Connect();
  peer.SetExtraBytes(3000);
  Exchange();
  // Junk still coming after the next request is sent cannot be told from its answer;
  // junk that has come by then must not reach the mirror, however long it is.
  ASSERT_TRUE(peer.WaitSent(5000));
  Exchange();
  EXPECT_TRUE(s.debugger.client.Connected());
  EXPECT_FALSE(watched.overrun);
  EXPECT_EQ(s.debugger.mirror.cogImage[511], 0x100001FFu);
}

}  // namespace
}  // namespace virk::test
