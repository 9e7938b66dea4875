// The image around the objects: its header, where each part lies, the EEPROM form.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "spinc/compiler.h"

namespace virk::spinc {
namespace {

namespace fs = std::filesystem;

class SpinImage : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / "virk_spinc_image_test";
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::ofstream(dir_ / "kid.spin") << "PUB go\n  return 7\n";
    std::ofstream(dir_ / "top.spin") << "CON\n  _clkmode = xtal1 + pll16x\n  _xinfreq = 5_000_000\n"
                                        "OBJ\n  kid : \"kid\"\n"
                                        "VAR\n  long v\n"
                                        "PUB main | a, b\n  v := kid.go\n"
                                        "DAT\nvalue long 5\n";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(SpinImage, TheHeaderTheRegionsAndTheEeprom) {
  const auto result = CompileFile(dir_ / "top.spin");
  ASSERT_TRUE(result.has_value()) << result.error().Text();
  const Image& image = *result;
  const auto& b = image.binary;
  // 80 MHz, XTAL1 + PLL16X, the top object at $0010; pbase .. dcurr as the header carries them.
  EXPECT_EQ(b[0] | b[1] << 8 | b[2] << 16 | static_cast<unsigned>(b[3]) << 24, 80'000'000u);
  EXPECT_EQ(b[4], 0x6F);
  EXPECT_EQ(b[6] | b[7] << 8, 0x0010);
  EXPECT_EQ(image.vbase, b.size());
  EXPECT_EQ(image.dbase, image.vbase + 4 + 8);  // one long of VAR, the two stack marks
  EXPECT_EQ(image.dcurr, image.dbase + 4 + 8);  // RESULT and two locals
  EXPECT_EQ(image.objects, 2);
  // The top: header long, one method, one object; DAT at 12, main after it; the child after the top.
  EXPECT_EQ(image.Place(0), "image header");
  EXPECT_EQ(image.Place(0x10), "top.spin header and tables");
  EXPECT_EQ(image.Place(0x1C), "top.spin DAT");
  EXPECT_EQ(image.Place(image.pcurr), "top.spin method MAIN");
  EXPECT_EQ(image.Place(static_cast<std::uint32_t>(b.size() - 1)), "kid.spin method GO");
  const auto eeprom = EepromImage(image);
  ASSERT_EQ(eeprom.size(), HubBytes);
  unsigned sum = 0;
  for (std::uint8_t x : eeprom) sum += x;
  EXPECT_EQ(sum & 0xFF, 0u);
}

}  // namespace
}  // namespace virk::spinc
