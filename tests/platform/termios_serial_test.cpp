// The termios serial device over real pseudo-terminals: exclusive opening, the line
// settings, the read and write time-outs and a device that goes away.
#include "platform/serial/termios_serial.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "support/kernel_double.h"

namespace virk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Ms = std::chrono::milliseconds;

std::unique_ptr<SerialDevice> OpenOrFail(const std::string& path, LinkMode mode = LinkMode::Normal) {
  TermiosSerialPortFactory ports;
  SerialOpenResult result = ports.Open(path, mode);
  if (!result) {
    ADD_FAILURE() << "open failed: " << static_cast<int>(result.error());
    return nullptr;
  }
  return std::move(*result);
}

std::optional<SerialOpenError> OpenError(const std::string& path) {
  TermiosSerialPortFactory ports;
  SerialOpenResult result = ports.Open(path, LinkMode::Normal);
  if (!result) return result.error();
  return std::nullopt;
}

long long MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start).count();
}

TEST(TermiosSerial, OnlyOneHolderAtATime) {
  KernelDouble peer{KernelLine::Pty};
  auto first = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(first);
  EXPECT_EQ(OpenError(peer.SlavePath()), SerialOpenError::Busy);
  first.reset();
  auto again = OpenOrFail(peer.SlavePath());
  EXPECT_TRUE(again);
}

TEST(TermiosSerial, PortHeldByAnotherProgramIsBusy) {
  KernelDouble peer{KernelLine::Pty};
  {
    // Another program that locks its port.
    const int fd = open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(OpenError(peer.SlavePath()), SerialOpenError::Busy);
    close(fd);
  }
  {
    // One that only makes it exclusive: refused even though root may open it.
    const int fd = open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ioctl(fd, TIOCEXCL), 0);
    EXPECT_EQ(OpenError(peer.SlavePath()), SerialOpenError::Busy);
    ioctl(fd, TIOCNXCL);
    close(fd);
  }
  EXPECT_TRUE(OpenOrFail(peer.SlavePath()));
}

TEST(TermiosSerial, WhatIsNotASerialPortIsNotFound) {
  const auto dir = std::filesystem::temp_directory_path() / ("virk-serial-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "plain") << "not a port";
  EXPECT_EQ(OpenError((dir / "missing").string()), SerialOpenError::NotFound);
  EXPECT_EQ(OpenError((dir / "plain").string()), SerialOpenError::NotFound);
  EXPECT_EQ(OpenError(dir.string()), SerialOpenError::NotFound);
  EXPECT_EQ(OpenError("/dev/null"), SerialOpenError::NotFound);
  EXPECT_EQ(OpenError(""), SerialOpenError::NotFound);
  std::filesystem::remove_all(dir);
}

TEST(TermiosSerial, LineIsRaw115200With2StopBitsInBothModes) {
  for (LinkMode mode : {LinkMode::Normal, LinkMode::Cdc}) {
    KernelDouble peer{KernelLine::Pty};
    auto device = OpenOrFail(peer.SlavePath(), mode);
    ASSERT_TRUE(device);
    // A second descriptor just to look at the settings the device made.
    const int fd = open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    EXPECT_EQ(cfgetospeed(&t), B115200);
    EXPECT_EQ(cfgetispeed(&t), B115200);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & (PARENB | CRTSCTS));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG));
    EXPECT_FALSE(t.c_oflag & OPOST);

    // Every byte value passes untouched both ways.
    Bytes all(256);
    for (int i = 0; i < 256; ++i) all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(device->Write(all.data(), all.size()));
    ASSERT_TRUE(peer.WaitReceived(256));
    EXPECT_EQ(peer.Received(), all);
    peer.Send(all);
    Bytes back(256);
    EXPECT_EQ(device->Read(back.data(), back.size()), 256u);
    EXPECT_EQ(back, all);
  }
}

TEST(TermiosSerial, LineRateIsSetBothWaysOrRefusedWithTheOldOneKept) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  auto rates = [&] {
    const int fd = open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    return std::pair{cfgetispeed(&t), cfgetospeed(&t)};
  };
  const struct {
    int baud;
    bool taken;
    speed_t after;
  } cases[] = {
      {2000000, true, B2000000}, {921600, true, B921600}, {230400, true, B230400},
      {123456, false, B230400},  {0, false, B230400},     {115200, true, B115200},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(device->SetLineRate(c.baud), c.taken) << c.baud;
    EXPECT_EQ(rates(), std::pair(c.after, c.after)) << c.baud;
  }
  // Bytes still pass at a new rate.
  ASSERT_TRUE(device->SetLineRate(921600));
  const Bytes sent = {0x05, 0xE4, 0x00, 0xFF};
  ASSERT_TRUE(device->Write(sent.data(), sent.size()));
  ASSERT_TRUE(peer.WaitReceived(4));
  EXPECT_EQ(peer.Received(), sent);
}

