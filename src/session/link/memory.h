#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace virk {

struct Session;

// The target's memory as a user reads and writes it, byte by byte, for every front
// end that offers that.

// A long the user writes: to the cog and into the shadow table (it is the user's
// word from now on, also under a breakpoint), then a dump and the listing's code
// column.
void WriteUserLong(Session& s, int address, std::uint32_t value);
// Bytes from a byte address of cog RAM on, as whole longs: the bytes around the
// written ones stay as dumped. Each long is the user's as above; one dump follows
// when there were bytes. False, and nothing written, when they do not all fit in
// cog RAM.
[[nodiscard]] bool WriteCogBytes(Session& s, std::int64_t startByte, std::string_view bytes);
// count bytes of the cog as last dumped from a byte address on, least significant
// byte of each long first; the caller keeps them inside cog RAM.
[[nodiscard]] std::vector<std::uint8_t> ReadCogBytes(const Session& s, std::int64_t startByte,
                                                     std::int64_t count);
// count bytes of hub RAM from address on, one exchange for every block of
// HubBlockBytes; nothing when one of them did not come (its box has been shown).
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ReadHubBytes(Session& s, std::uint32_t address,
                                                                    std::int64_t count);

}  // namespace virk
