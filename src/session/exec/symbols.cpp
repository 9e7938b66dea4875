/*
 * Maps cog addresses to names and names back to addresses through the listing's labels, and uses
 * the second lookup to fill long values into text.
 */
#include "session/exec/symbols.h"

#include <cstdint>
#include <vector>

#include "core/instruction_table.h"
#include "listing/labels.h"
#include "session/exec/exec.h"
#include "session/session.h"
#include "viewers/viewers.h"

namespace virk {

std::string PlaceName(const Session& s, int address) {
  if (const std::optional<Routine> routine = RoutineAt(s, address)) return routine->name;
  std::string name;
  // A later match overwrites an earlier one, so the nearest label wins only while the labels come
  // in ascending address order.
  for (const ListingLabel& label : ListingLabels(s.listing))
    if (label.address <= address) name = label.name;
  return name;
}

std::optional<int> NamedAddress(const Session& s, std::string_view name) {
  // Special registers come first, so a label with the same name is never reached.
  if (const std::optional<std::uint32_t> address = FindSpecialRegister(name))
    return static_cast<int>(*address);
  return FindLabel(ListingLabels(s.listing), name);
}

std::string InterpolateLongs(const Session& s, std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t open = text.find('{', pos);
    // With no opening brace, close becomes npos too, so one test covers both endings.
    const std::size_t close = open == std::string_view::npos ? open : text.find('}', open);
    if (close == std::string_view::npos) {
      out += text.substr(pos);
      break;
    }
    out += text.substr(pos, open - pos);
    // The name starts after the first open brace: "{a{PAR}" looks up "a{PAR", not PAR.
    const std::optional<int> address = NamedAddress(s, text.substr(open + 1, close - open - 1));
    if (address)
      out += CogValueText(EffectiveWord(s.debugger.mirror, *address));
    else
      out += text.substr(open, close - open + 1);
    pos = close + 1;
  }
  return out;
}

}  // namespace virk
