// --simulate SOURCE: runs the commands against virk-target, started on SOURCE
// for this run only.
#include <ostream>
#include <string>

#include "cli.h"
#include "files/write_file.h"
#include "platform/headless/simulator_process.h"
#include "session/link/link.h"
#include "session/source/source_acquisition.h"

namespace virk::cli {

namespace {
SimulatorProcess& Simulator() {
  static SimulatorProcess process;
  return process;
}

// The source the simulated board was started on, until a load has listed it: the first load of a
// session that begins with one need not start the board again.
std::string& UnlistedSource() {
  static std::string source;
  return source;
}
}  // namespace

bool PutOnSimulator(Context& ctx, const std::string& source) {
  Session& s = ctx.session;
  if (s.services.board != &Simulator()) return true;
  const bool listedFirst = !UnlistedSource().empty() && IsSameFile(UnlistedSource(), source);
  UnlistedSource().clear();
  if (listedFirst) return true;
  // As the windows do: the board runs what is loaded, so that the listing pairs its lines with
  // their own words. The failure has been said.
  return PutOnSimulatedBoard(s, source);
}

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
  if (load == SimulatorLoad::Now) {
    LoadSequence(ctx.session, LoadStart::Booted);
  } else {
    UnlistedSource() = source;
  }
  return true;
}

void StopSimulator(Context& ctx) {
  ctx.session.services.board = nullptr;
  CloseLink(ctx.session);
  Simulator().Stop();
}

}  // namespace virk::cli
