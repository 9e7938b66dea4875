#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "session/session.h"
#include "support/wire_frames.h"

namespace virk::test {

// One log for the clock, the desktop and the port, so a test sees the order of
// keys, waits and link changes. The real desktop is tested under Xvfb.
struct EventLog {
  std::vector<std::string> events;
  void Add(std::string event) { events.push_back(std::move(event)); }
  // The sleeps before the first `until` event, or all of them.
  int TotalSleepMs(const std::string& until = "") const {
    int total = 0;
    for (const auto& e : events) {
      if (e == until) break;
      if (e.rfind("sleep ", 0) == 0) total += std::stoi(e.substr(6));
    }
    return total;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& e : events)
      if (e.rfind("key ", 0) == 0) keys.push_back(e.substr(4));
    return keys;
  }
};

class LoggingClock final : public Clock {
 public:
  explicit LoggingClock(EventLog& log) : log_(log) {}
  // Called after each sleep with the clock's time, so a test can change the world.
  std::function<void(std::int64_t)> afterSleep;
  void SleepMs(int ms) override {
    log_.Add("sleep " + std::to_string(ms));
    now_ += ms;
    if (afterSleep) afterSleep(now_);
  }
  std::int64_t NowMs() override { return now_; }

 private:
  EventLog& log_;
  std::int64_t now_ = 0;
};

class FakeDesktop final : public Desktop {
 public:
  explicit FakeDesktop(EventLog& log) : log_(log) {}
  std::vector<TopLevelWindow> windows;  // topmost first
  std::vector<WindowHandle> gone;       // listed, but IsWindow says no
  WindowHandle foreground = 0;
  WindowHandle own = 1;
  std::string clipboard;

  std::vector<TopLevelWindow> TopLevelWindows() override { return windows; }
  bool IsWindow(WindowHandle w) override {
    if (std::find(gone.begin(), gone.end(), w) != gone.end()) return false;
    for (const auto& t : windows)
      if (t.handle == w) return true;
    return false;
  }
  std::string WindowTitle(WindowHandle w) override {
    for (const auto& t : windows)
      if (t.handle == w) return t.title;
    return {};
  }
  WindowHandle ForegroundWindow() override { return foreground; }
  void SetForeground(WindowHandle w) override {
    log_.Add("foreground " + std::to_string(w));
    if (w != 0) foreground = w;
  }
  WindowHandle OwnMainWindow() override { return own; }
  void SendKey(int key, KeyDirection d) override {
    log_.Add("key " + Name(key) + (d == KeyDirection::Down ? " down" : " up"));
  }
  std::string ClipboardText() override {
    log_.Add("clipboard");
    return clipboard;
  }

  static std::string Name(int key) {
    switch (key) {
      case KeyControl:
        return "Ctrl";
      case KeyA:
        return "A";
      case KeyC:
        return "C";
      case KeyRight:
        return "Right";
      case KeyLeft:
        return "Left";
      case KeyF10:
        return "F10";
      default:
        return std::to_string(key);
    }
  }

 private:
  EventLog& log_;
};

// A port that logs when it is opened and closed. The real line is tested against
// virk-target.
class LoggingPort final : public SerialPortFactory {
 public:
  explicit LoggingPort(EventLog& log) : log_(log) {}
  bool available = true;
  int opens = 0;

  class Device final : public SerialDevice {
   public:
    explicit Device(EventLog& log) : log_(log) {}
    ~Device() override { log_.Add("port closed"); }
    // Answers the dump with a cog whose kernel long is not 0, and the information
    // request with a hub address, like a kernel that is there.
    int BytesWaiting() override { return static_cast<int>(input_.size()); }
    bool Write(const std::uint8_t* data, std::size_t count) override {
      const auto frame = ParseFrame(data, count);
      if (frame && frame->letter == KernelLetter::Dump) {
        input_.assign(2048, 0);
        input_[0] = 0x11;
      } else if (frame && frame->letter == KernelLetter::Info) {
        input_ = {0x18, 0, 0, 0};
      }
      return true;
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
      const std::size_t n = std::min(count, input_.size());
      std::copy_n(input_.begin(), n, buffer);
      input_.erase(input_.begin(), input_.begin() + static_cast<long>(n));
      return n;
    }
    bool Lost() const override { return false; }

   private:
    EventLog& log_;
    std::vector<std::uint8_t> input_;
  };

  SerialOpenResult Open(const std::string&, LinkMode) override {
    ++opens;
    log_.Add(available ? "port opened" : "port busy");
    if (!available) return Failure{SerialOpenError::Busy};
    return std::make_unique<Device>(log_);
  }

 private:
  EventLog& log_;
};

// A session on fakes whose files go to a directory of its own.
class FakeDesktopTest : public ::testing::Test {
 protected:
  EventLog log;
  LoggingClock clock{log};
  HeadlessWindows windows;
  FakeDesktop desktop{log};
  LoggingPort port{log};
  Session s;
  std::vector<std::string> boxes;
  std::filesystem::path dir;

  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = std::filesystem::temp_directory_path() /
          ("virk-x11-" + std::to_string(::getpid()) + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    s.shell.baseDirectory = dir.string() + "/";
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.services.desktop = &desktop;
    s.services.serial = &port;
    windows.errorSink = [this](const std::string& text) {
      boxes.push_back(text);
      log.Add("box " + text);
    };
    windows.Open(MainWindow);
    windows.Resize(MainWindow, 661, 516);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }

  std::string AsmSourcePath() const { return (dir / "asmsource.spin").string(); }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

}  // namespace virk::test
