// The shared Spin test programs: each is booted and run by `virk-target --run-for` and must leave
// the results its expect file lists in hub RAM.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "target_process.h"

namespace virk::sim::test {
namespace {

const std::filesystem::path ProgramDir = VIRK_SOURCE_DIR "/../shared/spin-tests";

std::vector<std::string> ProgramNames() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(ProgramDir, ec)) {
    const std::string file = e.path().filename().string();
    const std::string suffix = ".expect.json";
    if (file.size() > suffix.size() && file.ends_with(suffix))
      names.push_back(file.substr(0, file.size() - suffix.size()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Item(const std::vector<std::uint8_t>& hub, std::uint32_t address, std::uint32_t size) {
  std::uint32_t v = 0;
  for (std::uint32_t i = 0; i < size; ++i) v |= std::uint32_t{hub.at(address + i)} << (8 * i);
  return v;
}

class SpinProgram : public ::testing::TestWithParam<std::string> {};

TEST(SpinPrograms, AllFourteenAreThere) { EXPECT_EQ(ProgramNames().size(), 14u) << ProgramDir; }

TEST_P(SpinProgram, LeavesTheExpectedResults) {
  const auto expect = nlohmann::json::parse(std::ifstream(ProgramDir / (GetParam() + ".expect.json")));
  TempDir dir;
  const auto dump = dir.Path() / "hub.bin";
  TargetProcess target({"--run-for", std::to_string(expect["run_ms"].get<int>()), "--dump-hub", dump.string(),
                        (ProgramDir / expect["binary"].get<std::string>()).string()});
  ASSERT_EQ(target.Wait(), 0) << target.Stderr();
  const auto hub = ReadBytes(dump);
  ASSERT_EQ(hub.size(), 0x8000u);

  const auto& done = expect["done"];
  ASSERT_EQ(Item(hub, done["addr"], 4), done["value"].get<std::uint32_t>()) << "the program did not finish";
  for (const auto& check : expect["checks"]) {
    const auto size = check["size"].get<std::uint32_t>();
    const auto address = check["addr"].get<std::uint32_t>();
    std::vector<std::uint32_t> got;
    for (std::uint32_t i = 0; i < check["count"].get<std::uint32_t>(); ++i)
      got.push_back(Item(hub, address + i * size, size));
    EXPECT_EQ(got, check["values"].get<std::vector<std::uint32_t>>()) << check["what"].get<std::string>();
  }
}

// A program that cannot be booted ends the run at once with exit code 2 and a message.
TEST(SpinPrograms, RunForRefusesWhatItCannotBoot) {
  TempDir dir;
  const auto cogImage = dir.Write("cog.bin", std::vector<std::uint8_t>(2048, 0));
  const auto truncated = dir.Write("short.binary", std::vector<std::uint8_t>(10, 0));
  for (const auto& [path, reason] :
       {std::pair{cogImage, "boots a Spin image"}, std::pair{truncated, "truncated"}}) {
    TargetProcess target({"--run-for", "10", path.string()});
    EXPECT_EQ(target.Wait(), 2) << path;
    EXPECT_NE(target.Stderr().find(reason), std::string::npos) << path;
  }
}

INSTANTIATE_TEST_SUITE_P(Shared, SpinProgram, ::testing::ValuesIn(ProgramNames()),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace virk::sim::test
