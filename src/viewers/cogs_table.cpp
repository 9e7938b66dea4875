#include "viewers/cogs_table.h"

#include <charconv>
#include <string_view>

#include "core/disassembler.h"
#include "core/number_text.h"

namespace virk {

namespace {

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t begin = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', begin);
    fields.push_back(
        line.substr(begin, tab == std::string_view::npos ? std::string_view::npos : tab - begin));
    if (tab == std::string_view::npos) return fields;
    begin = tab + 1;
  }
}

}  // namespace

Result<std::vector<CogRow>, std::string> ParseCogRows(const std::vector<std::string>& lines) {
  std::vector<CogRow> rows;
  for (const std::string& line : lines) {
    const std::vector<std::string_view> f = Fields(line);
    int cog = -1;
    const bool numbered =
        f.size() == 4 && !f[0].empty() &&
        std::from_chars(f[0].data(), f[0].data() + f[0].size(), cog).ptr == f[0].data() + f[0].size();
    if (!numbered || cog < 0 || cog > 7 || f[1].empty() || f[2].empty() || f[3].empty())
      return Failure{"the board's cogs are not as expected: '" + line + "'"};
    rows.push_back({cog, std::string(f[1]), std::string(f[2]), std::string(f[3])});
  }
  return rows;
}

std::string CogRowLine(const CogRow& row) {
  return std::to_string(row.cog) + "\t" + row.mode + "\t" + row.pc + "\t" + row.state;
}

Result<std::vector<std::uint32_t>, std::string> ParseCogRam(const std::vector<std::string>& lines) {
  if (lines.size() != 512)
    return Failure{"the board sent " + std::to_string(lines.size()) + " longs of COG RAM, not 512"};
  std::vector<std::uint32_t> longs;
  longs.reserve(lines.size());
  for (const std::string& line : lines) {
    std::uint32_t value = 0;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), value, 16);
    if (line.size() != 8 || ec != std::errc() || end != line.data() + line.size())
      return Failure{"the board's COG RAM is not as expected: '" + line + "'"};
    longs.push_back(value);
  }
  return longs;
}

std::vector<std::string> CogRamLines(const std::vector<std::uint32_t>& longs) {
  std::vector<std::string> lines;
  lines.reserve(longs.size());
  for (std::size_t a = 0; a < longs.size(); ++a) {
    lines.push_back(HexText(a, 3) + " " + HexText(longs[a], 8) + "  " + DisassembleText(longs[a]));
  }
  return lines;
}

std::string CogRamTitle(int cog) { return "COG RAM of cog " + std::to_string(cog); }

}  // namespace virk
