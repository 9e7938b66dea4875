#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"
#include "support/no_sleep_clock.h"
#include "support/wire_frames.h"

namespace virk::test {

// A kernel that keeps its own cog and hub memory and answers "d" and "m" at
// once, for byte-exact checks of what the viewers send. The real line and
// kernel are covered against virk-target in the end-to-end tests.
class ScriptedKernel final : public SerialDevice {
 public:
  std::array<std::uint32_t, CogLongs> cog{};
  std::vector<std::uint8_t> hub = std::vector<std::uint8_t>(0x10000);
  Bytes written;
  std::deque<std::uint8_t> input;
  int hubReplyBytes = HubBlockBytes;  // fewer: a short answer

  int BytesWaiting() override { return static_cast<int>(input.size()); }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    written.insert(written.end(), data, data + count);
    const auto frame = ParseFrame(data, count);
    if (!frame) return true;
    const std::uint32_t arg = frame->argument;
    switch (frame->letter) {
      case KernelLetter::Low:
        value_ = (value_ & 0xFFFF0000u) | arg;
        break;
      case KernelLetter::High:
        value_ = (value_ & 0xFFFFu) | arg << 16;
        break;
      case KernelLetter::Write:
        cog[arg & 0x1FF] = value_;
        break;
      case KernelLetter::Dump:
        for (std::uint32_t v : cog)
          for (int b = 0; b < 4; ++b) input.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
        break;
      case KernelLetter::HubBlock:
        for (int i = 0; i < hubReplyBytes; ++i)
          input.push_back(hub[(arg + static_cast<std::uint32_t>(i)) & 0xFFFF]);
        break;
      default:
        break;
    }
    return true;
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    for (; n < count && !input.empty(); ++n) {
      buffer[n] = input.front();
      input.pop_front();
    }
    return n;
  }
  bool Lost() const override { return false; }

 private:
  std::uint32_t value_ = 0;
};

// A session on headless windows, with or without a scripted kernel.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    s.services.clock = &clock;
    s.services.windows = &windows;
    windows.errorSink = [this](const std::string& text) { errors.push_back(text); };
    windows.Open(MainWindow);
  }

  ScriptedKernel& Connect() {
    auto device = std::make_unique<ScriptedKernel>();
    kernel = device.get();
    s.debugger.client.Attach(std::move(device));
    return *kernel;
  }

  // A fresh directory of this test's own.
  std::filesystem::path TempDir() {
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() /
               ("virk-viewers-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    dirs_.push_back(dir);
    return dir;
  }
  ~ViewerTest() override {
    std::error_code ec;
    for (const auto& d : dirs_) std::filesystem::remove_all(d, ec);
  }

  Session s;
  HeadlessWindows windows;
  NoSleepClock clock;
  ScriptedKernel* kernel = nullptr;
  std::vector<std::string> errors;

 private:
  std::vector<std::filesystem::path> dirs_;
};

}  // namespace virk::test
