#pragma once

// How the adapter reads the arguments of a request, and the texts it gives places of
// memory in.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "protocol.h"

namespace virk::dap {

// Client numbers are held to this bound, so that no sum or product of a few of them
// overflows; every address and count the adapter knows lies well inside it.
inline constexpr std::int64_t MaxClientNumber = std::int64_t{1} << 40;

// Each argument of the wrong type counts as missing; a number beyond the bound counts as the bound.
[[nodiscard]] std::int64_t IntArgument(const Json& arguments, const char* name, std::int64_t fallback);
[[nodiscard]] std::string StringArgument(const Json& arguments, const char* name);
[[nodiscard]] bool BoolArgument(const Json& arguments, const char* name, bool fallback);

// Paths from the client: relative ones are taken from base.
[[nodiscard]] std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& path);
// Whether two resolved paths name one file as the system compares names: on Windows
// without regard to case or to which slash parts them.
[[nodiscard]] bool SamePath(const std::string& a, const std::string& b);

// "cog:0x044" and "hub:0x01F0": a space and a byte address in it (hexadecimal after
// 0x or $, else decimal).
enum class Space { Cog, Hub };
struct MemoryPlace {
  Space space = Space::Cog;
  std::int64_t byte = 0;
};
[[nodiscard]] std::optional<MemoryPlace> ParseReference(std::string_view reference);
// A request's "memoryReference", or why it names no place.
[[nodiscard]] Result<MemoryPlace, std::string> MemoryArgument(const Json& arguments);

// A byte address as the adapter writes it: "0x" and three hex digits at least, as many as it needs.
[[nodiscard]] std::string ByteAddress(std::int64_t address);
[[nodiscard]] std::string CogReference(std::int64_t byte);

}  // namespace virk::dap
