#pragma once
// A session wired to the real termios ports and the real clock, with a kernel peer
// on a pseudo-terminal. Error boxes are collected instead of shown.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "platform/headless/headless.h"
#include "platform/serial/termios_serial.h"
#include "session/link/link.h"
#include "session/session.h"
#include "support/kernel_double.h"

namespace virk::test {

class LinkTest : public ::testing::Test {
 protected:
  LinkTest() {
    windows.errorSink = [this](const std::string& text) { errors.push_back(text); };
    windows.Open(MainWindow);
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.services.desktop = &desktop;
    s.services.serial = &ports;
  }

  // Opens the link to the peer as command 21 would.
  void Connect(LinkMode mode = LinkMode::Normal) {
    s.state.comPort = peer.SlavePath();
    s.ui.SetChecked(CmdCdcMode, mode == LinkMode::Cdc);
    OpenLink(s);
    ASSERT_TRUE(s.debugger.client.Connected()) << (errors.empty() ? "" : errors.back());
  }

  // Has the peer send bytes of its own accord and waits until the debugger's side
  // has them all waiting (the pty hands them over a moment after the write).
  void Deliver(std::vector<std::uint8_t> bytes) {
    const int expected = s.debugger.client.BytesWaiting() + static_cast<int>(bytes.size());
    peer.Send(std::move(bytes));
    ASSERT_TRUE(peer.WaitSent());
    for (int i = 0; i < 200 && s.debugger.client.BytesWaiting() < expected; ++i) clock.SleepMs(5);
    ASSERT_EQ(s.debugger.client.BytesWaiting(), expected);
  }

  // Every byte the peer has received once count of them have come.
  std::vector<std::uint8_t> Wire(std::size_t count) {
    EXPECT_TRUE(peer.WaitReceived(count)) << "the peer got " << peer.Received().size() << " bytes";
    return peer.Received();
  }

  SystemClock clock;
  HeadlessWindows windows;
  NullDesktop desktop;
  TermiosSerialPortFactory ports;
  Session s;
  std::vector<std::string> errors;
  KernelDouble peer{KernelLine::Pty};
};

using Bytes = std::vector<std::uint8_t>;

}  // namespace virk::test
