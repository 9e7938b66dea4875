// The files the programs write: never over the source they were made from, and whole or not at all.
#include "files/write_file.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "e2e_support.h"

namespace virk::test {
namespace {

namespace fs = std::filesystem;
using e2e::CliResult;
using e2e::RunCli;
using e2e::TempDir;

// Two instructions assemble to two longs, 8 bytes: the size expected of v.dat below, and more than
// the 4-byte limit in the failing write.
constexpr const char* Source = "DAT\n org 0\nentry mov 1, 2\n jmp #entry\n";

// Binary mode and raw stream iterators keep every byte, line ends included. A file that cannot be
// opened gives an empty string rather than an exception, so a missing output shows up as a failed
// comparison.
std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Names in the folder beside path's other than the ones given: a temporary left behind.
std::vector<std::string> Leftovers(const fs::path& folder, const std::vector<std::string>& known) {
  std::vector<std::string> extra;
  // Looks at this folder alone, not below it, and in no fixed order; the callers expect an empty
  // result, so order does not matter to them.
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (std::find(known.begin(), known.end(), name) == known.end()) extra.push_back(name);
  }
  return extra;
}

TEST(OutputFiles, AnOutputThatIsTheSourceIsRefusedByEveryName) {
  TempDir dir;
  dir.Write("v.spin", Source);
  fs::create_symlink("v.spin", dir.Path() / "link.spin");
  // A hard link has no target to resolve: only the file's identity, not its path, shows that
  // hard.spin and v.spin are one file.
  fs::create_hard_link(dir.Path() / "v.spin", dir.Path() / "hard.spin");
  const std::string absolute = (dir.Path() / "v.spin").string();
  const std::vector<std::vector<std::string>> runs = {
      {"asm", "v.spin", "-o", "v.spin"},       {"asm", "v.spin", "-o", "./v.spin"},
      {"asm", "v.spin", "-o", absolute},       {"asm", "v.spin", "-o", "link.spin"},
      {"asm", "link.spin", "-o", "hard.spin"}, {"asm", "v.spin", "--symbols", "-o", "v.spin"},
      {"build", "v.spin", "-o", "v.spin"},     {"build", "hard.spin", "-o", "link.spin"},
  };
  for (const auto& args : runs) {
    const CliResult r = RunCli(dir.Path(), args, {}, 20000);
    SCOPED_TRACE(args[0] + " " + args[1] + " -o " + args.back());
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("is the source"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // Checked after each run, because all the runs share this one file and damage by one would
    // otherwise be blamed on a later one.
    EXPECT_EQ(ReadBytes(dir.Path() / "v.spin"), Source);
  }
  // Another name is written as before.
  const CliResult other = RunCli(dir.Path(), {"asm", "v.spin", "-o", "v.dat"}, {}, 20000);
  EXPECT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(ReadBytes(dir.Path() / "v.dat").size(), 8u);
}

TEST(OutputFiles, TheHubDumpIsNotWrittenOverTheProgram) {
  TempDir dir;
  const CliResult built = RunCli(
      dir.Path(), {"build", VIRK_SOURCE_DIR "/examples/blink.spin", "-o", "counter.binary"}, {}, 20000);
  ASSERT_EQ(built.exitCode, 0) << built.err;
  // Taken before any dump, as the reference that shows the program file unchanged after each
  // refusal.
  const std::string image = ReadBytes(dir.Path() / "counter.binary");
  fs::create_symlink("counter.binary", dir.Path() / "dump.bin");

  for (const char* dump : {"counter.binary", "dump.bin"}) {
    e2e::Process target(dir.Path(),
                        {e2e::TargetPath(), "--run-for", "10", "--dump-hub", dump, "counter.binary"});
    const CliResult r = target.Finish(20000);
    EXPECT_EQ(r.exitCode, 2) << dump << ": " << r.err;
    EXPECT_NE(r.err.find("is PROGRAM itself"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path() / "counter.binary"), image) << dump;
  }
  e2e::Process target(dir.Path(),
                      {e2e::TargetPath(), "--run-for", "10", "--dump-hub", "hub.bin", "counter.binary"});
  EXPECT_EQ(target.Finish(20000).exitCode, 0);
  // The dump is the whole 32 KB of hub RAM, 32 * 1024 = 32768 bytes, however small the program.
  EXPECT_EQ(ReadBytes(dir.Path() / "hub.bin").size(), 32768u);
}

// A file size limit makes the write fail part of the way, as a full disk does.
class SizeLimit {
 public:
  explicit SizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // SIGXFSZ ends a process by default. Ignored, it lets the write fail with an error instead,
    // and an ignored signal stays ignored across exec, so the child sees the same. It is set
    // before the limit drops.
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    // Lowers the soft limit alone; with the hard limit untouched, the destructor may raise it
    // again without privileges.
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~SizeLimit() {
    // The reverse of the constructor's order: the limit goes back up before the signal can be
    // deadly again.
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  // A copy would restore the limit and the handler a second time, perhaps in the middle of another
  // limit's life.
  SizeLimit(const SizeLimit&) = delete;
  SizeLimit& operator=(const SizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

TEST(OutputFiles, AWriteThatFailsLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  dir.Write("v.spin", Source);
  const fs::path path = dir.Write("out.dat", "old");
  CliResult r;
  {
    // virk-cli inherits the limit: its eight bytes do not fit.
    const SizeLimit limit(4);
    // The result is declared outside the block so that the checks, and whatever the test program
    // itself writes, run with the limit lifted.
    r = RunCli(dir.Path(), {"asm", "v.spin", "-o", "out.dat"}, {}, 20000);
  }
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("Error: cannot write out.dat: "), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Leftovers(dir.Path(), {"v.spin", "out.dat"}), std::vector<std::string>{});
}

TEST(OutputFiles, AWriteReplacesTheFileAndKeepsItsLinksAndMode) {
  TempDir dir;
  const fs::path path = dir.Write("out.dat", "old");
  // Mode 0640 differs from the 0600 or 0644 a newly created file commonly gets, so a replacement
  // that lost the old mode would be noticed.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("out.dat", dir.Path() / "link.dat");
  const std::vector<std::uint8_t> bytes = {'n', 'e', 'w'};
  ASSERT_TRUE(WriteFileReplacing((dir.Path() / "link.dat").string(), bytes));
  // Renaming a new file onto the link's own name would turn the link into a regular file and leave
  // out.dat old.
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.dat"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // A new file in a folder that is not there fails, and says so.
  const auto missing = WriteFileReplacing((dir.Path() / "none" / "x.dat").string(), bytes);
  EXPECT_FALSE(missing);
  // Covers both writes: a temporary from the first, or a folder "none" created by the second,
  // would be listed here.
  EXPECT_EQ(Leftovers(dir.Path(), {"out.dat", "link.dat"}), std::vector<std::string>{});
}

TEST(OutputFiles, SameFileFollowsLinksAndNeedsBothToExist) {
  TempDir dir;
  const fs::path a = dir.Write("a", "x");
  // Same content as "a", so a comparison by bytes would wrongly match the two.
  dir.Write("b", "x");
  fs::create_hard_link(a, dir.Path() / "hard");
  const std::string d = dir.Path().string() + "/";
  EXPECT_TRUE(IsSameFile(d + "a", d + "hard"));
  EXPECT_TRUE(IsSameFile(d + "a", d + "./a"));
  EXPECT_FALSE(IsSameFile(d + "a", d + "b"));
  EXPECT_FALSE(IsSameFile(d + "a", d + "missing"));
  // Equal path strings are not enough: with no file there, the answer is false.
  EXPECT_FALSE(IsSameFile(d + "missing", d + "missing"));
}

}  // namespace
}  // namespace virk::test
