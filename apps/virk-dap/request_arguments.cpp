/*
 * Turns the loosely typed JSON arguments of a request into bounded numbers, texts, paths and
 * memory places, and writes addresses as text. A missing or mistyped argument gives a fallback or
 * an empty text, while a memory reference that cannot be read is an error: MemoryArgument gets its
 * text through StringArgument and its place through ParseReference. No state is kept, so the calls
 * may come in any order.
 */
#include "request_arguments.h"

#include <algorithm>
#include <limits>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/number_text.h"
#include "files/path_name.h"

namespace virk::dap {

std::int64_t IntArgument(const Json& arguments, const char* name, std::int64_t fallback) {
  const auto it = arguments.find(name);
  if (it == arguments.end() || !it->is_number_integer()) return fallback;
  // Read as signed, a value of 2^63 would turn negative and clamp to the lower bound, so large
  // unsigned values are caught here first and give 2^40.
  if (it->is_number_unsigned() &&
      it->get<std::uint64_t>() > std::uint64_t{std::numeric_limits<std::int64_t>::max()})
    return MaxClientNumber;
  return std::clamp(it->get<std::int64_t>(), -MaxClientNumber, MaxClientNumber);
}

std::string StringArgument(const Json& arguments, const char* name) {
  const auto it = arguments.find(name);
  return it != arguments.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool BoolArgument(const Json& arguments, const char* name, bool fallback) {
  const auto it = arguments.find(name);
  return it != arguments.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

std::filesystem::path Resolve(const std::filesystem::path& base, const std::string& path) {
  const std::filesystem::path p = PathOf(path);
  const std::filesystem::path whole = p.is_absolute() ? p : base / p;
  // The part of the path that exists is resolved and the rest kept, so a file not yet there still
  // gets a name.
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(whole, ec);
  // A path the system refuses (too long, say) keeps its name, for the error that follows.
  return ec ? whole.lexically_normal() : canonical;
}

bool SamePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  auto wide = [](const std::string& text) { return PathOf(text).make_preferred().wstring(); };
  const std::wstring first = wide(a), second = wide(b);
  return CompareStringOrdinal(first.data(), static_cast<int>(first.size()), second.data(),
                              static_cast<int>(second.size()), TRUE) == CSTR_EQUAL;
#else
  return a == b;
#endif
}

std::optional<MemoryPlace> ParseReference(std::string_view reference) {
  MemoryPlace place;
  if (reference.starts_with("cog:")) {
    place.space = Space::Cog;
  } else if (reference.starts_with("hub:")) {
    place.space = Space::Hub;
  } else {
    return std::nullopt;
  }
  reference.remove_prefix(4);
  if (reference.size() > 12) return std::nullopt;
  const std::optional<std::uint32_t> value = ParseTypedLong(reference);
  // Only hexadecimal and decimal count as addresses, so a sign or a % prefix is refused whatever
  // the number parser makes of it.
  if (!value || reference.starts_with("-") || reference.starts_with("%")) return std::nullopt;
  place.byte = *value;
  return place;
}

Result<MemoryPlace, std::string> MemoryArgument(const Json& arguments) {
  const std::optional<MemoryPlace> place = ParseReference(StringArgument(arguments, "memoryReference"));
  if (!place) return Failure(std::string("a memory reference is cog:0xAAA or hub:0xAAAA (a byte address)"));
  return *place;
}

std::string ByteAddress(std::int64_t address) {
  // 0x44 keeps three digits, 0x044; 0x1F00 has a bit left after a shift by 12 and gets four.
  // Stopping at 16 digits keeps the shift below 64.
  int digits = 3;
  while (digits < 16 && (static_cast<std::uint64_t>(address) >> (4 * digits)) != 0) ++digits;
  return "0x" + HexText(static_cast<std::uint64_t>(address), digits);
}

std::string CogReference(std::int64_t byte) { return "cog:" + ByteAddress(byte); }

}  // namespace virk::dap
