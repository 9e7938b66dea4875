#include "core/commands.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"

namespace virk {

namespace {

void StepCommand(Session& s, const char* status, StepKind mode) {
  if (RefusedForLostLink(s)) return;
  ArmBreakpoints(s);
  s.ui.SetStatus(StatusMessageField, status);
  s.debugger.execution.Step(mode);
}

}  // namespace

void CommandStep(Session& s) { StepCommand(s, "Step", StepKind::Single); }

void CommandStepOver(Session& s) { StepCommand(s, "Step Over", StepKind::Over); }

}  // namespace virk
