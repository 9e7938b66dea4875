#include "link/boot_loader.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

namespace virk::boot {
namespace {

std::vector<std::uint8_t> Encoded(std::uint32_t value) {
  std::vector<std::uint8_t> out;
  EncodeLong(value, out);
  return out;
}

std::vector<int> Decoded(const std::vector<std::uint8_t>& bytes) {
  std::vector<int> bits;
  for (std::uint8_t b : bytes) (void)DecodeByte(b, bits);
  return bits;
}

// A real image: a .binary written by a compiler.
std::vector<std::uint8_t> SpinTest(const char* name) {
  std::ifstream in(std::filesystem::path(VIRK_SOURCE_DIR "/../shared/spin-tests") / name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(BootLoaderEncoding, LfsrFromPIsMaximalAndStartsAsWorkedOut) {
  // 'P' = %01010000: out 0; feedback of bits 7, 5, 4, 1 is 1, so $A1: out 1; and so on.
  const int first[16] = {0, 1, 0, 1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 1};
  Lfsr lfsr;
  std::vector<int> bits;
  for (int i = 0; i < 510; ++i) bits.push_back(lfsr.Next());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(bits[i], first[i]) << "bit " << i;
  EXPECT_EQ(std::vector<int>(bits.begin(), bits.begin() + 255),
            std::vector<int>(bits.begin() + 255, bits.end()));
  for (int period = 1; period < 255; ++period) {
    EXPECT_NE(std::vector<int>(bits.begin(), bits.begin() + 255),
              std::vector<int>(bits.begin() + period, bits.begin() + period + 255))
        << period;
  }
}

TEST(BootLoaderEncoding, HandshakeBytesOnBothSides) {
  const auto host = HostHandshake();
  ASSERT_EQ(host.size(), 1u + 250 + 258);
  EXPECT_EQ(host[0], 0xF9);
  EXPECT_EQ(host[1], 0xFE);  // the LFSR's first bit, 0
  EXPECT_EQ(host[2], 0xFF);  // its second, 1
  for (std::size_t i = 251; i < host.size(); ++i) ASSERT_EQ(host[i], Poll) << i;

  const auto chip = ChipHandshake();
  ASSERT_EQ(chip.size(), 258u);
  // Bits 250.. of the sequence: 0100001011100111...
  EXPECT_EQ(chip[0], 0xFE);
  EXPECT_EQ(chip[1], 0xFF);
  EXPECT_EQ(chip[2], 0xFE);
  EXPECT_EQ(chip[6], 0xFF);
  // Version 1, lowest bit first.
  EXPECT_EQ(std::vector<std::uint8_t>(chip.end() - 8, chip.end()),
            (std::vector<std::uint8_t>{0xFF, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE, 0xFE}));
}

TEST(BootLoaderEncoding, LongsAsWorkedValues) {
  // $92 is three 0 bits (three long pulses); a 1 bit shortens its pulse.
  struct Case {
    std::uint32_t value;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<std::uint8_t> zeros(10, 0x92);
  auto with = [&](std::vector<std::uint8_t> head, std::uint8_t last) {
    head.insert(head.end(), zeros.begin() + static_cast<std::ptrdiff_t>(head.size()), zeros.end());
    head.push_back(last);
    return head;
  };
  const Case cases[] = {
      {0, with({}, 0xF2)},
      {1, with({0x93}, 0xF2)},  // command 1: load RAM and run
      {2, with({0x9A}, 0xF2)},
      {4, with({0xD2}, 0xF2)},
      {3, with({0x9B}, 0xF2)},  // command 3
      {0x40000000, with({}, 0xF3)},
      {0x80000000, with({}, 0xFA)},
      {0xFFFFFFFF,
       std::vector<std::uint8_t>{0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xFB}},
  };
  for (const Case& c : cases) EXPECT_EQ(Encoded(c.value), c.bytes) << std::hex << c.value;
}

TEST(BootLoaderEncoding, PulsesDecodeAsTheChipReadsThem) {
  EXPECT_EQ(Decoded({Calibration}), (std::vector<int>{1, 0}));  // short, long
  EXPECT_EQ(Decoded({0xFF, 0xFE}), (std::vector<int>{1, 0}));
  for (std::uint32_t value : {0u, 1u, 0x12345678u, 0xDEADBEEFu, 0xFFFFFFFFu, 0x80000001u}) {
    const auto bits = Decoded(Encoded(value));
    ASSERT_EQ(bits.size(), 32u);
    std::uint32_t back = 0;
    for (int i = 0; i < 32; ++i) back |= static_cast<std::uint32_t>(bits[i]) << i;
    EXPECT_EQ(back, value);
  }
  const std::uint32_t longs[] = {7, 8};
  const auto load = EncodeLoad(Command::LoadRun, longs);
  EXPECT_EQ(load.size(), 4 * LongBytes);
  EXPECT_EQ(std::vector<std::uint8_t>(load.begin() + 11, load.begin() + 22), Encoded(2));  // length
  EXPECT_EQ(EncodeLoad(Command::Shutdown, longs).size(), LongBytes);
}

TEST(BootLoaderImage, RealImagesPassAndAreSentWhole) {
  const auto bytes = SpinTest("s01_arith.binary");
  ASSERT_GT(bytes.size(), 16u);
  const ImageCheck check = CheckImage(bytes, ImageKind::Binary);
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(check->longs.size(), (bytes.size() + 3) / 4);
  EXPECT_EQ(check->longs[0], std::uint32_t{bytes[0]} | bytes[1] << 8 | bytes[2] << 16 |
                                 static_cast<std::uint32_t>(bytes[3]) << 24);
}

TEST(BootLoaderImage, EepromSentUpToItsVariableBase) {
  auto eeprom = HubAfterLoad(SpinTest("s02_bitops.binary"));
  const std::uint32_t vbase = eeprom[8] | eeprom[9] << 8;
  const ImageCheck check = CheckImage(eeprom, ImageKind::Eeprom);
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(check->longs.size(), vbase / 4);
  EXPECT_EQ(check->variableBase, vbase);
}

TEST(BootLoaderImage, BadImagesAreRefusedWithTheReason) {
  const auto good = SpinTest("s01_arith.binary");
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    ImageKind kind;
    const char* reason;
  };
  auto changed = [&](std::size_t at, std::uint8_t value) {
    auto b = good;
    b[at] = value;
    return b;
  };
  std::vector<std::uint8_t> big(0x8004, 0);
  const Case cases[] = {
      {"short", std::vector<std::uint8_t>(good.begin(), good.begin() + 10), ImageKind::Binary,
       "header alone"},
      {"too big", big, ImageKind::Binary, "does not fit"},
      {"eeprom not 32 KB", good, ImageKind::Eeprom, "truncated .eeprom"},
      {"program base", changed(6, 0x14), ImageKind::Binary, "program base"},
      {"variable base beyond stack", changed(9, 0x7F), ImageKind::Binary, "out of order"},
      {"start outside", changed(13, 0x70), ImageKind::Binary, "start address"},
      {"one byte flipped", changed(good.size() - 1, good.back() ^ 0x01), ImageKind::Binary, "checksum"},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.end() - 8), ImageKind::Binary, "truncated"},
  };
  for (const Case& c : cases) {
    const ImageCheck check = CheckImage(c.bytes, c.kind);
    EXPECT_FALSE(check) << c.name;
    EXPECT_NE(check.error().find(c.reason), std::string::npos) << c.name << ": " << check.error();
  }
}

TEST(BootLoaderImage, KindFromTheFileName) {
  EXPECT_EQ(ImageKindOf("a/b.EEPROM"), ImageKind::Eeprom);
  EXPECT_EQ(ImageKindOf("a/b.binary"), ImageKind::Binary);
  EXPECT_EQ(ImageKindOf("x"), ImageKind::Binary);
}

}  // namespace
}  // namespace virk::boot
