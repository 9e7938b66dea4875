#pragma once

// VIRK's own second-stage loader (kernel/virk_loader.spin), as both sides speak it: the chip's
// boot loader loads it, then it takes the image at a fast line rate, 8N1, with two sums, writes
// hub RAM (and the EEPROM), checks what it wrote and answers each step in one byte.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "link/boot_loader.h"

namespace virk::stage {

inline constexpr std::uint8_t Hello = 0xA5;  // until the loader answers Ready
inline constexpr std::uint8_t Begin = 0x5A;  // the frame follows
inline constexpr std::uint8_t Ready = 0xA6;
inline constexpr std::uint8_t Ok = 0xA7;  // hub RAM holds the image and matches the sums
inline constexpr std::uint8_t Programmed = 0xA8;
inline constexpr std::uint8_t Verified = 0xA9;
inline constexpr std::uint8_t BadFrame = 0xE1;  // an unknown command or a length beyond hub RAM
inline constexpr std::uint8_t BadSum = 0xE2;
inline constexpr std::uint8_t BadRam = 0xE3;
inline constexpr std::uint8_t BadProgram = 0xE4;
inline constexpr std::uint8_t BadVerify = 0xE5;

// The text in the loader's DAT that the long before it, the line rate, is found by; the
// simulated board knows the loader by it, too.
inline constexpr std::string_view Signature = "VIRK second-stage loader";

// The rates the loader is asked for, fastest first.
inline constexpr std::array<std::uint32_t, 5> Rates = {2'000'000, 1'000'000, 921'600, 460'800, 230'400};
// Clocks a bit needs at least: after the last data bit of a long the loader writes it to hub RAM
// and adds it to the sums before the next start bit, within one and a half bit times.
inline constexpr std::uint32_t MinClocksPerBit = 80;

// The fastest rate a chip at `clockFrequency` can time, or none. A clock from the chip's own
// RC oscillators (`clockMode` without a crystal) is too loose to time a fast line at all.
[[nodiscard]] std::optional<std::uint32_t> RateFor(std::uint32_t clockFrequency, std::uint8_t clockMode);

// Bits on the wire for one byte of 8N1.
inline constexpr int BitsPerByte = 10;
// The wire time of `bytes` bytes at `rate`, in ms, rounded up.
[[nodiscard]] std::int64_t WireMs(std::size_t bytes, std::uint32_t rate, int bitsPerByte = BitsPerByte);

struct Sums {
  std::uint32_t a = 0;  // the sum of the longs
  std::uint32_t b = 0;  // the sum of the running sums a
};
[[nodiscard]] Sums SumsOf(std::span<const std::uint32_t> longs);

// Begin, the command, the length, the longs and the sums, lowest byte first.
[[nodiscard]] std::vector<std::uint8_t> EncodeFrame(boot::Command command,
                                                    std::span<const std::uint32_t> longs);

// The loader's compiled .binary made ready for an image: the image's clock in its header, `rate`
// in its rate long, its checksum made good again; as the longs to send. Fails when the binary
// does not carry the signature.
[[nodiscard]] Result<std::vector<std::uint32_t>, std::string> PrepareLoader(
    std::span<const std::uint8_t> binary, std::uint32_t clockFrequency, std::uint8_t clockMode,
    std::uint32_t rate);

}  // namespace virk::stage
