#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "core/commands.h"
#include "core/source_text.h"
#include "files/path_name.h"
#include "files/read_file.h"
#include "listing/parser.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/ide_titles.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

constexpr std::string_view ResWarning =
    "'res' section must be at end to correspond with Assembler assignement!";

// The words the source puts into cog RAM, for the disassembly and the code cells to compare with,
// whether its top object has Spin methods or objects (its DAT then starts after their table), and
// its constants, which name the pins in the Logic window.
void TakeSourceWords(Session& s, const SourceText& text, const std::string& path) {
  pasm::AssembleResult assembled = pasm::Assemble(text.ChipText(), path, PathOf(path).parent_path());
  s.sourceWords = assembled ? assembled->cogImage : std::vector<std::uint32_t>{};
  s.sourceHasSpin = assembled && assembled->datOffset > 4;
  s.sourceConstants = assembled ? std::move(assembled->constants) : std::map<std::string, std::uint32_t>{};
}

// What follows "VIRK -" in the window title, from the title of the IDE the source
// came from; none for the bare "VIRK".
std::optional<std::string> IdeWindowSourceName(Session& s) {
  Desktop* desktop = s.services.desktop;
  if (!desktop || s.state.ideWindow == 0 || !desktop->IsWindow(s.state.ideWindow)) return std::nullopt;
  const std::string title = desktop->WindowTitle(s.state.ideWindow);
  if (title.empty()) return std::nullopt;
  return IdeSourceName(IdeTitleRules(s.shell.ideTitles), title);
}

std::string WindowTitle(Session& s, const std::string& path) {
  const std::string fileName = FileNamePart(path);
  if (fileName != AsmSourceName) return "VIRK - " + fileName;
  const std::optional<std::string> name = IdeWindowSourceName(s);
  return name ? "VIRK -" + *name : std::string("VIRK");
}

// What window 0 says about a parse: status field 1, the title, the res warning.
void ShowParse(Session& s, const std::string& path, const ParseResult& parsed) {
  DebugState& st = s.state;
  s.ui.SetStatus(StatusMessageField, "source updated");
  // Without a link there is no dump: the code column cannot be trusted.
  if (!s.debugger.client.Connected()) {
    s.ui.SetStatus(StatusMessageField, "COM not activ - no data received");
    s.listing.SetColour(AllRows, ColourKind::Back, WarningColour, 0);
  }
  st.spinPath = parsed.folder;
  s.ui.SetTitle(WindowTitle(s, path));
  if (parsed.resNotAtEndRow) {
    const int row = *parsed.resNotAtEndRow;
    s.listing.SetColour(row, ColourKind::Back, WarningColour, 1);
    s.ui.SetStatus(StatusMessageField, std::string(ResWarning));
    s.listing.ScrollToRow(row);
    RefreshCogViewer(s);
  }
  if (const int beyond = parsed.rowsBeyondCog; beyond > 0)
    s.ui.SetStatus(StatusMessageField, s.ui.Status(StatusMessageField) + " - " + std::to_string(beyond) +
                                           (beyond == 1 ? " row" : " rows") + " beyond $1FF");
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

// The simulator's own kernel debugs such a source; the open kernel on a board would copy its
// twelve longs over the program's first words.
bool SourceLacksKernelLongs(const Session& s) {
  const std::size_t end = std::min<std::size_t>(s.sourceWords.size(), ProgramStart);
  return std::any_of(s.sourceWords.begin(), s.sourceWords.begin() + static_cast<std::ptrdiff_t>(end),
                     [](std::uint32_t w) { return w != 0; });
}

}  // namespace

std::string FileNamePart(const std::string& path) {
  const std::size_t cut = path.find_last_of("\\/");
  return cut == path.npos ? path : path.substr(cut + 1);
}

void LoadListing(Session& s) {
  const std::string& path = s.state.sourcePath;
  const FileContents contents = ReadRegularFile(path);
  if (!contents) {
    s.sourceWords.clear();
    s.sourceHasSpin = false;
    s.sourceConstants.clear();
    s.ui.SetStatus(StatusMessageField, contents.error().Message(path));
    return;
  }
  // One read and one decoding for both readers of the source.
  const SourceText text(*contents);
  TakeSourceWords(s, text, path);
  const TargetMirror& mirror = s.debugger.mirror;
  const ParseResult parsed = Parse(text.Latin1(), path, mirror.cogImage, mirror.shadowTable, s.listing);
  s.lineMap = parsed.lineMap;
  ShowParse(s, path, parsed);
  if (FileNamePart(path) != AsmSourceName) RememberRecentFile(s, path);
}

void LoadSequence(Session& s, LoadStart start) {
  if (start != LoadStart::SkipLinkOpen && !s.debugger.client.Connected()) OpenLink(s);
  if (s.debugger.client.Connected()) {
    (void)s.debugger.client.Attention();
    // The kernel just loaded may speak the extensions or not: each load asks again.
    (void)s.debugger.client.Probe();
    // A kernel that can go faster does, up to the rate the settings or the command line allow.
    (void)s.debugger.client.NegotiateRate(s.shell.lineRateThisRun >= 0 ? s.shell.lineRateThisRun
                                                                       : s.shell.lineRate);
  }
  // After a boot a silent kernel is told once the source shows what the program is.
  const DumpOutcome dump = start == LoadStart::Booted ? DumpCogSilently(s)
                           : DumpCog(s)               ? DumpOutcome::Dumped
                                                      : DumpOutcome::NoLink;
  const bool dumped = dump == DumpOutcome::Dumped;
  s.debugger.mirror.shadowTable = s.debugger.mirror.cogImage;

  LoadListing(s);
  const bool noKernelCog = dump == DumpOutcome::Unanswered && s.sourceHasSpin;
  if (dump == DumpOutcome::Unanswered && !noKernelCog) {
    // The box as any load shows it; field 1 says what the listing said, as it would have then.
    const std::string listed = s.ui.Status(StatusMessageField);
    ShowDumpFailure(s);
    s.ui.SetStatus(StatusMessageField, listed);
  }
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
  if (SourceLacksKernelLongs(s))
    s.ui.SetStatus(StatusMessageField, s.ui.Status(StatusMessageField) + " - " + NeedsKernelLongsText);
  AskKernelInfo(s);
  if (noKernelCog) s.ui.SetStatus(StatusMessageField, NoKernelCogText);
  // A load is a new picture of the cog: nothing in it counts as changed.
  s.debugger.mirror.previousImage = s.debugger.mirror.cogImage;
  RefreshOpenViewers(s);
}

}  // namespace virk
