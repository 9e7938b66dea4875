/*
 * Writes and reads the target's memory through the session's debugger client and its mirror.
 * Writes go out long by long and into the shadow table; a dump then refreshes the cog image before
 * the listing's code column is redrawn from both. Cog reads come from the mirror, while hub reads
 * fetch block after block over the link.
 */
#include "session/link/memory.h"

#include <algorithm>
#include <cstddef>

#include "session/link/link.h"
#include "session/session.h"

namespace virk {

namespace {

constexpr std::int64_t CogBytesCount = CogLongs * 4;

void WriteWord(Session& s, int address, std::uint32_t value) {
  (void)s.debugger.client.WriteLong(address, value);
  s.debugger.mirror.shadowTable[static_cast<std::size_t>(address)] = value;
}

void ShowWritten(Session& s) {
  s.listing.RefreshCodeColumn(s.lineMap, s.debugger.mirror.cogImage, s.debugger.mirror.shadowTable);
}

}  // namespace

void WriteUserLong(Session& s, int address, std::uint32_t value) {
  WriteWord(s, address, value);
  (void)DumpCog(s);
  ShowWritten(s);
}

bool WriteCogBytes(Session& s, std::int64_t startByte, std::string_view bytes) {
  const auto size = static_cast<std::int64_t>(bytes.size());
  if (startByte < 0 || startByte + size > CogBytesCount) return false;
  const auto first = static_cast<int>(startByte / 4);
  // Rounded up so that a long covered only in part at the end is included: 3 bytes from byte 6
  // give first 1 and last 3, so longs 1 and 2 are written.
  const auto last = static_cast<int>((startByte + size + 3) / 4);
  for (int a = first; a < last; ++a) {
    std::uint32_t word = EffectiveWord(s.debugger.mirror, a);
    for (int k = 0; k < 4; ++k) {
      const std::int64_t i = a * 4 + k - startByte;
      if (i < 0 || i >= size) continue;
      const auto byte = static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)]);
      // Clears byte k of the long, then puts the new one in its place. In that example long 1
      // takes two bytes at k = 2 and 3, and long 2 the third at k = 0.
      word = (word & ~(0xFFu << (8 * k))) | static_cast<std::uint32_t>(byte) << (8 * k);
    }
    WriteWord(s, a, word);
  }
  if (size > 0) (void)DumpCog(s);
  ShowWritten(s);
  return true;
}

std::vector<std::uint8_t> ReadCogBytes(const Session& s, std::int64_t startByte, std::int64_t count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t byte = startByte + i;
    bytes[static_cast<std::size_t>(i)] =
        static_cast<std::uint8_t>(s.debugger.mirror.CogAt(byte / 4) >> (8 * (byte % 4)));
  }
  return bytes;
}

std::optional<std::vector<std::uint8_t>> ReadHubBytes(Session& s, std::uint32_t address, std::int64_t count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
  for (std::int64_t done = 0; done < count; done += HubBlockBytes) {
    if (!ReadHubBlockOnWire(s, address + static_cast<std::uint32_t>(done))) return std::nullopt;
    // The last block may be needed only in part: with blocks of 512 bytes, a count of 700 copies
    // 512 and then 188.
    const std::int64_t n = std::min<std::int64_t>(HubBlockBytes, count - done);
    std::copy_n(s.debugger.mirror.hubBlock.begin(), n, bytes.begin() + done);
  }
  return bytes;
}

}  // namespace virk