TEST(TermiosSerial, StopBitsAreSetAndTheRateStays) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  ASSERT_TRUE(device->SetLineRate(1000000));
  auto settings = [&] {
    const int fd = open(peer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    EXPECT_EQ(tcgetattr(fd, &t), 0);
    close(fd);
    return t;
  };
  for (const StopBits bits : {StopBits::One, StopBits::Two, StopBits::One}) {
    SCOPED_TRACE(static_cast<int>(bits));
    EXPECT_TRUE(device->SetStopBits(bits));
    const termios t = settings();
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, bits == StopBits::Two);
    EXPECT_EQ(cfgetospeed(&t), B1000000);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  }
}

TEST(TermiosSerial, BytesWaitingCountsInput) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  EXPECT_EQ(device->BytesWaiting(), 0);
  peer.Send(Bytes(300, 7));
  ASSERT_TRUE(peer.WaitSent());
  for (int i = 0; i < 100 && device->BytesWaiting() < 300; ++i) std::this_thread::sleep_for(Ms(2));
  EXPECT_EQ(device->BytesWaiting(), 300);
}

// Waiting takes what came, so that the descriptor an event loop watches is quiet
// until more comes; what was taken is still counted and read first, in order.
TEST(TermiosSerial, WaitForInputTakesWhatCameAndWaitsForMore) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  const int fd = device->ReadyDescriptor();
  ASSERT_GE(fd, 0);
  auto readable = [fd] {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  };
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device->WaitForInput(30));
  EXPECT_GE(MsSince(start), 30);

  peer.Send({1, 2, 3});
  EXPECT_TRUE(device->WaitForInput(2000));
  ASSERT_TRUE(peer.WaitSent());
  while (device->BytesWaiting() < 3) ASSERT_TRUE(device->WaitForInput(2000));
  EXPECT_FALSE(readable());
  EXPECT_FALSE(device->WaitForInput(0));

  peer.Send({4, 5});
  while (device->BytesWaiting() < 5) ASSERT_TRUE(device->WaitForInput(2000));
  Bytes back(5);
  EXPECT_EQ(device->Read(back.data(), back.size()), 5u);
  EXPECT_EQ(back, (Bytes{1, 2, 3, 4, 5}));
  EXPECT_EQ(device->BytesWaiting(), 0);
}

TEST(TermiosSerial, ReadsEndOnTheirTimeOuts) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  std::uint8_t buffer[16];
  std::fill(std::begin(buffer), std::end(buffer), 0xAB);

  // Nothing comes: the whole time-out, 10 x 4 + 100 ms.
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(device->Read(buffer, 4), 0u);
  EXPECT_GE(MsSince(start), 139);
  EXPECT_LT(MsSince(start), 1000);
  EXPECT_EQ(buffer[0], 0xAB);  // bytes that did not come keep the old content

  // Three of sixteen come: 100 ms after the last one, well before 260 ms.
  peer.Send({1, 2, 3});
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(device->Read(buffer, 16), 3u);
  EXPECT_GE(MsSince(start), 99);
  EXPECT_LT(MsSince(start), 250);
  EXPECT_EQ(buffer[2], 3);
  EXPECT_EQ(buffer[3], 0xAB);
  EXPECT_FALSE(device->Lost());
}

TEST(TermiosSerial, WriteGivesUpWhenNobodyReads) {
  KernelDouble peer{KernelLine::Pty};
  peer.SetReading(false);
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  const Bytes frame(4, 0x55);  // a command frame
  bool written = true;
  int frames = 0;
  long long lastMs = 0;
  for (; written && frames < 100000; ++frames) {
    const auto start = std::chrono::steady_clock::now();
    written = device->Write(frame.data(), frame.size());
    lastMs = MsSince(start);
  }
  EXPECT_FALSE(written) << "the pty never filled";
  // The refused write waited its 100 x 4 + 10 ms, but not much longer.
  EXPECT_GE(lastMs, 409);
  EXPECT_LT(lastMs, 2000);
  EXPECT_TRUE(device->WriteTimedOut());
  EXPECT_FALSE(device->Lost());
  // Once the line takes bytes again, so does the next write.
  peer.SetReading(true);
  std::this_thread::sleep_for(Ms(200));
  EXPECT_TRUE(device->Write(frame.data(), frame.size()));
  EXPECT_FALSE(device->WriteTimedOut());
}

TEST(TermiosSerial, DeviceThatGoesAwayIsLost) {
  KernelDouble peer{KernelLine::Pty};
  auto device = OpenOrFail(peer.SlavePath());
  ASSERT_TRUE(device);
  peer.Send({9, 9});
  ASSERT_TRUE(peer.WaitSent());
  std::this_thread::sleep_for(Ms(20));
  peer.Vanish();
  std::uint8_t buffer[8] = {};
  device->Read(buffer, 8);
  EXPECT_TRUE(device->Lost());
  EXPECT_EQ(device->BytesWaiting(), 0);
  EXPECT_FALSE(device->Write(buffer, 1));
}

}  // namespace
}  // namespace virk::test
