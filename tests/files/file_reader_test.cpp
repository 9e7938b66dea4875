// Every file the programs read, given a directory, a FIFO, a device, a huge file,
// a link and a file that cannot be read: a message that says which, never a wait,
// an abort or a read until memory runs out.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "asm/assembler.h"
#include "e2e_support.h"
#include "files/read_file.h"
#include "platform/headless/headless.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/settings.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "sim/program.h"

namespace virk::test {
namespace {

namespace fs = std::filesystem;
using e2e::CliResult;
using e2e::RunCli;

constexpr const char* GoodSource = "DAT\n org 0\n mov 1, 2\n";

struct Kind {
  const char* name;                // the file is NAME.spin in the test's directory
  std::optional<FileError> error;  // nothing: the file reads
  const char* message;             // after the path
};

// "link" leads to a good file and reads as one.
const Kind Kinds[] = {
    {"directory", FileError::Directory, " is a directory"},
    {"fifo", FileError::NotRegular, " is not a regular file"},
    {"device", FileError::NotRegular, " is not a regular file"},
    {"huge", FileError::TooLarge, " is too large (4194305 bytes)"},
    {"loop", FileError::Unreadable, ""},
    {"missing", FileError::NotFound, ""},
    {"link", std::nullopt, ""},
};

class SpecialFiles : public ::testing::Test {
 protected:
  SpecialFiles() {
    const fs::path& d = dir.Path();
    dir.Write("good.spin", GoodSource);
    fs::create_directory(d / "directory.spin");
    EXPECT_EQ(mkfifo((d / "fifo.spin").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", d / "device.spin");
    // Sparse: one byte past the limit costs no disk.
    const int fd = open((d / "huge.spin").c_str(), O_CREAT | O_WRONLY, 0600);
    EXPECT_EQ(ftruncate(fd, static_cast<off_t>(TextFileLimit + 1)), 0);
    close(fd);
    fs::create_symlink("loop.spin", d / "loop.spin");  // even root cannot read through it
    fs::create_symlink("good.spin", d / "link.spin");
  }

  std::string PathOf(const Kind& kind) const { return (dir.Path() / kind.name).string() + ".spin"; }

  // What any reader says about the file of this kind.
  std::string Message(const Kind& kind) const {
    const std::string path = PathOf(kind);
    if (kind.error == FileError::NotFound) return "File not found: " + path;
    if (kind.error == FileError::Unreadable)
      return "Cannot read " + path + ": Too many levels of symbolic links";
    return path + kind.message;
  }

  e2e::TempDir dir;
};

TEST_F(SpecialFiles, TheReaderNamesEachKind) {
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    const FileContents contents = ReadRegularFile(PathOf(kind));
    if (!kind.error) {
      ASSERT_TRUE(contents) << contents.error().Message(PathOf(kind));
      EXPECT_EQ(*contents, GoodSource);
    } else {
      ASSERT_FALSE(contents);
      EXPECT_EQ(contents.error().kind, kind.error);
      EXPECT_EQ(contents.error().Message(PathOf(kind)), Message(kind));
    }
  }
  // A limit of the caller's own, and a file exactly at it.
  EXPECT_EQ(ReadRegularFile(PathOf(Kinds[6]), 5).error().kind, FileError::TooLarge);
  EXPECT_TRUE(ReadRegularFile(PathOf(Kinds[6]), std::string(GoodSource).size()));
  if (geteuid() != 0) {  // root reads whatever the mode says
    const std::string locked = dir.Write("locked", "x").string();
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    EXPECT_EQ(ReadRegularFile(locked).error().Message(locked),
              "Cannot read " + locked + ": Permission denied");
  }
}

TEST_F(SpecialFiles, TheListingLoadSaysWhyAndKeepsTheListing) {
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    Session s;
    s.state.sourcePath = (dir.Path() / "good.spin").string();
    LoadListing(s);
    const int rows = s.listing.RowCount();
    s.state.sourcePath = PathOf(kind);
    LoadListing(s);
    EXPECT_EQ(s.listing.RowCount(), rows);
    if (kind.error) {
      EXPECT_EQ(s.ui.Status(1), Message(kind));
    }
  }
}

TEST_F(SpecialFiles, TheAssemblerSaysWhyForASourceAndForAnObject) {
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    const pasm::AssembleResult own = pasm::AssembleFile(PathOf(kind));
    const pasm::AssembleResult parent = pasm::Assemble(
        std::string("OBJ\n  c : \"") + kind.name + "\"\nDAT\n  long c#K\n", "parent.spin", dir.Path());
    if (!kind.error) {
      EXPECT_TRUE(own.has_value());
      continue;
    }
    ASSERT_TRUE(!own.has_value());
    EXPECT_EQ(own.error().message, Message(kind));
    ASSERT_TRUE(!parent.has_value());
    const std::string why = kind.error == FileError::NotFound ? "" : ": " + Message(kind);
    EXPECT_EQ(parent.error().message, "cannot resolve object constant c#K" + why);
  }
}

TEST_F(SpecialFiles, TheProgramLoaderSaysWhy) {
  for (const Kind& kind : Kinds) {
    if (!kind.error) continue;
    SCOPED_TRACE(kind.name);
    const sim::ProgramLoad loaded = sim::LoadProgramFile(PathOf(kind), {});
    EXPECT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), Message(kind));
  }
}

TEST_F(SpecialFiles, SettingsThatCannotBeReadAreNamedAtStartUp) {
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  for (const Kind& kind : Kinds) {
    SCOPED_TRACE(kind.name);
    fs::remove(SettingsFileName);
    fs::create_symlink(PathOf(kind), SettingsFileName);
    Session s;
    HeadlessWindows windows;
    SystemClock clock;
    s.services.windows = &windows;
    s.services.clock = &clock;
    StartUp(s);
    // Without a file (a link to nothing) it is a first start: how to begin.
    std::string want = kind.error == FileError::NotFound ? HowToConnectText : "Press F2 to connect";
    if (kind.error && kind.error != FileError::NotFound)
      want = "Settings not read: " + ReadRegularFile(SettingsFileName).error().Message(SettingsFileName);
    EXPECT_EQ(s.ui.Status(1), want);
  }
  fs::current_path(previous);
}

// The programs themselves, each with the files it reads from the command line.
TEST_F(SpecialFiles, TheCommandLineProgramsSayWhy) {
  for (const Kind& kind : Kinds) {
    if (!kind.error) continue;
    SCOPED_TRACE(kind.name);
    const std::string path = PathOf(kind);
    const std::string good = (dir.Path() / "good.spin").string();
    const std::string message = Message(kind);
    struct Run {
      std::vector<std::string> args;
      std::string err;
    };
    const Run runs[] = {
        {{"listing", path}, message + "\n"},
        {{"listing", "--cog", path, good}, "Error: " + message + "\n"},
        {{"--script", path, "state"}, "Error: " + message + "\n"},
        {{"asm", path}, path + ":0:0: error: " + message + "\n"},
    };
    for (const Run& run : runs) {
      SCOPED_TRACE(run.args.front());
      const CliResult r = RunCli(dir.Path(), run.args, {}, 20000);
      EXPECT_NE(r.exitCode, 0);
      EXPECT_EQ(r.err, run.err);
    }
    e2e::Process target(dir.Path(), {e2e::TargetPath(), path});
    const CliResult t = target.Finish(20000);
    EXPECT_EQ(t.exitCode, 2);
    EXPECT_NE(t.err.find(message), std::string::npos) << t.err;
  }
}

}  // namespace
}  // namespace virk::test
