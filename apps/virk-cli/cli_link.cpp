// virk-cli --port DEVICE [--cdc] and the commands that talk to the kernel:
// load FILE, dump, info, hub ADDR.
#include "cli_link.h"

#include <cstdint>
#include <ostream>
#include <string>

#include "cli.h"
#include "cli_listing.h"
#include "core/commands.h"
#include "core/number_text.h"
#include "serial_ports.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"

namespace virk::cli {

namespace {

apps::SerialPorts& SerialPorts() {
  static apps::SerialPorts factory;
  return factory;
}

void UseSerialPorts(Session& s) {
  if (!s.services.serial) s.services.serial = &SerialPorts();
}

bool NeedLink(Context& ctx, const char* command) {
  if (ctx.session.debugger.client.Connected()) return true;
  ctx.err << "Error: " << command << " needs a link (--port DEVICE)\n";
  return false;
}

int Load(Context& ctx, Words& words) {
  std::string file;
  if (!words.TryNext(file)) {
    ctx.err << "usage: virk-cli [--port DEVICE [--cdc]] load FILE\n";
    return ExitNoLink;
  }
  if (!SourceReadable(ctx, file)) return ExitFailed;
  if (!PutOnSimulator(ctx, file)) return ExitFailed;
  Session& s = ctx.session;
  UseSerialPorts(s);
  s.state.sourcePath = file;
  LoadSequence(s, s.services.board ? LoadStart::Booted : LoadStart::OpenLinkFirst);
  PrintListing(ctx);
  ctx.out << "Field0\t" << s.ui.Status(StatusAddressField) << '\n';
  return ExitOk;
}

int Dump(Context& ctx, Words&) {
  if (!NeedLink(ctx, "dump")) return ExitNoLink;
  if (!DumpCog(ctx.session)) return ExitFailed;
  PrintCogImage(ctx);
  return ExitOk;
}

int Info(Context& ctx, Words&) {
  if (!NeedLink(ctx, "info")) return ExitNoLink;
  AskKernelInfo(ctx.session);
  ctx.out << ctx.session.ui.Status(StatusAddressField) << '\n';
  return ExitOk;
}

// line-rate: the rate the line is at now, in bits a second.
int LineRate(Context& ctx, Words&) {
  if (!NeedLink(ctx, "line-rate")) return ExitNoLink;
  ctx.out << ctx.session.debugger.client.LineRate() << '\n';
  return ExitOk;
}

int Hub(Context& ctx, Words& words) {
  std::string text;
  std::uint32_t address = 0;
  if (!words.TryNext(text) || !ParseHubAddress(text, address)) {
    ctx.err << "usage: virk-cli --port DEVICE hub ADDR (hexadecimal, 0 to FFFF)\n";
    return ExitNoLink;
  }
  if (!NeedLink(ctx, "hub")) return ExitNoLink;
  if (!ReadHubBlockOnWire(ctx.session, address)) return ExitFailed;
  const auto& block = ctx.session.debugger.mirror.hubBlock;
  for (std::size_t i = 0; i < block.size(); ++i) {
    ctx.out << HexText(block[i], 2) << (i % 16 == 15 ? '\n' : ' ');
  }
  return ExitOk;
}

}  // namespace

bool ParseHubAddress(std::string text, std::uint32_t& address) {
  if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
    text.erase(0, 2);
  } else if (!text.empty() && text[0] == '$') {
    text.erase(0, 1);
  }
  if (text.empty() || text.size() > 4) return false;
  for (char c : text) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  address = ParseHex(text);
  return true;
}

void PrintCogImage(Context& ctx) {
  const auto& image = ctx.session.debugger.mirror.cogImage;
  for (std::size_t a = 0; a < image.size(); ++a)
    ctx.out << HexText(a, 3) << ' ' << HexText(image[a], 8) << '\n';
}

bool OpenPort(Context& ctx, const std::string& device, LinkMode mode) {
  Session& s = ctx.session;
  if (!apps::ChooseUserPort(s.state, device)) {
    ctx.err << "Error: --port takes a device path (/dev/ttyUSB0) or a COM number above 0, not \"" << device
            << "\"\n";
    return false;
  }
  UseSerialPorts(s);
  s.ui.SetChecked(CmdCdcMode, mode == LinkMode::Cdc);
  OpenLink(s);
  return s.debugger.client.Connected();
}

VIRK_CLI_COMMAND("load", Load, StoppedCog);
VIRK_CLI_COMMAND("dump", Dump, StoppedCog);
VIRK_CLI_COMMAND("info", Info, StoppedCog);
VIRK_CLI_COMMAND("hub", Hub, StoppedCog);
VIRK_CLI_COMMAND("line-rate", LineRate, StoppedCog);

}  // namespace virk::cli
