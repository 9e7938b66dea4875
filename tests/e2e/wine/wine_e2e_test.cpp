// The Windows programs under Wine, driven as a Windows user drives them: virk-cli.exe on a
// simulated board that virk-target.exe serves on a named pipe, and virk-cli.exe on COM5,
// which Wine leads to the pseudo-terminal of a Linux virk-target. Each session's output
// must equal the Linux virk-cli's for the same script, less the line ends.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace virk::e2e {
namespace {

namespace fs = std::filesystem;

// The Windows build and Wine come from the environment the Windows build's ctest gives.
std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string WindowsProgram(const std::string& name) {
  return Environment("VIRK_WINDOWS_BUILD") + "/apps/" + name + "/" + name + ".exe";
}

std::string WithoutCarriageReturns(std::string text) {
  std::erase(text, '\r');
  return text;
}

// What one script prints through a program, given its own arguments.
CliResult RunScript(const fs::path& dir, std::vector<std::string> argv, const std::string& script) {
  const fs::path file = dir / "session.txt";
  std::ofstream(file) << script;
  argv.push_back("--script");
  argv.push_back(file.string());
  Process process(dir, argv);
  CliResult result = process.Finish(120000);
  result.out = WithoutCarriageReturns(result.out);
  return result;
}

class WindowsPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    wine = Environment("VIRK_WINE");
    if (wine.empty() || Environment("VIRK_WINDOWS_BUILD").empty())
      GTEST_SKIP() << "run from the Windows build's ctest, which names Wine and the build";
  }
  TempDir dir;
  std::string wine;
};

// Steps into the subroutine and over it, a breakpoint that the run stops at and a step out,
// with the mirror checked against a full dump after each stop. The cog's words and the
// registers hold the system counter, which goes on in real time: check-mirror compares
// them within one session instead.
const std::string SessionScript = WithMirrorChecks(
    "state\n"
    "step\nwait\nstate\n"
    "step\nwait\nstep\nwait\nstate\n"
    "step-over\nwait\nstate\n"
    "toggle-bp $014\nrun\nwait\nstate\n"
    "step-out\nwait\nstate\n"
    "listing\n");

TEST_F(WindowsPrograms, SimulatedBoardOnANamedPipe) {
  const std::string source = std::string(VIRK_SOURCE_DIR) + "/examples/subroutine.spin";
  const CliResult windows =
      RunScript(dir.Path(), {wine, WindowsProgram("virk-cli"), "--simulate", source}, SessionScript);
  ASSERT_EQ(windows.exitCode, 0) << windows.err;
  const Output out = ParseOutput(windows.out);
  ASSERT_EQ(out.states.size(), 6u) << windows.out;
  EXPECT_EQ(out.states[4].pc, "014");
  EXPECT_EQ(out.states[4].field1, "Break");

  const CliResult linux = RunScript(dir.Path(), {CliPath(), "--simulate", source}, SessionScript);
  ASSERT_EQ(linux.exitCode, 0) << linux.err;
  EXPECT_EQ(windows.out, linux.out);
}

// What only the simulator knows comes on its control channel, a named pipe beside the line.
TEST_F(WindowsPrograms, ControlChannelOnAPipeOfItsOwn) {
  const std::string source = std::string(VIRK_SOURCE_DIR) + "/examples/subroutine.spin";
  const CliResult windows =
      RunScript(dir.Path(), {wine, WindowsProgram("virk-cli"), "--simulate", source}, "step\nwait\ncogs\n");
  ASSERT_EQ(windows.exitCode, 0) << windows.err;
  std::vector<std::string> cogs;
  std::istringstream lines(windows.out);
  for (std::string line; std::getline(lines, line);)
    if (line.size() > 1 && line[0] >= '0' && line[0] <= '7' && line[1] == '\t') cogs.push_back(line);
  ASSERT_EQ(cogs.size(), 8u) << windows.out;
  EXPECT_EQ(cogs[0], "0\toff\t-\tstopped");
  EXPECT_TRUE(cogs[1].starts_with("1\tPASM\t")) << cogs[1];
}

TEST_F(WindowsPrograms, ComPortThatWineLeadsToAPseudoTerminal) {
  const fs::path prefix = Environment("WINEPREFIX");
  ASSERT_FALSE(prefix.empty());
  const std::string source = std::string(VIRK_SOURCE_DIR) + "/examples/subroutine.spin";
  fs::copy_file(source, dir.Path() / "prog.spin");
  const std::string script = "listing prog.spin\n" + SessionScript;
  auto session = [&](std::vector<std::string> argv) {
    Target target({"--kernel", "native", (dir.Path() / "prog.spin").string()});
    EXPECT_TRUE(target.Started()) << target.Error();
    const fs::path com5 = prefix / "dosdevices" / "com5";
    std::error_code ec;
    fs::remove(com5, ec);
    fs::create_symlink(target.Device(), com5);
    for (std::string& arg : argv)
      if (arg == "DEVICE") arg = target.Device();
    CliResult result = RunScript(dir.Path(), argv, script);
    fs::remove(com5, ec);
    return result;
  };
  const CliResult windows = session({wine, WindowsProgram("virk-cli"), "--port", "COM5"});
  ASSERT_EQ(windows.exitCode, 0) << windows.err;
  const Output out = ParseOutput(windows.out);
  ASSERT_EQ(out.states.size(), 6u) << windows.out;
  EXPECT_EQ(out.states[4].pc, "014");

  const CliResult linux = session({CliPath(), "--port", "DEVICE"});
  ASSERT_EQ(linux.exitCode, 0) << linux.err;
  EXPECT_EQ(windows.out, linux.out);
}

