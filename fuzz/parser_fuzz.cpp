// Source files are untrusted input: any bytes must give a listing, never a crash.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/debug_state.h"
#include "core/number_text.h"
#include "core/ui_state.h"
#include "listing/line_map.h"
#include "listing/listing_model.h"
#include "listing/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace virk;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  DebugState state;
  // Break instructions at a few addresses so that the check rule runs too.
  CogWords cog{};
  for (std::size_t a = 0; a < CogLongs; a += 7) cog[a] = BreakInstruction;
  LineMap lineMap;
  ListingModel listing;
  UiState ui;
  ParseHooks hooks;
  hooks.ideSourceName = [] { return std::optional<std::string>(" fuzz.spin"); };
  hooks.cogImage = &cog;
  hooks.savedWords = &cog;
  ParseContents(bytes, "asmsource.spin", state, lineMap, listing, ui, hooks);

  // What the parse leaves must hang together.
  for (std::size_t a = 0; a < CogLongs; ++a) {
    const int row = lineMap.RowOf(static_cast<std::int64_t>(a));
    if (row == 0) continue;
    if (row < 0 || row >= listing.RowCount()) __builtin_trap();
    if (ParseHex(listing.RowText(row, 0).substr(0, 3)) != a) __builtin_trap();
  }
  listing.RefreshCodeColumn(lineMap, cog, cog);
  return 0;
}
