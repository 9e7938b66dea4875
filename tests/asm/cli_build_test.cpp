// virk-cli build of a program with Spin methods: compiled as written, with its children found in
// the -L folders, into a .binary or a whole .eeprom; a fault is said and leaves no file.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "e2e_support.h"

namespace virk::e2e {
namespace {

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::filesystem::path Published = VIRK_SOURCE_DIR "/../shared/spin-programs/AD8803_DEMO";

TEST(CliBuild, AProgramWithMethodsCompilesToThePublishedImage) {
  TempDir dir;
  const CliResult r =
      RunCli(dir.Path(), {"build", (Published / "AD8803_DEMO.spin").string(), "-o", "demo.binary", "build",
                          (Published / "AD8803_DEMO.spin").string(), "-o", "demo.eeprom"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "demo.binary: 164 bytes; 2 objects, variables at $00A4, the stack at $00B0\n"
            "demo.eeprom: 32768 bytes; 2 objects, variables at $00A4, the stack at $00B0\n");
  const std::string binary = ReadBytes(dir.Path() / "demo.binary");
  EXPECT_EQ(binary, ReadBytes(Published / "AD8803_DEMO.binary"));
  // The EEPROM: the image, zeros, the stack marks below dbase ($00B0), and the hub sums to zero.
  const std::string eeprom = ReadBytes(dir.Path() / "demo.eeprom");
  ASSERT_EQ(eeprom.size(), 32768u);
  EXPECT_EQ(eeprom.substr(0, binary.size()), binary);
  EXPECT_EQ(eeprom.substr(0xA8, 8), std::string("\xFF\xFF\xF9\xFF\xFF\xFF\xF9\xFF", 8));
  EXPECT_EQ(eeprom.substr(binary.size(), 0xA8 - binary.size()), std::string(0xA8 - binary.size(), '\0'));
  unsigned sum = 0;
  for (char c : eeprom) sum += static_cast<unsigned char>(c);
  EXPECT_EQ(sum & 0xFF, 0u);
}

TEST(CliBuild, ChildrenComeFromTheLibraryFoldersInOrder) {
  TempDir dir;
  dir.Write("top.spin", "OBJ\n  kid : \"kid\"\nPUB main | x\n  x := kid#K\n");
  std::filesystem::create_directories(dir.Path() / "one");
  std::filesystem::create_directories(dir.Path() / "two");
  dir.Write("two/kid.spin", "CON\n  K = 2\nPUB go\n");
  const CliResult r = RunCli(dir.Path(), {"build", "top.spin", "-L", "one", "-L", "two", "-o", "top.binary"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  dir.Write("one/kid.spin", "CON\n  K = 1\nPUB go\n");
  const CliResult first =
      RunCli(dir.Path(), {"build", "top.spin", "-L", "one", "-L", "two", "-o", "first.binary"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string two = ReadBytes(dir.Path() / "top.binary");
  const std::string one = ReadBytes(dir.Path() / "first.binary");
  ASSERT_EQ(two.size(), one.size());
  EXPECT_NE(two, one) << "the constant comes from the first folder that holds the child";
}

TEST(CliBuild, AFaultIsSaidWithItsPlaceAndLeavesNoFile) {
  TempDir dir;
  dir.Write("bad.spin", "PUB main | x\n  x := (1 + \n");
  dir.Write("lost.spin", "OBJ\n  kid : \"nowhere\"\nPUB main\n");
  const CliResult r = RunCli(dir.Path(), {"build", "bad.spin", "-o", "bad.binary"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.err, "bad.spin:2:13: error: expected an expression\n");
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "bad.binary"));
  const CliResult lost = RunCli(dir.Path(), {"build", "lost.spin", "-L", "lib", "-o", "lost.binary"});
  EXPECT_EQ(lost.exitCode, 2);
  EXPECT_NE(lost.err.find("lost.spin:2:3: error: object file not found: nowhere (searched ., lib, "),
            std::string::npos)
      << lost.err;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() / "lost.binary"));
}

}  // namespace
}  // namespace virk::e2e

namespace virk::e2e {
namespace {

// A Spin program that starts its cog through the kernel object runs as compiled: the debugged cog
// has the PAR the program gave it (the mailbox, the first long of VAR) and its code after the stub.
TEST(SimulateProgram, TheMailboxExampleRunsWithItsRealPar) {
  TempDir dir;
  const CliResult r =
      RunCli(dir.Path(), {"--simulate", VIRK_SOURCE_DIR "/examples/mailbox.spin", "info", "registers"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // VAR, and with it the mailbox, starts where the image ends; the kernel object's size sets it.
  const std::string compiled = "Spin program compiled (";
  const std::size_t at = r.err.find(compiled);
  ASSERT_NE(at, std::string::npos) << r.err;
  const int imageBytes = std::stoi(r.err.substr(at + compiled.size()));
  EXPECT_NE(r.err.find(std::to_string(imageBytes) + " bytes, 2 objects)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("@$1C in MainRAM\n"), std::string::npos) << r.out;
  char par[40];
  std::snprintf(par, sizeof par, "PAR\t$%08X\t%d\n", imageBytes, imageBytes);
  EXPECT_NE(r.out.find(par), std::string::npos) << r.out;
}

}  // namespace
}  // namespace virk::e2e
