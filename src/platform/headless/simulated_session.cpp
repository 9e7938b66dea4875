#include <string>

#include "platform/headless/simulator_process.h"
#include "session/event_scope.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"

namespace virk {

bool StartSimulatedSession(Session& s, SimulatorProcess& simulator, const std::string& source) {
  const EventScope scope(s);  // one handler, like a menu command
  if (!scope.Entered()) return false;
  s.services.board = &simulator;
  if (!PutOnSimulatedBoard(s, source)) return false;
  s.state.sourcePath = source;
  LoadSequence(s, LoadStart::Booted);
  return true;
}

}  // namespace virk
