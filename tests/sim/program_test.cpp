// Loading programs: Spin images, raw cog images, and the errors for broken files.
#include "sim/program.h"

#include <gtest/gtest.h>

#include "spin_image.h"

namespace virk::sim::test {
namespace {

TEST(SpinImage, CogImageComesFromTheTopObjectsDat) {
  const auto image = MakeSpinImage({0x11111111, 0x22222222, 0x33333333}, 96'000'000);
  auto loaded = LoadSpinImage(image, SpinImageKind::Binary, {});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->codeAddress, 0x18u);
  EXPECT_EQ(loaded->cog[0], 0x11111111u);
  EXPECT_EQ(loaded->cog[2], 0x33333333u);
  EXPECT_EQ(loaded->cog[3], 0x32323232u);  // whatever follows in hub RAM
  EXPECT_EQ(loaded->clockFrequency, 96'000'000u);
  EXPECT_EQ(loaded->par, 0u);

  auto moved = LoadSpinImage(image, SpinImageKind::Binary, {.cogOffset = 0x1C, .par = 0x100});
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(moved->cog[0], 0x22222222u);
  EXPECT_EQ(moved->par, 0x100u);
}

TEST(SpinImage, EepromImageIsTheWholeHub) {
  auto image = MakeSpinImage({0xAAAA5555});
  const std::uint32_t dbase = image[10] | image[11] << 8;
  image.resize(0x8000, 0);
  for (std::uint32_t i = 0; i < 8; ++i) image[dbase - 8 + i] = (i % 4 == 2) ? 0xF9 : 0xFF;
  auto loaded = LoadSpinImage(image, SpinImageKind::Eeprom, {});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->cog[0], 0xAAAA5555u);
}

TEST(SpinImage, BrokenImagesAreRefusedWithAReason) {
  const auto good = MakeSpinImage({1, 2, 3});
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    SpinImageKind kind;
    LoadOptions options;
    const char* reason;
  };
  auto with = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  const std::vector<Case> cases = {
      {"too short for a header", {1, 2, 3}, SpinImageKind::Binary, {}, "truncated"},
      {"cut off",
       std::vector<std::uint8_t>(good.begin(), good.end() - 4),
       SpinImageKind::Binary,
       {},
       "truncated"},
      {"bad checksum",
       with(5, static_cast<std::uint8_t>(good[5] + 1)),
       SpinImageKind::Binary,
       {},
       "checksum"},
      {"flipped data byte",
       with(0x18, static_cast<std::uint8_t>(good[0x18] ^ 0x40)),
       SpinImageKind::Binary,
       {},
       "checksum"},
      {"program base", with(6, 0x20), SpinImageKind::Binary, {}, "program base"},
      {"stack beyond hub RAM", with(15, 0x90), SpinImageKind::Binary, {}, "out of order"},
      {"short eeprom", good, SpinImageKind::Eeprom, {}, "truncated"},
      {"cog offset beyond RAM", good, SpinImageKind::Binary, {.cogOffset = 0x8000}, "cog offset"},
      {"unaligned cog offset", good, SpinImageKind::Binary, {.cogOffset = 0x19}, "cog offset"},
      {"unaligned PAR", good, SpinImageKind::Binary, {.cogOffset = std::nullopt, .par = 3}, "PAR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto loaded = LoadSpinImage(c.bytes, c.kind, c.options);
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.error().find(c.reason), std::string::npos) << loaded.error();
  }
}

TEST(CogImage, RawImageOf2048Bytes) {
  std::vector<std::uint8_t> bytes(2048, 0);
  bytes[12 * 4] = 0x01;
  bytes[12 * 4 + 3] = 0xA0;
  auto loaded = LoadCogImage(bytes, {.cogOffset = std::nullopt, .par = 0x40});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->cog[12], 0xA0000001u);
  EXPECT_EQ(loaded->par, 0x40u);
  EXPECT_EQ(loaded->clockFrequency, DefaultClockFrequency);
  EXPECT_FALSE(LoadCogImage(std::vector<std::uint8_t>(2047, 0), {}));
  EXPECT_FALSE(LoadCogImage(bytes, {.cogOffset = 0x10}));
}

ProgramLoad FakeSourceLoader(const std::filesystem::path& path, const LoadOptions& options) {
  std::vector<std::uint32_t> longs(20, 0);
  longs[12] = static_cast<std::uint32_t>(path.filename().string().size());
  return ProgramFromCogImage(longs, options);
}

TEST(ProgramFile, RegisteredLoadersComeFirst) {
  RegisterProgramLoader(".pasmtest", FakeSourceLoader);
  auto loaded = LoadProgramFile("/nonexistent/abc.PASMTEST", {});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->cog[12], 12u);
  auto missing = LoadProgramFile("/nonexistent/abc.binary", {});
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("/nonexistent/abc.binary"), std::string::npos);
}

}  // namespace
}  // namespace virk::sim::test
