// What only the simulated board shows, through virk-cli: all eight cogs.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "e2e/e2e_support.h"
#include "e2e/exec_programs.h"

namespace virk::e2e {
namespace {

TEST(SimulatedBoardCli, CogsTellsEachCogHeldRunningAndWaiting) {
  TempDir dir;
  // The blink example under the simulator's own kernel: cog 1 is the debugged cog, its loop's
  // WAITCNT (at 16) holds it half a second at a time.
  const CliResult r =
      RunCli(dir.Path(), {"--simulate", VIRK_SOURCE_DIR "/examples/blink.spin", "--kernel", "native"},
             "cogs\nrun\nwait 300\ncogs\nstop\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string off =
      "2\toff\t-\tstopped\n3\toff\t-\tstopped\n4\toff\t-\tstopped\n5\toff\t-\tstopped\n"
      "6\toff\t-\tstopped\n7\toff\t-\tstopped\n";
  const std::string held = "0\tROM\t-\trunning\n1\tPASM\t00C\theld\n" + off;
  ASSERT_EQ(r.out.substr(0, held.size()), held) << r.out;
  const std::string waiting = r.out.substr(held.size());
  EXPECT_EQ(waiting.rfind("0\tROM\t-\trunning\n1\tPASM\t010\twaitcnt $", 0), 0u) << waiting;
  EXPECT_NE(waiting.find("\n" + off), std::string::npos) << waiting;
}

TEST(SimulatedBoardCli, OnARealBoardEachCommandSaysWhyNot) {
  TempDir dir;
  for (const char* command : {"cogs", "profile", "profile on"}) {
    const CliResult r = RunCli(dir.Path(), {}, std::string(command) + "\n");
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, "Error: Only a simulated board shows this: File > Simulate...\n") << command;
  }
}

// blink.spin's cog addresses under the simulator's own kernel.
constexpr int Entry = 12, Loop = 15, Waitcnt = 16, CountUp = 17, Back = 18;

std::string Hex3(int address) {
  char text[8];
  std::snprintf(text, sizeof text, "%03X", address);
  return text;
}

// The counts of the addresses that ran; a break the debugger planted is none of the program's,
// and the word it stands for counts once, when the run goes on through it.
TEST(SimulatedBoardCli, ProfileCountsEachInstructionOnceAcrossBreaks) {
  TempDir dir;
  const std::string source = VIRK_SOURCE_DIR "/examples/blink.spin";
  std::ifstream file(source);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int countUpRow = RowOf(text, "add       count");
  ASSERT_GT(countUpRow, 0);
  const CliResult r = RunCli(
      dir.Path(), {"--simulate", source, "--kernel", "native"},
      "profile on\nselect " + std::to_string(countUpRow) +
          "\ntoggle-bp\nrun\nwait\nrun\nwait\nrun\nwait\nprofile\nprofile reset\nprofile\nprofile off\n");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // A run from the break steps its word first and stops after it; the third run goes round the
  // loop to the break again. The second "profile", after the reset, prints nothing.
  std::map<int, std::pair<std::uint64_t, std::uint64_t>> counts;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    unsigned address = 0;
    unsigned long long count = 0, clocks = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%x\t%llu\t%llu", &address, &count, &clocks), 3) << line;
    ASSERT_EQ(line,
              Hex3(static_cast<int>(address)) + "\t" + std::to_string(count) + "\t" + std::to_string(clocks));
    counts[static_cast<int>(address)] = {count, clocks};
  }
  // mov, mov, add once; the loop's XOR and WAITCNT twice, the ADD at the break and the JMP once.
  const std::map<int, std::uint64_t> expected = {{Entry, 1},   {Entry + 1, 1}, {Entry + 2, 1}, {Loop, 2},
                                                 {Waitcnt, 2}, {CountUp, 1},   {Back, 1}};
  ASSERT_EQ(counts.size(), expected.size()) << r.out;
  for (const auto& [address, count] : expected) {
    EXPECT_EQ(counts[address].first, count) << address;
    if (address != Waitcnt) {
      EXPECT_EQ(counts[address].second, 4 * count) << address;
    }
  }
  // The first WAITCNT waits out the delay of 40 000 000 clocks less the entry's few; the second
  // less the time the cog was held, while the counter ran on (the sim's tests hold the exact
  // rules).
  EXPECT_GT(counts[Waitcnt].second, 40'000'000u) << r.out;
  EXPECT_LE(counts[Waitcnt].second, 2 * 40'000'000u) << r.out;
}

// The same count under either kernel: the program's own kernel starts the cog from its stub, and
// the profile names that cog as the simulator's kernel names its own.
class SimulatedBoardKernels : public ::testing::TestWithParam<const char*> {};

// From the start to a break after the subroutine's return, a run that steps the break's word, and
// one that goes round the loop to the break again: the subroutine's loop runs ten times a call.
TEST_P(SimulatedBoardKernels, ProfileOfTheDebuggedCogNamesWhatRanThere) {
  TempDir dir;
  const std::string source = VIRK_SOURCE_DIR "/examples/subroutine.spin";
  std::ifstream file(source);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const int shiftRow = RowOf(text, "shl       total");
  ASSERT_GT(shiftRow, 0);
  const CliResult r = RunCli(dir.Path(), {"--simulate", source, "--kernel", GetParam()},
                             "profile on\nselect " + std::to_string(shiftRow) +
                                 "\ntoggle-bp\nrun\nwait\nrun\nwait\nrun\nwait\nprofile\nprofile off\n");
  ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
  std::map<int, std::pair<std::uint64_t, std::uint64_t>> counts;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    unsigned address = 0;
    unsigned long long count = 0, clocks = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "%x\t%llu\t%llu", &address, &count, &clocks), 3) << line;
    counts[static_cast<int>(address)] = {count, clocks};
  }
  // Below 12 runs the program's kernel (its stub, and the words it feeds there to step); at the
  // break the open kernel's planted instruction runs in place, the simulator's does not.
  std::erase_if(counts, [](const auto& entry) { return entry.first < 12 || entry.first == 15; });
  // entry: mov dira; again: mov n, call; shl, mov outa, add, jmp; sum: mov, add, djnz, ret.
  const std::map<int, std::uint64_t> expected = {{12, 1}, {13, 2}, {14, 2},  {16, 1},  {17, 1},
                                                 {18, 1}, {19, 2}, {20, 20}, {21, 20}, {22, 2}};
  ASSERT_EQ(counts.size(), expected.size()) << r.out;
  for (const auto& [address, count] : expected) {
    EXPECT_EQ(counts[address].first, count) << Hex3(address) << "\n" << r.out;
    // A DJNZ that falls through takes 8 clocks, once a call.
    EXPECT_EQ(counts[address].second, 4 * count + (address == 21 ? 4 * 2 : 0)) << Hex3(address);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, SimulatedBoardKernels, ::testing::Values("native", "pasm"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param);
                         });

}  // namespace
}  // namespace virk::e2e
