#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace virk {

// One cog as the simulated board's "cogs" request tells it: N, MODE, PC and STATE (see
// docs/control-channel.md), kept as the board wrote them.
struct CogRow {
  int cog = 0;
  std::string mode;
  std::string pc;
  std::string state;
  bool operator==(const CogRow&) const = default;
};

// The request's lines as rows; a line of another shape is a failure that quotes it.
[[nodiscard]] Result<std::vector<CogRow>, std::string> ParseCogRows(const std::vector<std::string>& lines);
// The line `virk-cli cogs` prints: N, MODE, PC and STATE, tab-separated.
[[nodiscard]] std::string CogRowLine(const CogRow& row);
// Only a PASM cog has COG RAM worth looking at: the others run ROM code or none.
[[nodiscard]] inline bool HasCogRam(const CogRow& row) { return row.mode == "PASM"; }

// The "cog-ram" request's 512 lines of 8 hex digits as longs.
[[nodiscard]] Result<std::vector<std::uint32_t>, std::string> ParseCogRam(
    const std::vector<std::string>& lines);
// One line a long as a viewer of another cog's RAM shows it: "AAA VVVVVVVV  INSTRUCTION".
[[nodiscard]] std::vector<std::string> CogRamLines(const std::vector<std::uint32_t>& longs);
// The title of that viewer.
[[nodiscard]] std::string CogRamTitle(int cog);

}  // namespace virk
