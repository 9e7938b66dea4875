#pragma once

#include <cstdint>
#include <vector>

namespace virk::sim::test {

// A minimal Spin image as the compilers lay it out: the 16-byte header, a top object with one
// method and no sub-objects, its DAT section (`dat`), a few bytes of method code, and a checksum
// that makes the booted hub RAM sum to zero.
inline std::vector<std::uint8_t> MakeSpinImage(const std::vector<std::uint32_t>& dat,
                                               std::uint32_t clockFrequency = 80'000'000) {
  std::vector<std::uint8_t> b(16, 0);
  auto put16 = [&](std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  auto push32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  const std::uint32_t pbase = 0x10;
  const std::uint32_t datOffset = 8;  // header long + one method long
  const std::uint32_t codeOffset = datOffset + 4 * static_cast<std::uint32_t>(dat.size());
  const std::uint32_t objectLength = codeOffset + 4;
  push32(objectLength | 2u << 16);  // length, methods + 1, no objects
  push32(codeOffset);               // method 1: code offset, no locals
  for (std::uint32_t v : dat) push32(v);
  push32(0x32323232);  // method code (returns)
  const std::uint32_t vbase = pbase + objectLength;
  const std::uint32_t dbase = vbase + 8;
  for (int i = 0; i < 4; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(clockFrequency >> (8 * i));
  b[4] = 0x6F;
  put16(6, pbase);
  put16(8, vbase);
  put16(10, dbase);
  put16(12, pbase + codeOffset);
  put16(14, dbase + 4);
  unsigned sum = 0xEC;  // the two stack-frame longs the booter adds
  for (std::uint8_t v : b) sum += v;
  b[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  return b;
}

// A Spin image of hand-written methods: the top object holds `dat_longs` zero longs of DAT (at
// hub `dat` of the result) and then each method's bytecodes; method 1 is the one that boots.
struct HandImage {
  std::vector<std::uint8_t> bytes;
  std::uint32_t dat = 0;
};

struct HandMethod {
  std::vector<std::uint8_t> code;
  std::uint32_t locals = 0;  // bytes
};

inline HandImage MakeHandImage(const std::vector<HandMethod>& methods, std::uint32_t datLongs = 4) {
  const auto count = static_cast<std::uint32_t>(methods.size());
  const std::uint32_t pbase = 0x10;
  const std::uint32_t datOffset = 4 + 4 * count;
  std::vector<std::uint8_t> object(datOffset + 4 * datLongs, 0);
  auto put16 = [](std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
  };
  std::vector<std::uint32_t> offsets;
  for (const HandMethod& m : methods) {
    offsets.push_back(static_cast<std::uint32_t>(object.size()));
    object.insert(object.end(), m.code.begin(), m.code.end());
  }
  object.resize((object.size() + 3) & ~std::size_t{3}, 0);
  const auto length = static_cast<std::uint32_t>(object.size());
  put16(object, 0, length);
  object[2] = static_cast<std::uint8_t>(count + 1);
  for (std::uint32_t i = 0; i < count; ++i) {
    put16(object, 4 + 4 * i, offsets[i]);
    put16(object, 6 + 4 * i, methods[i].locals);
  }
  std::vector<std::uint8_t> b(16, 0);
  b.insert(b.end(), object.begin(), object.end());
  const std::uint32_t vbase = pbase + length;
  const std::uint32_t dbase = vbase + 8;
  const std::uint32_t frequency = 80'000'000;
  for (int i = 0; i < 4; ++i)
    b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(frequency >> (8 * i));
  b[4] = 0x6F;
  put16(b, 6, pbase);
  put16(b, 8, vbase);
  put16(b, 10, dbase);
  put16(b, 12, pbase + offsets[0]);
  put16(b, 14, dbase + 4 + methods[0].locals);
  unsigned sum = 0xEC;  // the two stack-frame longs the booter adds
  for (std::uint8_t v : b) sum += v;
  b[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));
  return {b, pbase + datOffset};
}

}  // namespace virk::sim::test
