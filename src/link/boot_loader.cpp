#include "link/boot_loader.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

namespace virk::boot {

namespace {

// The stack marks: the top object's return frame, two longs of $FFF9FFFF.
constexpr std::uint8_t StackMarks[8] = {0xFF, 0xFF, 0xF9, 0xFF, 0xFF, 0xFF, 0xF9, 0xFF};
constexpr std::uint32_t HeaderBytes = 16;
constexpr std::uint32_t ProgramBase = 0x0010;

std::uint32_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8;
}

std::string Hex(std::uint32_t v, int digits = 4) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "$%0*X", digits, v);
  return buffer;
}

Failure<std::string> Refuse(std::string why) { return {std::move(why)}; }

}  // namespace

std::vector<std::uint8_t> HostHandshake() {
  std::vector<std::uint8_t> out;
  out.reserve(1 + 2 * HandshakeBits + VersionBits);
  out.push_back(Calibration);
  Lfsr lfsr;
  for (int i = 0; i < HandshakeBits; ++i) out.push_back(BitByte(lfsr.Next()));
  out.insert(out.end(), HandshakeBits + VersionBits, Poll);
  return out;
}

std::vector<std::uint8_t> ChipHandshake(std::uint8_t version) {
  std::vector<std::uint8_t> out;
  out.reserve(HandshakeBits + VersionBits);
  Lfsr lfsr;
  for (int i = 0; i < HandshakeBits; ++i) (void)lfsr.Next();  // the host's part
  for (int i = 0; i < HandshakeBits; ++i) out.push_back(BitByte(lfsr.Next()));
  for (int i = 0; i < VersionBits; ++i) out.push_back(BitByte((version >> i) & 1));
  return out;
}

void EncodeLong(std::uint32_t value, std::vector<std::uint8_t>& out) {
  // Each bit takes its pulse's slots of the frame: a 1 is low for one, a 0 for two, and a
  // high slot follows. $92 is three 0 bits; a 1 bit sets the second slot of its pulse.
  for (int bit = 0; bit < 30; bit += 3) {
    out.push_back(static_cast<std::uint8_t>(0x92 | (value >> bit & 1) | (value >> (bit + 1) & 1) << 3 |
                                            (value >> (bit + 2) & 1) << 6));
  }
  out.push_back(static_cast<std::uint8_t>(0xF2 | (value >> 30 & 1) | (value >> 31 & 1) << 3));
}

std::vector<std::uint8_t> EncodeLoad(Command command, std::span<const std::uint32_t> longs) {
  std::vector<std::uint8_t> out;
  const bool image = command != Command::Shutdown;
  out.reserve(LongBytes * (image ? 2 + longs.size() : 1));
  EncodeLong(static_cast<std::uint32_t>(command), out);
  if (!image) return out;
  EncodeLong(static_cast<std::uint32_t>(longs.size()), out);
  for (std::uint32_t value : longs) EncodeLong(value, out);
  return out;
}

int DecodeByte(std::uint8_t byte, std::vector<int>& bits) {
  // The frame from the start bit to the first stop bit; the chip tells a 1 from a 0
  // by a threshold of one and a half bit times.
  const unsigned frame = 0x200u | static_cast<unsigned>(byte) << 1;
  int found = 0;
  int low = 0;
  for (int slot = 0; slot < 10; ++slot) {
    if ((frame >> slot & 1u) == 0) {
      ++low;
      continue;
    }
    if (low > 0) {
      bits.push_back(low == 1 ? 1 : 0);
      ++found;
    }
    low = 0;
  }
  return found;
}

std::vector<std::uint8_t> HubAfterLoad(std::span<const std::uint8_t> sent) {
  std::vector<std::uint8_t> hub(HubRamBytes, 0);
  std::copy_n(sent.begin(), std::min<std::size_t>(sent.size(), HubRamBytes), hub.begin());
  // The chip takes the stack base as it finds it; a wrong one puts the marks elsewhere
  // and the sum fails.
  const std::uint32_t dbase = Word(hub, 10);
  for (std::uint32_t i = 0; i < 8; ++i) hub[(dbase - 8 + i) & (HubRamBytes - 1)] = StackMarks[i];
  return hub;
}

std::uint8_t HubChecksum(std::span<const std::uint8_t> sent) {
  unsigned sum = 0;
  for (std::uint8_t b : HubAfterLoad(sent)) sum += b;
  return static_cast<std::uint8_t>(sum);
}

ImageCheck CheckImage(std::span<const std::uint8_t> bytes, ImageKind kind) {
  const char* what = kind == ImageKind::Eeprom ? ".eeprom image" : ".binary image";
  if (bytes.size() < HeaderBytes) {
    return Refuse(std::string("not a ") + what + ": " + std::to_string(bytes.size()) +
                  " bytes, the header alone takes 16");
  }
  if (bytes.size() > HubRamBytes) {
    return Refuse(std::string(what) + " of " + std::to_string(bytes.size()) +
                  " bytes does not fit the 32768 of hub RAM");
  }
  if (kind == ImageKind::Eeprom && bytes.size() != HubRamBytes) {
    return Refuse("truncated .eeprom image: " + std::to_string(bytes.size()) + " bytes instead of 32768");
  }
  const std::uint32_t pbase = Word(bytes, 6), vbase = Word(bytes, 8), dbase = Word(bytes, 10),
                      pcurr = Word(bytes, 12), dcurr = Word(bytes, 14);
  if (pbase != ProgramBase) return Refuse("corrupt header: program base " + Hex(pbase) + " instead of $0010");
  if (!(pbase < vbase && vbase + 8 <= dbase && dbase <= dcurr && dcurr <= HubRamBytes) || (vbase & 3u) != 0) {
    return Refuse("corrupt header: the offsets (program " + Hex(pbase) + ", variables " + Hex(vbase) +
                  ", stack " + Hex(dbase) + ", stack pointer " + Hex(dcurr) +
                  ") are out of order, unaligned or beyond hub RAM");
  }
  if (pcurr < pbase || pcurr >= vbase) {
    return Refuse("corrupt header: the start address " + Hex(pcurr) + " lies outside the program");
  }
  if (bytes.size() < vbase) {
    return Refuse("truncated image: the header says the program takes " + std::to_string(vbase) +
                  " bytes, the file has " + std::to_string(bytes.size()));
  }
  // An .eeprom's variables and stack are zero at boot anyway; a .binary goes whole.
  const std::size_t sent = kind == ImageKind::Eeprom ? vbase : (bytes.size() + 3) / 4 * 4;
  std::vector<std::uint8_t> padded(bytes.begin(),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(std::min(sent, bytes.size())));
  padded.resize(sent, 0);
  if (const std::uint8_t sum = HubChecksum(padded); sum != 0) {
    return Refuse("checksum mismatch: hub RAM would sum to " + Hex(sum, 2) +
                  " instead of $00; the image is corrupt");
  }
  BootImage image;
  image.variableBase = vbase;
  image.longs.resize(sent / 4);
  for (std::size_t i = 0; i < image.longs.size(); ++i) {
    image.longs[i] = Word(padded, 4 * i) | Word(padded, 4 * i + 2) << 16;
  }
  return image;
}

ImageKind ImageKindOf(const std::string& path) {
  std::string tail = path.size() >= 7 ? path.substr(path.size() - 7) : path;
  std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
  return tail == ".eeprom" ? ImageKind::Eeprom : ImageKind::Binary;
}

}  // namespace virk::boot
