// Faults as a Spin user meets them: FILE:LINE:COLUMN: error: TEXT, and no image.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spinc/compiler.h"

namespace virk::spinc {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder named after it, so that tests run side by side do not write over each
// other's sources.
class SpinErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() /
        ("virk_spinc_errors_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was cut short may have left its files here, and a leftover source could be found
    // as an object.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Write(const std::string& name, const std::string& text) {
    // Binary keeps the line ends as given on every platform; the temporary stream closes before
    // the compiler opens the file.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  fs::path dir_;
};

struct Case {
  const char* what;
  const char* source;
  const char* expected;  // after "top.spin:"
};

TEST_F(SpinErrors, EachFaultNamesItsPlace) {
  // Lines and columns count from 1: in "  x := y + 1" the y stands in column 8. In the last case
  // the hub's 8192 longs less the 8183 left make 9: 7 for the 28 bytes of program and 2 for the
  // stack marks.
  const std::vector<Case> cases = {
      {"undefined name", "PUB main\n  frob := 1\n", "2:3: error: undefined symbol frob"},
      {"undefined in an expression", "PUB main | x\n  x := y + 1\n", "2:8: error: undefined symbol y"},
      {"no expression", "PUB main | x\n  x :=\n", "2:7: error: expected an expression"},
      {"open parenthesis", "PUB main | x\n  x := (1 + 2\n", "2:14: error: expected \")\""},
      {"case item without colon", "PUB main | x\n  case x\n    1 x := 2\n", "3:7: error: expected \":\""},
      {"wrong argument count", "PUB main\n  f(1, 2)\nPRI f(a)\n",
       "2:3: error: method takes 1 parameter, not 2"},
      {"quit outside a loop", "PUB main\n  quit\n", "2:3: error: QUIT outside of a REPEAT"},
      {"open string in a method", "PUB main | x\n  x := \"A\n",
       "2:8: error: string is not closed on its line"},
      {"constant too large", "CON\n  big = 99999999999\nPUB main\n",
       "2:9: error: constant does not fit in 32 bits"},
      {"no public method", "PRI main\n", "1:1: error: the top object has no PUB method"},
      {"variables past the hub", "VAR\n  long a[8185]\nPUB main\n",
       "1:1: error: the program is 28 bytes with 32740 bytes of variables, more than the 32768 bytes of hub "
       "RAM"},
      {"stack space short", "CON\n  _stack = 9000\nPUB main\n",
       "1:1: error: stack space short: _STACK and _FREE ask for 9000 longs, the program leaves 8183"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the same top.spin, since opening the stream truncates the file.
    const fs::path top = Write("top.spin", c.source);
    const auto result = CompileFile(top);
    ASSERT_FALSE(result.has_value());
    // The whole text is compared, path included, so a second message or a changed position fails
    // as well.
    EXPECT_EQ(result.error().Text(), top.string() + ":" + c.expected);
  }
}

TEST_F(SpinErrors, AMissingObjectNamesTheFoldersSearched) {
  const fs::path library = dir_ / "lib";
  // The folder exists but is empty. The message must list the source's own folder first and then
  // the library, in the order searched.
  fs::create_directories(library);
  const fs::path top = Write("top.spin", "OBJ\n  a : \"absent\"\nPUB main\n");
  CompileOptions options;
  options.libraries.push_back(library);
  const auto result = CompileFile(top, options);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(), top.string() + ":2:3: error: object file not found: absent (searched " +
                                       dir_.string() + ", " + library.string() + ")");
}

TEST_F(SpinErrors, ACircleOfObjectsIsRefused) {
  Write("a.spin", "OBJ\n  b : \"b\"\nPUB go\n");
  Write("b.spin", "OBJ\n  a : \"a\"\nPUB go\n");
  const fs::path top = Write("top.spin", "OBJ\n  a : \"a\"\nPUB main\n  a.go\n");
  const auto result = CompileFile(top);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().Text(),
            (dir_ / "b.spin").string() + ":2:3: error: circular object reference: a.spin");
}

TEST_F(SpinErrors, TooManyMethods) {
  std::string source = "PUB main\n";
  for (int i = 0; i < 255; ++i) source += "PRI m" + std::to_string(i) + "\n";
  const auto result = CompileFile(Write("top.spin", source));
  ASSERT_FALSE(result.has_value());
  EXPECT_NE(result.error().Text().find(":256:5: error: too many methods"), std::string::npos)
      << result.error().Text();
}

// A child found in a library folder compiles, and the first folder that holds it wins.
TEST_F(SpinErrors, ChildrenAreFoundInTheLibrariesInOrder) {
  const fs::path first = dir_ / "first";
  const fs::path second = dir_ / "second";
  fs::create_directories(first);
  fs::create_directories(second);
  std::ofstream(first / "kid.spin") << "CON\n  K = 1\nPUB go\n";
  std::ofstream(second / "kid.spin") << "CON\n  K = 2\nPUB go\n";
  const fs::path top = Write("top.spin", "OBJ\n  kid : \"kid\"\nPUB main | x\n  x := kid#K\n");
  CompileOptions options;
  // Both folders hold a kid.spin and only the value of K tells them apart, so the constant
  // compiled into main shows which one was taken.
  options.libraries = {first, second};
  const auto result = CompileFile(top, options);
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  // main: push 1 ($36), pop local x ($65), return ($32).
  const auto& b = result->binary;
  // The top object starts at $10 with one header long; the method table follows at $14, and the
  // low word of its first entry is the offset of main's code from the start of the object.
  const std::size_t code = 0x10 + (b[0x14] | b[0x15] << 8);
  // With the second folder's K = 2 another opcode would stand here, as $36 pushes 1.
  EXPECT_EQ(b[code], 0x36);
}

}  // namespace
}  // namespace virk::spinc
