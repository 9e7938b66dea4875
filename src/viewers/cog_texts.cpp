// The texts of window 1: binary and value columns, labels, the "=" entry.
#include <cstddef>
#include <string>
#include <string_view>

#include "core/debug_state.h"
#include "core/instruction_table.h"
#include "core/number_text.h"
#include "listing/listing_model.h"
#include "viewers/viewers.h"

namespace virk {

CogViewerModel::Layout CogViewerBuiltInLayout() {
  return {{{5, 5, 280, 265}, {215, 285, 70, 25}, {7, 275, 205, 15}, {4, 291, 200, 19}}};
}

std::string BinaryText(std::uint32_t value) {
  std::string text(32, '0');
  for (int bit = 0; bit < 32; ++bit)
    if (value >> bit & 1u) text[static_cast<std::size_t>(31 - bit)] = '1';
  return text;
}

std::string CogValueText(std::uint32_t value) {
  std::string text(1, '$');  // appended piece by piece: g++ 12 warns falsely on "$" + string
  text += HexText(value, 8);
  text += "    ";
  text += std::to_string(static_cast<std::int32_t>(value));
  return text;
}

std::string CogLabel(const LineMap& lineMap, const ListingModel& listing, int address) {
  if (const std::string_view name = SpecialRegisterName(static_cast<std::uint32_t>(address)); !name.empty()) {
    std::string label(name);
    label.resize(4, ' ');  // the labels of the special registers are four characters wide
    return label;
  }
  const std::string& text = listing.RowText(lineMap.RowOf(address), 1);
  const auto blank = text.find(' ');
  return blank == std::string::npos ? std::string() : text.substr(0, blank + 1);
}

bool ParseCogEntry(std::string_view text, std::uint32_t& value) {
  if (text.empty() || text[0] != '=') return false;
  if (text.size() >= 2 && text[1] == '$')
    value = ParseHex(text.substr(2));
  else if (text.size() == 33)
    value = ParseBinary(text.substr(1));
  else
    value = ReadDecimal(text.substr(1)).Wrapped();  // modulo 2^32 whatever its length
  return true;
}

}  // namespace virk
