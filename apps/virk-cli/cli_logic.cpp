// The pins over time on the simulated board: vcd FILE writes them as a Value Change Dump.
#include <ostream>
#include <string>

#include "cli.h"
#include "session/viewers/logic.h"

namespace virk::cli {

namespace {

int Vcd(Context& ctx, Words& words) {
  std::string path;
  if (!words.TryNext(path)) {
    ctx.err << "usage: virk-cli vcd FILE   (the simulated board's pins over time)\n";
    return ExitNoLink;
  }
  if (const auto written = WriteVcdFile(ctx.session, path); !written) {
    ctx.err << "Error: " << written.error() << '\n';
    return ExitFailed;
  }
  return ExitOk;
}

}  // namespace

VIRK_CLI_COMMAND("vcd", Vcd, Nothing);

}  // namespace virk::cli
