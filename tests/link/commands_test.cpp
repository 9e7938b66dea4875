// Opening and closing the link and commands 20, 21 and 22.
#include <gtest/gtest.h>

#include "link/link_fixture.h"

namespace virk::test {
namespace {

class CommandsTest : public LinkTest {};

TEST(ChoosePort, NumbersAndPaths) {
  struct Case {
    const char* answer;
    bool taken;
    int comNr;
    const char* comPort;
  };
  const Case cases[] = {
      {"0", false, 6, ""},       {"-3", false, 6, ""},
      {"", false, 6, ""},        {"x7", false, 6, ""},
      {" 7", true, 7, ""},       {"12abc", true, 12, ""},
      {"+4", true, 4, ""},       {"99999999999", false, 6, ""},
      {"ttyUSB0", false, 6, ""}, {"  /dev/ttyACM0 ", true, 6, "/dev/ttyACM0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    DebugState st;
    EXPECT_EQ(ChoosePort(st, c.answer), c.taken);
    EXPECT_EQ(st.comNr, c.comNr);
    EXPECT_EQ(st.comPort, c.comPort);
  }
  // A number replaces a path chosen before.
  DebugState st;
  st.comPort = "/dev/ttyACM0";
  EXPECT_TRUE(ChoosePort(st, "3"));
  EXPECT_EQ(st.comPort, "");
  EXPECT_EQ(PortDevicePath(st), "/dev/ttyUSB2");
  st.comNr = 1;
  EXPECT_EQ(PortDevicePath(st), "/dev/ttyUSB0");
  st.comNr = 0;
  EXPECT_EQ(PortDevicePath(st), "");
}

TEST_F(CommandsTest, ComPortAsksAndAlwaysShowsThePort) {
  // A device that is not there is said to be missing beside the port.
  windows.inputAnswers = {"-3", std::nullopt, " 7", "/dev/virk-no-tty", peer.SlavePath()};
  CommandComPort(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM Port = 6 - /dev/ttyUSB5 does not exist");
  CommandComPort(s);  // cancelled
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM Port = 6 - /dev/ttyUSB5 does not exist");
  CommandComPort(s);
  EXPECT_EQ(s.state.comNr, 7);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM Port = 7 - /dev/ttyUSB6 does not exist");
  CommandComPort(s);
  EXPECT_EQ(s.state.comPort, "/dev/virk-no-tty");
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM Port = /dev/virk-no-tty - /dev/virk-no-tty does not exist");
  CommandComPort(s);
  EXPECT_EQ(s.ui.Status(StatusMessageField), "COM Port = " + peer.SlavePath());
  EXPECT_FALSE(s.debugger.client.Connected());
}

TEST_F(CommandsTest, OpenCloseFollowsItsCheckMark) {
  s.state.comPort = peer.SlavePath();
  CommandComOpenClose(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(s.ui.Checked(CmdComOpenClose));
  SerialDevice* first = s.debugger.client.Device();

  // Already open: only the check mark is set, even with another port chosen.
  KernelDouble other{KernelLine::Pty};
  s.state.comPort = other.SlavePath();
  s.ui.SetChecked(CmdComOpenClose, false);
  OpenLink(s);
  EXPECT_EQ(s.debugger.client.Device(), first);
  EXPECT_TRUE(s.ui.Checked(CmdComOpenClose));

  // Closing closes the old port; the next open takes the new one.
  CommandComOpenClose(s);
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  CommandComOpenClose(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  (void)s.debugger.client.Attention();
  EXPECT_TRUE(other.WaitReceived(1));
  EXPECT_TRUE(peer.Received().empty());
  EXPECT_TRUE(errors.empty());

  CloseLink(s);
  CloseLink(s);  // without a link: nothing
  EXPECT_TRUE(errors.empty());
}

TEST_F(CommandsTest, MissingOrHeldPortIsNotFound) {
  s.state.comPort = "/dev/virk-no-such-port";
  CommandComOpenClose(s);
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  EXPECT_EQ(errors, std::vector<std::string>{"COM port not found\n/dev/virk-no-such-port"});

  // Held by another program: one box per attempt, check mark clear.
  auto held = ports.Open(peer.SlavePath(), LinkMode::Normal);
  ASSERT_TRUE(held.has_value());
  s.state.comPort = peer.SlavePath();
  errors.clear();
  CommandComOpenClose(s);
  CommandComOpenClose(s);
  const std::string busy = "COM port not found\n" + peer.SlavePath() + " is busy: another program holds it.";
  EXPECT_EQ(errors, (std::vector<std::string>{busy, busy}));
  EXPECT_FALSE(s.ui.Checked(CmdComOpenClose));
  EXPECT_FALSE(s.debugger.client.Connected());
}

// Root (as these tests often run) may open any device node, so a refusal for lack
// of permission is played by a factory that refuses.
class RefusingPorts final : public SerialPortFactory {
 public:
  SerialOpenResult Open(const std::string&, LinkMode) override {
    return Failure{SerialOpenError::PermissionDenied};
  }
};

TEST_F(CommandsTest, PermissionDeniedTellsWhichGroupToJoin) {
  RefusingPorts refusing;
  s.services.serial = &refusing;
  s.state.comNr = 1;
  OpenLink(s);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].substr(0, errors[0].find('\n')), "COM port not found");
  EXPECT_NE(errors[0].find("/dev/ttyUSB0"), std::string::npos);
  EXPECT_NE(errors[0].find("dialout group"), std::string::npos);
}

TEST_F(CommandsTest, CdcModeOnlyTurnsItsCheckMark) {
  Connect();
  SerialDevice* link = s.debugger.client.Device();
  CommandCdcMode(s);
  EXPECT_TRUE(s.ui.Checked(CmdCdcMode));
  EXPECT_EQ(s.debugger.client.Device(), link);
  CommandCdcMode(s);
  EXPECT_FALSE(s.ui.Checked(CmdCdcMode));

  // A link opened in CDC mode talks the same protocol.
  CommandComOpenClose(s);
  CommandCdcMode(s);
  CommandComOpenClose(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_TRUE(DumpCog(s));
  EXPECT_EQ(s.debugger.mirror.cogImage[5], 0x10000005u);
}

}  // namespace
}  // namespace virk::test
