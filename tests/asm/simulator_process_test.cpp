// Starting and ending the simulated target as a child process. These tests put
// small shell scripts in its place (through VIRK_TARGET) to check the process
// handling alone; e2e_simulate_test.cpp runs the real virk-target.
#include "platform/headless/simulator_process.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/headless/headless.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/settings.h"

namespace virk {
namespace {

class SimulatorProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (std::filesystem::temp_directory_path() / "virk_sim_XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    unsetenv("VIRK_TARGET");
    std::filesystem::remove_all(dir_);
  }
  // Makes a script the simulator and returns its path.
  std::string Script(const std::string& body) {
    const auto path = dir_ / "virk-target";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    setenv("VIRK_TARGET", path.c_str(), 1);
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(SimulatorProcessTest, ReturnsTheFirstLineAndPassesTheSource) {
  const auto seen = dir_ / "argument";
  Script("printf '%s|' \"$@\" > '" + seen.string() + "'\necho /dev/pts/77\nexec sleep 30\n");
  SimulatorProcess p;
  auto r = p.Start("my program.spin");
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, "/dev/pts/77");
  EXPECT_TRUE(p.Running());
  std::ifstream in(seen);
  // The notes of the cog's waits and a control socket of the run's own are asked for; the
  // source comes last, as one argument.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "--wait-notes|--control|" + p.ControlPath() + "|my program.spin|");
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(p.ControlPath()).parent_path()));
  p.Stop();
  EXPECT_FALSE(p.Running());
}

TEST_F(SimulatorProcessTest, StopEndsAChildThatIgnoresTerm) {
  Script("trap '' TERM\necho /dev/pts/5\nwhile :; do sleep 1; done\n");
  SimulatorProcess p;
  ASSERT_TRUE(p.Start("x.spin"));
  p.Stop();
  EXPECT_FALSE(p.Running());
}

TEST_F(SimulatorProcessTest, ANewProgramReplacesTheBoardOnlyOnceItRuns) {
  const auto pids = dir_ / "pids";
  Script("[ \"$4\" = bad.spin ] && exit 2\necho $$ >> '" + pids.string() +
         "'\necho /dev/pts/$$\nexec sleep 30\n");
  SimulatorProcess p;
  const auto first = p.Start("a.spin");
  ASSERT_TRUE(first.has_value());
  const std::string firstPid = first.value().substr(9);
  EXPECT_FALSE(p.Start("bad.spin"));
  EXPECT_TRUE(p.Running());
  EXPECT_EQ(::kill(std::stoi(firstPid), 0), 0) << "the first board runs on";
  const auto second = p.Start("b.spin");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(second.value(), first.value());
  EXPECT_NE(::kill(std::stoi(firstPid), 0), 0) << "the first board has been ended";
  p.Stop();
}

TEST_F(SimulatorProcessTest, AChildThatEndsEarlyIsAFailure) {
  Script("echo 'x.spin:1:1: error: boom' >&2\nexit 2\n");
  SimulatorProcess p;
  auto r = p.Start("x.spin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "virk-target ended with exit code 2");
  EXPECT_FALSE(p.Running());
}

TEST_F(SimulatorProcessTest, OutputThatIsNoPathIsAFailure) {
  Script("echo hello\nexec sleep 30\n");
  SimulatorProcess p;
  auto r = p.Start("x.spin");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "virk-target wrote no device path: hello");
  EXPECT_FALSE(p.Running());
}

TEST_F(SimulatorProcessTest, MissingProgram) {
  setenv("VIRK_TARGET", (dir_ / "absent").c_str(), 1);
  SimulatorProcess p;
  auto r = p.Start("x.spin");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("virk-target not found"), std::string::npos);
}

TEST_F(SimulatorProcessTest, TheVariableWinsOverTheBuildTree) {
  setenv("VIRK_TARGET", "/some/where/virk-target", 1);
  EXPECT_EQ(FindSimulatorProgram(), "/some/where/virk-target");
}

}  // namespace
}  // namespace virk

namespace virk {
namespace {

// The simulator's pty is the port of one run; "&SaveSettings" goes on writing
// the port the user had chosen.
TEST(SimulatorPort, SettingsKeepThePortChosenBefore) {
  HeadlessWindows windows;
  windows.Open(MainWindow);
  Session s;
  s.services.windows = &windows;
  s.state.comPort = "/dev/ttyUSB3";
  UseSimulatorPort(s, "/dev/pts/9");
  EXPECT_EQ(s.state.comPort, "/dev/pts/9");
  EXPECT_NE(SettingsText(s).find("ComPort=/dev/ttyUSB3\r\n"), std::string::npos);
  EXPECT_EQ(SettingsText(s).find("/dev/pts/9"), std::string::npos);
  // A port chosen during the run is saved as usual.
  s.state.comPort = "/dev/ttyACM0";
  EXPECT_NE(SettingsText(s).find("ComPort=/dev/ttyACM0\r\n"), std::string::npos);
}

TEST(SimulatorPort, NoPortBeforeMeansNoPortSaved) {
  HeadlessWindows windows;
  windows.Open(MainWindow);
  Session s;
  s.services.windows = &windows;
  UseSimulatorPort(s, "/dev/pts/9");
  EXPECT_EQ(SettingsText(s).find("ComPort="), std::string::npos);
  EXPECT_NE(SettingsText(s).find("ComNr=6\r\n"), std::string::npos);
}

}  // namespace
}  // namespace virk
