// The instruction each live cog long encodes, beside the code it should be.
#include "core/disassembler.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

DisassemblyCell CogWordDisassembly(const Session& s, int address) {
  const std::uint32_t live = s.debugger.mirror.CogAt(address);
  DisassemblyCell cell{DisassembleText(live), DefaultColour};
  // A CALL's patched return, a planted break or code the program rewrote: the
  // cog no longer holds what the source put there.
  const bool known = address >= ProgramStart && address < static_cast<int>(s.sourceWords.size());
  if (known && live != s.sourceWords[static_cast<std::size_t>(address)]) cell.back = WarningColour;
  return cell;
}

DisassemblyCell ListingDisassembly(const Session& s, int row) {
  if (s.listing.RowText(row, 0).empty()) return {};
  const int address = s.listing.RowAddress(row);
  if (address >= CogLongs) return {};
  return CogWordDisassembly(s, address);
}

}  // namespace virk
