// Source files are untrusted input: any bytes must give a listing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/cog_words.h"
#include "core/instruction.h"
#include "core/number_text.h"
#include "core/source_text.h"
#include "listing/listing_model.h"
#include "listing/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace virk;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Break instructions at a few addresses so that the check rule runs too.
  CogWords cog{};
  for (std::size_t a = 0; a < CogLongs; a += 7) cog[a] = BreakInstruction;
  ListingModel listing;
  const SourceText text(bytes);
  const ParseResult parsed = Parse(text.Latin1(), "asmsource.spin", cog, cog, listing);

  // What the parse leaves must hang together.
  for (int a = 0; a < CogLongs; ++a) {
    const int row = parsed.lineMap.RowOf(a);
    if (row == 0) continue;
    if (row < 0 || row >= listing.RowCount()) __builtin_trap();
    if (ParseHex(listing.RowText(row, 0).substr(0, 3)) != static_cast<std::uint32_t>(a)) __builtin_trap();
  }
  if (parsed.resNotAtEndRow && !listing.Row(*parsed.resNotAtEndRow)) __builtin_trap();
  listing.RefreshCodeColumn(parsed.lineMap, cog, cog);
  return 0;
}