// A source as Windows keeps it: CRLF line ends, a folder with a space, named with a drive
// letter and backslashes, and a child object whose file name is in another case. The image
// is the Linux build's, byte for byte.
TEST_F(WindowsPrograms, BuildsASourceNamedTheWindowsWay) {
  const fs::path folder = dir.Path() / "My Code";
  fs::create_directories(folder);
  std::ofstream(folder / "Main.spin", std::ios::binary)
      << "CON\r\n  _clkmode = xtal1 + pll16x\r\n  _xinfreq = 5_000_000\r\nOBJ\r\n  h : \"helper\"\r\n"
         "PUB start\r\n  h.go\r\n";
  std::ofstream(folder / "HELPER.spin", std::ios::binary) << "PUB go\r\n  repeat\r\n";
  // Wine's drive Z: is the Linux root.
  auto windowsPath = [](const fs::path& path) {
    std::string text = "Z:" + path.string();
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
  };
  Process windows(dir.Path(), {wine, WindowsProgram("virk-cli"), "build", windowsPath(folder / "Main.spin"),
                               "-o", windowsPath(dir.Path() / "windows.binary")});
  const CliResult built = windows.Finish(120000);
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;
  Process linux(dir.Path(), {CliPath(), "build", (folder / "Main.spin").string(), "-o",
                             (dir.Path() / "linux.binary").string()});
  ASSERT_EQ(linux.Finish(120000).exitCode, 0);
  auto bytes = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::string image = bytes(dir.Path() / "windows.binary");
  EXPECT_FALSE(image.empty());
  EXPECT_EQ(image, bytes(dir.Path() / "linux.binary"));
}

// Names beyond any code page: a folder of Cyrillic and CJK letters holds the source and one
// child, a -L folder of such a name the other. Built to the Linux build's bytes, run on the
// simulated board as on Linux, and a missing child names the folders it searched readably.
TEST_F(WindowsPrograms, NamesBeyondTheSystemsCodePage) {
  const fs::path folder = dir.Path() / fs::path(u8"\u0444 \u5b57");
  const fs::path library = dir.Path() / fs::path(u8"lib \u0444");
  fs::create_directories(folder);
  fs::create_directories(library);
  std::ofstream(folder / "Main.spin", std::ios::binary)
      << "OBJ\n  h : \"helper\"\n  t : \"tool\"\nPUB start\n  h.go\n  t.go\n";
  std::ofstream(folder / "helper.spin", std::ios::binary) << "PUB go\n  repeat\n";
  std::ofstream(library / "tool.spin", std::ios::binary) << "PUB go\n  return 3\n";
  std::ofstream(folder / "Lost.spin", std::ios::binary) << "OBJ\n  m : \"missing\"\nPUB start\n";
  // The search lists the source's folder for "tool" in another case, and meets this name there.
  std::ofstream(folder / fs::path(u8"\u0444\u5b57.spin"), std::ios::binary) << "PUB go\n";
  auto name = [](const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
  };
  auto build = [&](std::vector<std::string> argv, const std::string& source, const std::string& out) {
    for (const std::string& arg : {std::string("build"), name(folder / source), std::string("-L"),
                                   name(library), std::string("-o"), name(dir.Path() / out)})
      argv.push_back(arg);
    Process process(dir.Path(), argv);
    return process.Finish(120000);
  };
  const CliResult windows = build({wine, WindowsProgram("virk-cli")}, "Main.spin", "windows.binary");
  ASSERT_EQ(windows.exitCode, 0) << windows.out << windows.err;
  ASSERT_EQ(build({CliPath()}, "Main.spin", "linux.binary").exitCode, 0);
  auto bytes = [](const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
  const std::string image = bytes(dir.Path() / "windows.binary");
  EXPECT_FALSE(image.empty());
  EXPECT_EQ(image, bytes(dir.Path() / "linux.binary"));

  const CliResult lost = build({wine, WindowsProgram("virk-cli")}, "Lost.spin", "lost.binary");
  EXPECT_NE(lost.exitCode, 0);
  EXPECT_NE(lost.err.find(name(library)), std::string::npos) << lost.err;
  EXPECT_NE(lost.err.find("\xd1\x84 \xe5\xad\x97"), std::string::npos) << lost.err;

  fs::copy_file(std::string(VIRK_SOURCE_DIR) + "/examples/subroutine.spin", folder / "prog.spin");
  const std::string source = name(folder / "prog.spin");
  const CliResult simulated =
      RunScript(dir.Path(), {wine, WindowsProgram("virk-cli"), "--simulate", source}, SessionScript);
  ASSERT_EQ(simulated.exitCode, 0) << simulated.err;
  const CliResult linux = RunScript(dir.Path(), {CliPath(), "--simulate", source}, SessionScript);
  ASSERT_EQ(linux.exitCode, 0) << linux.err;
  EXPECT_EQ(simulated.out, linux.out);
  EXPECT_EQ(ParseOutput(simulated.out).states.size(), 6u) << simulated.out;
}

}  // namespace
}  // namespace virk::e2e
