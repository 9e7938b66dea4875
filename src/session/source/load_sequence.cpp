#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/commands.h"
#include "listing/parser.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/ide_titles.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"
#include "sim/asm/assembler.h"

namespace virk {

namespace {

// The words the source puts into cog RAM, for the disassembly and the code cells
// to compare with.
std::vector<std::uint32_t> SourceWords(const std::string& path) {
  const pasm::AssembleResult assembled = pasm::AssembleFile(path);
  return assembled ? assembled->cogImage : std::vector<std::uint32_t>{};
}

// Cog words that are not what the source puts there: the cog runs another
// program, or this one has rewritten them. Only where our assembler can read the
// source; the kernel's longs and planted breakpoints are not the program's words.
int MarkWordsNotFromSource(Session& s) {
  const int end = std::min({s.lineMap.CodedCount(), CogLongs, static_cast<int>(s.sourceWords.size())});
  int differing = 0;
  for (int a = ProgramStart; a < end; ++a) {
    const auto i = static_cast<std::size_t>(a);
    const int row = s.lineMap.RowOf(a);
    if (row == 0 || s.debugger.mirror.cogImage[i] == BreakInstruction ||
        s.debugger.mirror.cogImage[i] == s.sourceWords[i])
      continue;
    s.listing.SetCodeWarning(row);
    ++differing;
  }
  return differing;
}

}  // namespace

void LoadSequence(Session& s, LoadStart start) {
  DebugState& st = s.state;
  if (start == LoadStart::OpenLinkFirst && !s.debugger.client.Connected()) OpenLink(s);
  if (s.debugger.client.Connected()) (void)s.debugger.client.Attention();
  const bool dumped = DumpCog(s);
  s.debugger.mirror.shadowTable = s.debugger.mirror.cogImage;

  ParseHooks hooks;
  hooks.ideSourceName = [&s]() -> std::optional<std::string> {
    Desktop* desktop = s.services.desktop;
    if (!desktop || s.state.IdeWindow == 0 || !desktop->IsWindow(s.state.IdeWindow)) return std::nullopt;
    const std::string title = desktop->WindowTitle(s.state.IdeWindow);
    if (title.empty()) return std::nullopt;
    return IdeSourceName(IdeTitleRules(s.shell.ideTitles), title);
  };
  hooks.refreshCogViewer = [&s] { RefreshCogViewer(s); };
  hooks.cogImage = &s.debugger.mirror.cogImage;
  hooks.savedWords = &s.debugger.mirror.shadowTable;
  hooks.linkOpen = s.debugger.client.Connected();
  s.sourceWords = SourceWords(st.SourcePath);
  Parse(st.SourcePath, st, s.lineMap, s.listing, s.ui, hooks);
  // A new listing brings its own breakpoints: its marks and the words planted in the cog.
  TakeBreakpointsFromListing(s);

  // A cog whose first long is 0 holds no kernel: the code column cannot be trusted.
  if (s.debugger.mirror.cogImage[0] == 0) s.listing.SetColour(AllRows, ColourKind::Back, WarningColour, 0);
  if (dumped) {
    if (const int differing = MarkWordsNotFromSource(s); differing > 0)
      s.ui.SetStatus(StatusMessageField, s.ui.Status(StatusMessageField) + " - " + std::to_string(differing) +
                                             (differing == 1 ? " word differs" : " words differ") +
                                             " from the source");
  }
  AskKernelInfo(s);
  // A load is a new picture of the cog: nothing in it counts as changed.
  s.debugger.mirror.previousImage = s.debugger.mirror.cogImage;
  RefreshOpenViewers(s);
}

}  // namespace virk
