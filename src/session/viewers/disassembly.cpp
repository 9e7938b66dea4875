// The instruction each live cog long encodes, beside the code it should be.
#include "core/disassembler.h"
#include "listing/source_syntax.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"
#include "viewers/viewers.h"

namespace virk {

namespace {

bool IsDataAddress(const Session& s, int address) {
  const int row = s.lineMap.RowOf(address);
  return row != 0 && LineDataDirective(s.listing.RowText(row, 1)).has_value();
}

}  // namespace

DisassemblyCell CogWordDisassembly(const Session& s, int address, const AddressNames& names) {
  const std::uint32_t live = s.debugger.mirror.CogAt(address);
  // A long of data reads as its value, as the COG RAM viewer writes it, not as the
  // instruction its bits would be.
  const bool data = address >= ProgramStart && IsDataAddress(s, address);
  DisassemblyCell cell{data ? CogValueText(live) : Disassemble(live, names).Text(), DefaultColour};
  // A variable the program wrote is a changed value; a CALL's patched return, a
  // planted break or code the program rewrote is not what the source put there.
  const bool known = address >= ProgramStart && address < static_cast<int>(s.sourceWords.size());
  if (known && live != s.sourceWords[static_cast<std::size_t>(address)])
    cell.back = data && live != BreakInstruction ? ChangedColour : PatchedColour;
  return cell;
}

DisassemblyCell ListingDisassembly(const Session& s, int row, const AddressNames& names) {
  if (s.listing.RowText(row, 0).empty()) return {};
  const int address = s.listing.RowAddress(row);
  if (address >= CogLongs) return {};
  return CogWordDisassembly(s, address, names);
}

}  // namespace virk
