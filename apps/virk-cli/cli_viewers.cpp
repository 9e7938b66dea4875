// virk-cli cog-viewer | hub-viewer ADDR FORMAT | pins: the viewers' contents as
// the GUI would show them, on the same core.
#include <ostream>
#include <string>

#include "cli.h"
#include "core/number_text.h"
#include "session/link/link.h"
#include "session/viewers/viewer_commands.h"

namespace virk::cli {

namespace {

std::string ColourText(Colour colour) {
  return colour == DefaultColour ? std::string("-")
                                 : HexText(static_cast<std::uint32_t>(colour) & 0xFFFFFFu, 6);
}

bool Open(Session& s, int window) { return s.services.windows && s.services.windows->IsOpen(window); }

// A dump over a link that does not answer fails the command ("no data" is on stderr), rather than
// showing the cog as it was before; without a link the viewers show the listing's image.
bool DumpedOrUnlinked(Session& s) {
  const bool linked = s.debugger.client.Connected();
  return DumpCog(s) || !linked;
}

// Each row: AAA<TAB>value text<TAB>label<TAB>value-cell colour, and with --disasm
// the instruction of the long. The first call dumps the cog and opens the viewer,
// which shows no colours yet; every later call is an "Update" without a value, so
// the colours show what changed since the previous call and the break instructions.
int CogViewerCommand(Context& ctx, Words& words) {
  const bool disassembly = !words.Done() && words.Peek() == "--disasm";
  if (disassembly) words.Next();
  Session& s = ctx.session;
  if (Open(s, CogViewer)) {
    OnViewerControlEvent(s, CogUpdateControl, ViewerEventClick);
  } else {
    if (!DumpedOrUnlinked(s)) return ExitFailed;
    CommandCogViewer(s);
  }
  for (const auto& row : s.viewers.cog.Rows()) {
    ctx.out << row.text[0] << '\t' << row.text[1] << '\t' << row.text[2] << '\t' << ColourText(row.valueBack);
    if (disassembly) ctx.out << '\t' << row.disassembly;
    ctx.out << '\n';
  }
  return ExitOk;
}

// ADDR goes into the address field as if typed ("save" exports longdata.txt);
// FORMAT is the selector's item; then "Update". The 128 lines are printed as
// the list box holds them (8-bit bytes).
int HubViewerCommand(Context& ctx, Words& words) {
  std::string address, formatText;
  if (!words.TryNext(address) || !words.TryNext(formatText) || formatText.size() != 1 ||
      formatText[0] < '0' || formatText[0] > '3') {
    ctx.err << "usage: virk-cli hub-viewer ADDR FORMAT   (FORMAT 0 to 3)\n";
    return ExitNoLink;
  }
  Session& s = ctx.session;
  if (!Open(s, HubViewer)) CommandHubViewer(s);
  s.viewers.hub.SetAddress(address);
  OnViewerControlEvent(s, HubAddressControl, ViewerEventChanged);
  s.viewers.hub.SetFormat(*HubFormatAt(formatText[0] - '0'));  // checked above
  OnViewerControlEvent(s, HubFormatControl, ViewerEventChanged);
  const HubRead read = ReadHubBlockChecked(s);
  RenderHubViewer(s);
  for (const auto& line : s.viewers.hub.Lines()) ctx.out << line << '\n';
  return read == HubRead::Short ? ExitFailed : ExitOk;
}

// P<i><TAB>in|out<TAB>L|H, read back from the drawing: the strong disc's colour
// gives the direction, a light disc on it a low level.
int PinsCommand(Context& ctx, Words&) {
  Session& s = ctx.session;
  if (!DumpedOrUnlinked(s)) return ExitFailed;  // as after a break
  if (!Open(s, PinViewer) || s.shell.aboutShown)
    CommandPinViewer(s);
  else
    DrawPins(s, s.debugger.mirror.cogImage[InaAddress]);
  bool output[32] = {}, low[32] = {};
  for (const PinShape& shape : s.viewers.pins.Picture().shapes) {
    if (shape.kind != PinShape::Kind::Disc || shape.y >= 132) continue;  // the legend lies below 132
    const int pin = (shape.x - 38) / 64 * 8 + (shape.y - 7) / 16;
    if (pin < 0 || pin >= 32) continue;
    if (shape.r == 6) output[pin] = shape.colour == 0xFF0000;
    if (shape.r == 5) low[pin] = true;
  }
  for (int i = 0; i < 32; ++i)
    ctx.out << 'P' << i << '\t' << (output[i] ? "out" : "in") << '\t' << (low[i] ? 'L' : 'H') << '\n';
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("cog-viewer", CogViewerCommand, StoppedCog);
VIRK_CLI_COMMAND("hub-viewer", HubViewerCommand, StoppedCog);
VIRK_CLI_COMMAND("pins", PinsCommand, StoppedCog);

}  // namespace virk::cli
