#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/cog_words.h"
#include "listing/line_map.h"

namespace virk {

class ListingModel;

// What a parse found besides the rows it put into the listing.
struct ParseResult {
  LineMap lineMap;
  // The first res row, when code follows it: the assembler puts res space after
  // everything else, so the listing's addresses from there on are not the chip's.
  std::optional<int> resNotAtEndRow;
  // Addressed rows past $1FF: no cog RAM holds them.
  int rowsBeyondCog = 0;
  // The source's folder: the path up to and including its last "\" or "/"; "" when
  // there is none, or a "|" comes after it.
  std::string folder;
};

// Builds the listing of a source from its text in ISO 8859-1 (SourceText::Latin1):
// a row for every line from the first org on, with its code cell from the cog as
// dumped (the saved word under a planted break instruction), a check mark for a
// <BP> or <WP> mark and for the rows that lead to a planted break instruction, and
// the colours of watchpoints and of addresses beyond cog RAM. path only names the
// file, for the folder.
[[nodiscard]] ParseResult Parse(std::string_view text, const std::string& path, const CogWords& cog,
                                const CogWords& saved, ListingModel& listing);

}  // namespace virk
