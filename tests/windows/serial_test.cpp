// The Win32 serial device over a real named pipe, as it meets virk-target's line, and the
// names Windows users give their ports.
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/win32/win32_serial.h"
#include "windows/win32_support.h"

namespace virk::test {
namespace {

using win32test::PipeServer;

TEST(Win32PortName, TakesPortsAsWindowsUsersNameThem) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"COM3", "\\\\.\\COM3"},
      {"com12", "\\\\.\\COM12"},
      {" 3 ", "\\\\.\\COM3"},
      {"3", "\\\\.\\COM3"},
      {"\\\\.\\COM7", "\\\\.\\COM7"},
      {"\\\\.\\pipe\\virk-target-12", "\\\\.\\pipe\\virk-target-12"},
      {"/dev/ttyUSB0", "\\\\.\\COM1"},  // the port number's device elsewhere
      {"0", ""},
      {"COM", ""},
      {"COM0", ""},
      {"COMx", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Win32PortName(c.text), c.name) << c.text;
}

TEST(Win32SerialPorts, RefusesWhatIsNoPort) {
  Win32SerialPortFactory ports;
  EXPECT_EQ(ports.Open("COM250", LinkMode::Normal).error(), SerialOpenError::NotFound);
  EXPECT_EQ(ports.Open("", LinkMode::Normal).error(), SerialOpenError::NotFound);
  EXPECT_EQ(ports.Open("\\\\.\\pipe\\virk-nobody-here", LinkMode::Normal).error(), SerialOpenError::NotFound);
}

TEST(Win32SerialPorts, OnePeerAtATimeOnAPipe) {
  PipeServer server;
  Win32SerialPortFactory ports;
  auto first = ports.Open(server.Name(), LinkMode::Normal);
  ASSERT_TRUE(first);
  EXPECT_EQ(ports.Open(server.Name(), LinkMode::Normal).error(), SerialOpenError::Busy);
  // A pipe has no modem lines, and no rate but the one every line opens with.
  SerialDevice& device = **first;
  EXPECT_FALSE(device.SetModemLine(ModemLine::Dtr, LineLevel::On));
  EXPECT_TRUE(device.SetLineRate(StandardLineRate));
  EXPECT_FALSE(device.SetLineRate(921600));
  EXPECT_TRUE(device.SetStopBits(StopBits::Two));
  EXPECT_FALSE(device.SetStopBits(StopBits::One));
}

TEST(Win32SerialDevice, WaitsForBytesAsTheTermiosDeviceDoes) {
  PipeServer server;
  Win32SerialPortFactory ports;
  auto opened = ports.Open(server.Name(), LinkMode::Normal);
  ASSERT_TRUE(opened);
  SerialDevice& device = **opened;
  ASSERT_TRUE(server.Accept());

  // Nothing waits: a look finds nothing and a short read leaves the buffer as it was.
  EXPECT_EQ(device.BytesWaiting(), 0);
  EXPECT_FALSE(device.WaitForInput(0));
  std::uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
  EXPECT_EQ(device.Read(buffer, 1), 0u);
  EXPECT_EQ(buffer[0], 0xEE);

  // Bytes that come while it waits: WaitForInput takes them, BytesWaiting counts them,
  // and a read of more than came gives what came and leaves the rest.
  std::thread later([&] { server.Send("abc"); });
  EXPECT_TRUE(device.WaitForInput(30000));
  later.join();
  while (device.BytesWaiting() < 3 && device.WaitForInput(30000)) {
  }
  EXPECT_EQ(device.BytesWaiting(), 3);
  EXPECT_EQ(device.Read(buffer, 5), 3u);
  EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
  EXPECT_EQ(buffer[3], 0xEE);

  // A read that wants bytes still on their way waits for them.
  std::thread slow([&] {
    server.Send("1");
    server.Send("2");
  });
  EXPECT_EQ(device.Read(buffer, 2), 2u);
  slow.join();
  EXPECT_EQ(std::string(buffer, buffer + 2), "12");

  const std::uint8_t query[] = {0xF9, 0x00, 0x7E};
  EXPECT_TRUE(device.Write(query, sizeof query));
  EXPECT_EQ(server.Receive(3), std::string("\xF9\x00\x7E", 3));

  // The board goes: the device says it is lost, and writes fail.
  EXPECT_FALSE(device.Lost());
  server.Close();
  device.BytesWaiting();
  EXPECT_TRUE(device.Lost());
  EXPECT_FALSE(device.Write(query, sizeof query));
}

}  // namespace
}  // namespace virk::test
