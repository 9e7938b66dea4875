#include "link/second_stage.h"

#include <algorithm>

namespace virk::stage {

std::optional<std::uint32_t> RateFor(std::uint32_t clockFrequency, std::uint8_t clockMode) {
  // Clock select 0 and 1 are RCFAST and RCSLOW.
  if ((clockMode & 7u) < 2) return std::nullopt;
  for (std::uint32_t rate : Rates)
    if (clockFrequency / rate >= MinClocksPerBit) return rate;
  return std::nullopt;
}

std::int64_t WireMs(std::size_t bytes, std::uint32_t rate, int bitsPerByte) {
  const auto bits = static_cast<std::int64_t>(bytes) * bitsPerByte * 1000;
  return (bits + rate - 1) / rate;
}

Sums SumsOf(std::span<const std::uint32_t> longs) {
  Sums sums;
  for (std::uint32_t value : longs) {
    sums.a += value;
    sums.b += sums.a;
  }
  return sums;
}

namespace {

void PutLong(std::uint32_t value, std::vector<std::uint8_t>& out) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

}  // namespace

std::vector<std::uint8_t> EncodeFrame(boot::Command command, std::span<const std::uint32_t> longs) {
  std::vector<std::uint8_t> out;
  out.reserve(1 + 4 * (4 + longs.size()));
  out.push_back(Begin);
  PutLong(static_cast<std::uint32_t>(command), out);
  PutLong(static_cast<std::uint32_t>(longs.size()), out);
  for (std::uint32_t value : longs) PutLong(value, out);
  const Sums sums = SumsOf(longs);
  PutLong(sums.a, out);
  PutLong(sums.b, out);
  return out;
}

Result<std::vector<std::uint32_t>, std::string> PrepareLoader(std::span<const std::uint8_t> binary,
                                                              std::uint32_t clockFrequency,
                                                              std::uint8_t clockMode, std::uint32_t rate) {
  std::vector<std::uint8_t> bytes(binary.begin(), binary.end());
  const auto found = std::search(bytes.begin(), bytes.end(), Signature.begin(), Signature.end());
  const auto at = found - bytes.begin();
  if (found == bytes.end() || at < 20 || at % 4 != 0) {
    return Failure{std::string("the second-stage loader's image has no rate long before its signature")};
  }
  for (int i = 0; i < 4; ++i) {
    bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(clockFrequency >> (8 * i));
    bytes[static_cast<std::size_t>(at - 4 + i)] = static_cast<std::uint8_t>(rate >> (8 * i));
  }
  bytes[4] = clockMode;
  bytes[5] = 0;
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  bytes[5] = static_cast<std::uint8_t>(0x100 - boot::HubChecksum(bytes));
  const boot::ImageCheck image = boot::CheckImage(bytes, boot::ImageKind::Binary);
  if (!image) return Failure{"the second-stage loader's image: " + image.error()};
  return image->longs;
}

}  // namespace virk::stage
