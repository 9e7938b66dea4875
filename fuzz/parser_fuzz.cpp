// Source files are untrusted input: any bytes must give a listing, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/cog_words.h"
#include "core/instruction.h"
#include "core/number_text.h"
#include "core/source_text.h"
#include "listing/listing_model.h"
#include "listing/parser.h"
#include "listing/source_syntax.h"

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

  // The view colours every row: its pieces lie inside the line, in order, apart.
  int depth = 0;
  for (int row = 0; row < listing.RowCount(); ++row) {
    const std::string& line = listing.RowText(row, 1);
    int end = 0;
    for (const SyntaxSpan& span : SourceSyntax(line, depth)) {
      if (span.start < end || span.length <= 0 || span.start + span.length > static_cast<int>(line.size()))
        __builtin_trap();
      end = span.start + span.length;
    }
    if (depth < 0) __builtin_trap();
    (void)LineDataDirective(line);
  }
  return 0;
}
