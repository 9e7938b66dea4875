#pragma once

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"
#include "support/kernel_double.h"
#include "support/no_sleep_clock.h"
#include "support/wire_frames.h"

namespace virk::test {

// A session on headless windows, with or without the kernel double, for byte-exact
// checks of what the viewers send; its cog and hub memory start empty. The real line
// and kernel are covered against virk-target in the end-to-end tests.
class ViewerTest : public ::testing::Test {
 protected:
  ViewerTest() {
    s.services.clock = &clock;
    s.services.windows = &windows;
    windows.errorSink = [this](const std::string& text) { errors.push_back(text); };
    windows.Open(MainWindow);
  }

  KernelDouble& Connect() {
    kernel = &double_;
    kernel->SetCogImage({});
    kernel->FillHub(0);
    s.debugger.client.Attach(kernel->Device());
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
  KernelDouble double_;
  KernelDouble* kernel = nullptr;  // once connected
  std::vector<std::string> errors;

 private:
  std::vector<std::filesystem::path> dirs_;
};

}  // namespace virk::test
