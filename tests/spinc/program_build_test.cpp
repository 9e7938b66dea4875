// The one build every entry point boots: which sources keep the boot method's image, which are
// compiled as written, and how a source that makes neither says why.
#include "spinc/program_build.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace virk::spinc {
namespace {

namespace fs = std::filesystem;

// The twelve zeros fill cog addresses 0 to 11, so entry lies at 12. The text starts with its own
// section word and can be appended to Spin methods as it is.
constexpr const char* KernelLongs =
    "DAT\n org 0\nkernel long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\nentry jmp #entry\n";
// The same program without the room in front: entry is at 0.
constexpr const char* NoKernelLongs = "DAT\n org 0\nentry jmp #entry\n";

class ProgramBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("virk_program_build_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // The sources below name virk_debug but do not write it into dir_; this option is what leads
    // the build to it.
    options_.kernelFolder = VIRK_SOURCE_DIR "/kernel";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Returns the path so that the call can stand inside BuildProgram; a second call with the same
  // name replaces the file.
  fs::path Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }

  fs::path dir_;
  CompileOptions options_;
};

TEST_F(ProgramBuildTest, OneObjectWithTheKernelLongsKeepsTheBootMethodAndAProgramOfObjectsIsCompiled) {
  struct Case {
    const char* what;
    std::string source;
    BuildKind kind;
  };
  // The second and third cases differ only in the kernel longs, the second and fourth in the
  // object section and the call into it. So each condition is seen to change the kind by itself:
  // the boot method is kept only with the kernel longs and without objects.
  const Case cases[] = {
      {"DAT alone", KernelLongs, BuildKind::BootMethod},
      {"Spin methods and the kernel longs", std::string("PUB start\n  cognew(@entry, 0)\n") + KernelLongs,
       BuildKind::BootMethod},
      {"Spin methods without the kernel longs",
       std::string("PUB start\n  cognew(@entry, 0)\n") + NoKernelLongs, BuildKind::Compiled},
      {"the kernel object",
       std::string("OBJ\n  debug : \"virk_debug\"\nPUB start\n  debug.start(@kernel, 0)\n") + KernelLongs,
       BuildKind::Compiled},
  };
  for (const Case& c : cases) {
    const auto built = BuildProgram(Write("top.spin", c.source), options_);
    ASSERT_TRUE(built) << c.what << ": " << built.error().Text();
    EXPECT_EQ(built->kind, c.kind) << c.what;
    // A build carries a field for each kind of image; binary must be a copy of the one that kind
    // selects.
    const std::vector<std::uint8_t>& image =
        c.kind == BuildKind::Compiled ? built->compiled.binary : built->bootImage.bytes;
    EXPECT_EQ(built->binary, image) << c.what;
    // The compiled image is the compiler's own, byte for byte.
    if (c.kind == BuildKind::Compiled) {
      // Compiled again from the same file and options, so the build may add or change nothing on
      // the way.
      EXPECT_EQ(built->binary, CompileFile(dir_ / "top.spin", options_)->binary) << c.what;
    }
  }
}

TEST_F(ProgramBuildTest, ASourceThatMakesNoImageSaysWhy) {
  struct Case {
    const char* what;
    std::string source;
    // 0 where the reason belongs to no line of the source, as with a layout that does not fit or a
    // file that cannot be read.
    int line;
    // Left empty where only the line matters; the message is then not compared.
    std::string message;
  };
  const Case cases[] = {
      // Without Spin methods the boot image's reason, not the compiler's.
      {"DAT without the kernel longs", NoKernelLongs, 0,
       "the first org must begin with twelve longs of 0 for the debug kernel"},
      {"a Spin fault in a program of objects",
       std::string("OBJ\n  debug : \"virk_debug\"\nPUB start\n  debug.start(@kernel,\n") + KernelLongs, 4,
       ""},
  };
  for (const Case& c : cases) {
    const auto built = BuildProgram(Write("top.spin", c.source), options_);
    ASSERT_FALSE(built) << c.what;
    EXPECT_EQ(built.error().line, c.line) << c.what << ": " << built.error().Text();
    if (!c.message.empty()) {
      EXPECT_EQ(built.error().message, c.message) << c.what;
    }
  }
  // This file is not written. With no line to point to, the message itself has to name it.
  const auto missing = BuildProgram(dir_ / "none.spin", options_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().line, 0);
  EXPECT_NE(missing.error().message.find("none.spin"), std::string::npos) << missing.error().message;
}

}  // namespace
}  // namespace virk::spinc
