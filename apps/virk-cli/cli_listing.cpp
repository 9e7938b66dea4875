// virk-cli listing [--cog IMAGE] FILE: a load without a link, printed. Without FILE:
// the listing as it stands, for scripted sessions.
#include "cli_listing.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "core/number_text.h"
#include "files/read_file.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"

namespace virk::cli {

namespace {

constexpr std::size_t CogImageBytes = CogLongs * 4;

std::string ColourText(Colour colour) {
  return colour == DefaultColour ? std::string("-")
                                 : HexText(static_cast<std::uint32_t>(colour) & 0xFFFFFFu, 6);
}

// IMAGE: 512 little-endian longs. Reports on err and returns false when it is not.
bool LoadCogImage(Context& ctx, const std::string& path) {
  const FileContents contents = ReadRegularFile(path);
  if (!contents) {
    ctx.err << "Error: " << contents.error().Message(path) << '\n';
    return false;
  }
  const std::string& bytes = *contents;
  if (bytes.size() != CogImageBytes) {
    ctx.err << "Error: cog image " << path << " has " << bytes.size() << " bytes, not " << CogImageBytes
            << " (512 longs)\n";
    return false;
  }
  auto& image = ctx.session.debugger.mirror.cogImage;
  for (std::size_t a = 0; a < image.size(); ++a) {
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = value << 8 | static_cast<unsigned char>(bytes[a * 4 + b]);
    image[a] = value;
  }
  return true;
}

int Listing(Context& ctx, Words& words) {
  std::string cogImage, file;
  DisassemblyColumn column = DisassemblyColumn::Without;
  std::string word;
  bool needsFile = false;  // --cog goes with a FILE
  // In a scripted session, listing without a FILE (the last word, or one followed by
  // another command) prints the listing as it stands.
  while (file.empty() && !words.Done() && !FindCommand(words.Peek()) && words.TryNext(word)) {
    if (word == "--cog") {
      needsFile = true;
      if (!words.TryNext(cogImage)) break;
    } else if (word == "--disasm") {
      column = DisassemblyColumn::With;
    } else {
      file = word;
    }
  }
  if (file.empty() && !needsFile) {
    PrintListing(ctx, column);
    return ExitOk;
  }
  if (file.empty()) {
    ctx.err << "usage: virk-cli listing [--disasm] [--cog IMAGE] FILE\n";
    return ExitNoLink;
  }
  if (!cogImage.empty() && !LoadCogImage(ctx, cogImage)) return ExitFailed;
  if (!SourceReadable(ctx, file)) return ExitFailed;

  Session& s = ctx.session;
  s.state.sourcePath = file;
  // Never opens a port by itself: with --port the link is already open and this is
  // a full load; without it, a load with no link.
  LoadSequence(s, LoadStart::SkipLinkOpen);
  PrintListing(ctx, column);
  return ExitOk;
}

}  // namespace

bool SourceReadable(Context& ctx, const std::string& file) {
  const FileContents contents = ReadRegularFile(file);
  if (!contents) ctx.err << contents.error().Message(file) << '\n';
  return static_cast<bool>(contents);
}

void PrintListing(Context& ctx, DisassemblyColumn column) {
  const Session& s = ctx.session;
  const ListingModel& listing = s.listing;
  std::ostream& out = ctx.out;
  for (int r = 0; r < listing.RowCount(); ++r) {
    const ListingRow& row = *listing.Row(r);
    out << r << '\t' << (row.checked ? 1 : 0) << '\t' << ColourText(row.front[0]) << '\t'
        << ColourText(row.back[0]) << '\t' << ColourText(row.front[1]) << '\t' << ColourText(row.back[1])
        << '\t' << row.text[0] << '\t' << row.text[1];
    if (column == DisassemblyColumn::With) out << '\t' << ListingDisassembly(s, r).text;
    out << '\n';
  }
  out << "CodedCount\t" << s.lineMap.CodedCount() << '\n';
  out << "LineMap\t";
  const char* separator = "";
  for (int a = 0; a < CogLongs; ++a) {
    const int row = s.lineMap.RowOf(a);
    if (row == 0) continue;
    out << separator << HexText(static_cast<std::uint32_t>(a), 3) << '=' << row;
    separator = " ";
  }
  out << '\n';
  out << "Status\t" << s.ui.Status(1) << '\n';
  out << "Title\t" << s.ui.Title() << '\n';
}

VIRK_CLI_COMMAND("listing", Listing, StepDone);

}  // namespace virk::cli
