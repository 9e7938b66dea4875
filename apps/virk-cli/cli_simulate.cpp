// --simulate SOURCE: runs the commands against virk-target, started on SOURCE
// for this run only.
#include <ostream>

#include "cli.h"
#include "platform/headless/simulator_process.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"

namespace virk::cli {

namespace {
SimulatorProcess& Simulator() {
  static SimulatorProcess process;
  return process;
}
}  // namespace

bool StartSimulator(Context& ctx, const std::string& source, SimulatorLoad load, const std::string& kernel) {
  if (!kernel.empty()) Simulator().SetOptions({"--kernel", kernel});
  auto started = Simulator().Start(source);
  if (!started) {
    ctx.err << "Error: " << started.error() << '\n';
    return false;
  }
  const std::string& device = *started;
  UseSimulatorPort(ctx.session, device);
  ctx.session.services.board = &Simulator();
  if (!OpenPort(ctx, device, LinkMode::Normal)) {
    Simulator().Stop();
    return false;
  }
  ctx.session.state.sourcePath = source;
  if (load == SimulatorLoad::Now) LoadSequence(ctx.session);
  return true;
}

void StopSimulator(Context& ctx) {
  ctx.session.services.board = nullptr;
  CloseLink(ctx.session);
  Simulator().Stop();
}

}  // namespace virk::cli
