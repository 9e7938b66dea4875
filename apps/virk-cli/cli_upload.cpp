// virk-cli upload FILE [--eeprom] [--rts] [--rom-load]: loads a .binary or .eeprom into the chip through the
// boot loader, with its progress on standard error.
#include <ostream>
#include <string>

#include "cli.h"
#include "session/link/chip_loader.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"

namespace virk::cli {

namespace {

constexpr const char* UploadUsage =
    "usage: virk-cli --port DEVICE [--cdc] upload FILE [--eeprom] [--rts] [--rom-load]\n";

const char* StageText(LoadStage stage) {
  switch (stage) {
    case LoadStage::Reset:
      return "resetting the board";
    case LoadStage::Handshake:
      return "looking for the chip";
    case LoadStage::Sending:
      return "sending";
    case LoadStage::Checksum:
      return "waiting for the checksum";
    case LoadStage::Programming:
      return "programming the EEPROM";
    case LoadStage::Verifying:
      return "verifying the EEPROM";
    case LoadStage::Done:
      return "loaded";
    case LoadStage::FallBack:
      return "the second stage failed; loading through the ROM";
  }
  return "";
}

int ExitFor(LoadFault fault) {
  switch (fault) {
    case LoadFault::NoPort:
      return ExitNoLink;
    case LoadFault::PortLost:
      return ExitLinkLost;
    default:
      return ExitFailed;
  }
}

// One line a stage; the sending counts up on a line of its own.
ProgressSink StderrProgress(Context& ctx) {
  return [&ctx, shown = LoadStage::Done, percent = -1](const LoadProgress& p) mutable {
    if (p.stage == LoadStage::Sending && p.total > 0) {
      const int now = static_cast<int>(100 * p.done / p.total);
      if (now == percent) return;
      percent = now;
      ctx.err << "\rvirk-cli: sending " << p.done << " of " << p.total << " bytes (" << now << "%)";
      if (p.done == p.total) ctx.err << '\n';
      ctx.err.flush();
      shown = p.stage;
      return;
    }
    if (p.stage == shown) return;
    // A sending that broke off ends its line first.
    if (shown == LoadStage::Sending && percent < 100) ctx.err << '\n';
    shown = p.stage;
    ctx.err << "virk-cli: " << StageText(p.stage);
    if (!p.why.empty()) ctx.err << " (" << p.why << ")";
    ctx.err << '\n';
  };
}

int Upload(Context& ctx, Words& words) {
  std::string file;
  LoadTarget target = LoadTarget::Ram;
  Session& s = ctx.session;
  for (std::string word; !words.Done() && (file.empty() || words.Peek().starts_with("--"));) {
    word = words.Next();
    if (word == "--eeprom") {
      target = LoadTarget::EepromRun;
    } else if (word == "--rts") {
      s.shell.chipReset = ResetLines::DtrAndRts;
    } else if (word == "--rom-load") {
      s.shell.loadWay = LoadWay::RomOnly;
    } else if (file.empty() && !word.starts_with("--")) {
      file = word;
    } else {
      ctx.err << UploadUsage;
      return ExitNoLink;
    }
  }
  if (file.empty()) {
    ctx.err << UploadUsage;
    return ExitNoLink;
  }
  if (!s.debugger.client.Connected() && PortDevicePath(s.state).empty()) {
    ctx.err << "Error: upload needs a port (--port DEVICE)\n";
    return ExitNoLink;
  }
  const auto result = LoadImageIntoChip(s, file, target, StderrProgress(ctx));
  if (!result) {
    // A port that would not open has said so already.
    if (result.error().fault != LoadFault::NoPort) ctx.err << "Error: " << result.error().text << '\n';
    return ExitFor(result.error().fault);
  }
  return ExitOk;
}

}  // namespace

bool StartOnBoard(Context& ctx, const std::string& device, LinkMode mode, const std::string& source) {
  if (!OpenPort(ctx, device, mode)) return false;
  return DebugOnBoard(ctx.session, device, source, StderrProgress(ctx));
}

VIRK_CLI_COMMAND("upload", Upload, Nothing);

}  // namespace virk::cli
