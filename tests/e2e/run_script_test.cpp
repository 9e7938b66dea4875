// scripts/run.sh as a user without a display runs it: the example's listing from the
// simulated board, with the words the cog holds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"

namespace virk::e2e {
namespace {

TEST(RunScript, WithoutADisplayItPrintsTheListingFromTheSimulatedBoard) {
  // A tree of the script's own: installing and building are stood in for by scripts that
  // do nothing, so that the test never rebuilds the build it runs in.
  TempDir dir;
  const std::filesystem::path tree = dir.Path() / "tree";
  std::filesystem::create_directories(tree / "scripts");
  std::filesystem::copy_file(VIRK_SOURCE_DIR "/scripts/run.sh", tree / "scripts/run.sh");
  for (const char* stub : {"install-deps.sh", "build.sh"})
    std::ofstream(tree / "scripts" / stub) << "# stands in for the real one: nothing to install or build\n";
  std::filesystem::create_directory_symlink(VIRK_BINARY_DIR, tree / "build");
  std::filesystem::create_directory_symlink(VIRK_SOURCE_DIR "/examples", tree / "examples");

  Process run(dir.Path(), {"/usr/bin/env", "-u", "DISPLAY", "bash", (tree / "scripts/run.sh").string()});
  const CliResult r = run.Finish(60000);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("no DISPLAY"), std::string::npos) << r.err;
  const Output out = ParseOutput(r.out);
  ASSERT_EQ(out.listings.size(), 1u) << r.out;

  // The words as VIRK's assembler makes them, least significant byte first.
  const CliResult assembled =
      RunCli(dir.Path(), {"asm", VIRK_SOURCE_DIR "/examples/blink.spin", "-o", "blink.dat"});
  ASSERT_EQ(assembled.exitCode, 0) << assembled.err;
  std::ifstream dat(dir.Path() / "blink.dat", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(dat), {}};
  std::vector<std::uint32_t> image(bytes.size() / 4);
  for (std::size_t i = 0; i < image.size(); ++i)
    for (int b = 3; b >= 0; --b) image[i] = image[i] << 8 | static_cast<unsigned char>(bytes[i * 4 + b]);
  int shown = 0;
  for (std::size_t address = 12; address < image.size(); ++address) {
    const ListingRowOut* row = out.listings[0].RowAt(static_cast<int>(address));
    if (!row) continue;
    ++shown;
    char word[32];
    std::snprintf(word, sizeof word, "%03zX %08X", address, image[address]);
    EXPECT_EQ(row->text0, word) << "the word the cog holds at " << address;
  }
  EXPECT_GT(shown, 5);
}

}  // namespace
}  // namespace virk::e2e
