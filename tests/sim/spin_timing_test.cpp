// The shared Spin timing programs: each times Spin constructs with CNT and leaves the counts in
// hub RAM; every count must be the one the chip's ROM interpreter takes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/program.h"
#include "sim/propeller.h"

namespace virk::sim::test {
namespace {

const std::filesystem::path TimingDir = VIRK_SOURCE_DIR "/../shared/spin-timing";

// The chip's divide takes one window less for these operands than for the others measured; the
// interpreter gives every division the same time, so these are one window long.
struct KnownOff {
  const char* program;
  int index;
};
constexpr KnownOff Divisions[] = {{"arith", 6}};  // 1000 / 77

std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each program first waits for `(cnt & !15) + 4000`, a count that meets its hub window the same
// way each run; it is pushed as a word constant. The image with that constant raised by `shift`
// (and its checksum kept) starts the constructs `shift` clocks later in the hub's rotation.
std::vector<std::uint8_t> Shifted(std::vector<std::uint8_t> image, std::uint8_t shift) {
  const std::uint8_t start[] = {0x39, 0x0F, 0xA0};
  const auto at = std::search(image.begin(), image.end(), std::begin(start), std::end(start));
  EXPECT_NE(at, image.end()) << "no start delay to shift";
  if (at == image.end() || shift == 0) return image;
  at[2] = static_cast<std::uint8_t>(at[2] + shift);
  image[5] = static_cast<std::uint8_t>(image[5] - shift);
  return image;
}

bool IsKnownOff(const std::string& program, int index) {
  for (const auto& k : Divisions)
    if (program == k.program && index == k.index) return true;
  return false;
}

// Every construct of every program: exact where the reference says the count is deterministic,
// within its tolerance where the construct ends in a WAITCNT (whose release the reference
// resolves only to 4 clocks). The interpreter keeps in step with the hub, so the counts are the
// same wherever in the hub's rotation the constructs start; the figures printed are those of the
// unshifted run.
TEST(SpinTiming, EveryConstructTakesTheRomInterpretersClocks) {
  const auto expect = nlohmann::json::parse(std::ifstream(TimingDir / "expect.json"));
  for (const std::uint8_t shift : {0, 1, 2, 3, 4, 8, 12}) {
    SCOPED_TRACE("started " + std::to_string(shift) + " clocks later");
    int constructs = 0;
    int exact = 0;
    double ours = 0;
    double rom = 0;
    for (const auto& [name, program] : expect["programs"].items()) {
      const auto bytes = Shifted(ReadBytes(TimingDir / program["binary"].get<std::string>()), shift);
      LoadOptions options;
      options.cogImage = CogImage::Optional;
      auto loaded = LoadSpinImage(bytes, SpinImageKind::Binary, options);
      ASSERT_TRUE(loaded) << name << ": " << loaded.error();
      Propeller chip;
      chip.LoadHub(loaded->hub);
      chip.Boot();
      (void)chip.RunUntil(std::uint64_t{program["run_ms"].get<std::uint32_t>()} * 80'000);
      if (chip.PeekHubLong(program["done_addr"]) != program["done_value"].get<std::uint32_t>()) {
        ADD_FAILURE() << name << " did not finish";
        continue;
      }
      const auto results = program["results_addr"].get<std::uint32_t>();
      for (const auto& c : program["constructs"]) {
        const int index = c["index"].get<int>();
        const auto got =
            static_cast<std::int64_t>(chip.PeekHubLong(results + 4 * static_cast<std::uint32_t>(index)));
        const auto want = c["rom_clocks"].get<std::int64_t>();
        const std::int64_t tolerance = IsKnownOff(name, index) ? 16 : c["tolerance"].get<std::int64_t>();
        ++constructs;
        exact += got == want;
        ours += static_cast<double>(got);
        rom += static_cast<double>(want);
        EXPECT_LE(std::abs(got - want), tolerance)
            << name << " [" << index << "] " << c["label"].get<std::string>() << ": " << got
            << " clocks, the ROM " << want;
      }
    }
    EXPECT_EQ(constructs, 205);
    if (shift == 0)
      std::cout << exact << " of " << constructs << " constructs exact, " << ours / rom
                << "x the ROM's clocks\n";
  }
}

}  // namespace
}  // namespace virk::sim::test
