#pragma once

// The chip's serial boot loader, as both sides speak it: after a reset the host sends
// a calibration pulse and 250 bits of an LFSR sequence, polls the chip for the next
// 250 bits and the chip's version, then sends a command, the image's length in longs
// and the longs, and polls for the acknowledgements.
//
// Every bit is a low pulse on the line: one bit time for a 1, two for a 0. A byte on an
// 8N1 or 8N2 line carries a pulse in its start bit and more in its data bits, so the
// host sends one bit a byte in the handshake and up to three a byte in the longs.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace virk::boot {

// Short, long, long: the chip measures a bit time from it.
inline constexpr std::uint8_t Calibration = 0xF9;
// The host also sends it to ask for each bit the chip has to tell.
inline constexpr std::uint8_t Poll = Calibration;
inline constexpr int HandshakeBits = 250;
inline constexpr int VersionBits = 8;
inline constexpr std::uint8_t ChipVersion = 1;  // the P8X32A
inline constexpr std::uint8_t LfsrSeed = 'P';
inline constexpr std::size_t LongBytes = 11;  // ten bytes of three bits and one of two
// A chip's answer to a poll: a 0 bit is a pass, a 1 bit a failure.
inline constexpr std::uint8_t Pass = 0xFE;
inline constexpr std::uint8_t Fail = 0xFF;
inline constexpr std::uint32_t HubRamBytes = 0x8000;
inline constexpr std::uint32_t ImageLongsMax = HubRamBytes / 4;

enum class Command : std::uint32_t {
  Shutdown = 0,
  LoadRun = 1,            // load RAM, then run
  ProgramEepromStop = 2,  // load RAM, program and verify the EEPROM, then shut down
  ProgramEepromRun = 3,   // load RAM, program and verify the EEPROM, then run
};

[[nodiscard]] constexpr bool ProgramsEeprom(Command command) {
  return command == Command::ProgramEepromStop || command == Command::ProgramEepromRun;
}

// The 8-bit LFSR both sides step (taps $B2); each step gives the low bit.
class Lfsr {
 public:
  explicit constexpr Lfsr(std::uint8_t seed = LfsrSeed) : value_(seed) {}
  constexpr int Next() {
    const int bit = value_ & 1;
    const int feedback = ((value_ >> 7) ^ (value_ >> 5) ^ (value_ >> 4) ^ (value_ >> 1)) & 1;
    value_ = static_cast<std::uint8_t>((value_ << 1) | feedback);
    return bit;
  }

 private:
  std::uint8_t value_;
};

// One bit a byte: the start bit alone for a 1, the start bit and bit 0 for a 0.
[[nodiscard]] constexpr std::uint8_t BitByte(int bit) { return static_cast<std::uint8_t>(0xFE | (bit & 1)); }

// What the host sends after the reset: the calibration pulse, its 250 LFSR bits and one
// poll for each bit it expects back (250 of the LFSR and 8 of the version).
[[nodiscard]] std::vector<std::uint8_t> HostHandshake();
// What a chip of `version` answers to those polls: the LFSR's next 250 bits, then the
// version's 8 bits from the lowest.
[[nodiscard]] std::vector<std::uint8_t> ChipHandshake(std::uint8_t version = ChipVersion);

// Appends the 11 bytes of `value`, lowest bit first.
void EncodeLong(std::uint32_t value, std::vector<std::uint8_t>& out);
// The command, and for every command but Shutdown the length and the longs.
[[nodiscard]] std::vector<std::uint8_t> EncodeLoad(Command command, std::span<const std::uint32_t> longs);

// The bits a received byte carries, in order: each low pulse of its frame is one bit.
// Appends to `bits` and returns how many it found.
int DecodeByte(std::uint8_t byte, std::vector<int>& bits);

// What the chip checks once the image is in: hub RAM holds the sent bytes and zeros
// above, with the two stack marks ($FFF9FFFF) below the stack base the header names.
// The low byte of the sum of all 32 KB must be 0.
[[nodiscard]] std::uint8_t HubChecksum(std::span<const std::uint8_t> sent);
// Hub RAM as the chip holds it after a load, before the sum (32768 bytes).
[[nodiscard]] std::vector<std::uint8_t> HubAfterLoad(std::span<const std::uint8_t> sent);

enum class ImageKind { Binary, Eeprom };

struct BootImage {
  std::vector<std::uint32_t> longs;  // what is sent
  std::uint32_t variableBase = 0;
};

// The image to send, or why it cannot be sent.
using ImageCheck = Result<BootImage, std::string>;

// Checks header, size and checksum of a .binary (all of it is sent) or an .eeprom
// (32768 bytes, of which only the part below the variable base is sent).
[[nodiscard]] ImageCheck CheckImage(std::span<const std::uint8_t> bytes, ImageKind kind);
// The kind a file's name says: .eeprom or else a .binary.
[[nodiscard]] ImageKind ImageKindOf(const std::string& path);

}  // namespace virk::boot
