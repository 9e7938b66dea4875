// virk-target.exe as the child of a debugger on Windows: started through Win32, its pipe
// named on its first line, its faults reaching the caller, ended with its parent's Stop.
#include "platform/headless/simulator_process.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/win32/win32_serial.h"
#include "windows/win32_support.h"

namespace virk::test {
namespace {

using win32test::TempFolder;
using win32test::Utf8;

// This build's virk-target.exe, beside the suites' folder.
std::string BuiltTarget() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return Utf8((std::filesystem::path(self).parent_path().parent_path().parent_path() / "apps" /
               "virk-target" / "virk-target.exe")
                  .wstring());
}

class Win32Simulator : public ::testing::Test {
 protected:
  void SetUp() override { _putenv_s("VIRK_TARGET", BuiltTarget().c_str()); }
  void TearDown() override { _putenv_s("VIRK_TARGET", ""); }
  TempFolder folder;
};

TEST_F(Win32Simulator, ServesTheBoardOnAPipeOfItsOwn) {
  const std::string source = folder.Write(L"my prog.spin", "DAT\r\n org 0\r\nloop jmp #loop\r\n");
  SimulatorProcess process;
  const auto started = process.Start(source);
  ASSERT_TRUE(started) << started.error();
  EXPECT_TRUE(started->starts_with("\\\\.\\pipe\\virk-target-")) << *started;
  EXPECT_TRUE(process.Running());
  EXPECT_FALSE(process.TakeEnding());

  Win32SerialPortFactory ports;
  auto device = ports.Open(*started, LinkMode::Normal);
  ASSERT_TRUE(device);
  EXPECT_EQ(ports.Open(*started, LinkMode::Normal).error(), SerialOpenError::Busy);

  // A second board replaces the first only once it runs: the new pipe has another name.
  const auto next = process.Start(source);
  ASSERT_TRUE(next) << next.error();
  EXPECT_NE(*next, *started);
  (*device)->BytesWaiting();
  EXPECT_TRUE((*device)->Lost());

  process.Stop();
  EXPECT_FALSE(process.Running());
  EXPECT_EQ(ports.Open(*next, LinkMode::Normal).error(), SerialOpenError::NotFound);
}

TEST_F(Win32Simulator, SaysHowABoardThatCannotStartEnded) {
  const std::string broken = folder.Write(L"broken.spin", "DAT\n org 0\n nosuch 1, 2\n");
  SimulatorProcess process;
  const auto started = process.Start(broken);
  ASSERT_FALSE(started);
  EXPECT_EQ(started.error(), "virk-target ended with exit code 2");
  EXPECT_FALSE(process.Running());

  _putenv_s("VIRK_TARGET", (BuiltTarget() + ".missing").c_str());
  const auto missing = process.Start(broken);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("virk-target not found: ")) << missing.error();
}

}  // namespace
}  // namespace virk::test
