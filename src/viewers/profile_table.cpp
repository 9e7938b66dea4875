#include "viewers/profile_table.h"

#include <charconv>
#include <string_view>

namespace virk {

namespace {

template <class T>
bool ParseField(std::string_view text, T& value, int base) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

Result<CogProfile, std::string> ParseProfile(const std::vector<std::string>& lines) {
  CogProfile profile{};
  for (const std::string& line : lines) {
    const std::string_view text = line;
    const std::size_t tab1 = text.find('\t');
    const std::size_t tab2 = tab1 == std::string_view::npos ? tab1 : text.find('\t', tab1 + 1);
    std::uint32_t address = 0;
    ProfileCount count;
    if (tab2 == std::string_view::npos || !ParseField(text.substr(0, tab1), address, 16) || address >= 512 ||
        !ParseField(text.substr(tab1 + 1, tab2 - tab1 - 1), count.count, 10) ||
        !ParseField(text.substr(tab2 + 1), count.clocks, 10))
      return Failure{"the board's profile is not as expected: '" + line + "'"};
    profile[address] = count;
  }
  return profile;
}

std::string ProfileCellText(const ProfileCount& count) {
  if (count.count == 0) return {};
  return std::to_string(count.count) + "x " + std::to_string(count.clocks) + " clk";
}

}  // namespace virk
