#include <array>
#include <cstddef>
#include <cstdint>

#include "core/commands.h"
#include "core/number_text.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

// Where no break report gave the flags, field 0 shows the counter alone.
void ShowProgramCounter(Session& s) {
  s.ui.SetStatusField0("PC=$" + HexText(static_cast<std::uint32_t>(s.debugger.mirror.programCounter), 3));
}

}  // namespace

void CommandRun(Session& s) {
  if (RefusedForLostLink(s)) return;
  Execution& execution = s.debugger.execution;
  ArmBreakpoints(s);
  RefreshCogViewer(s);
  s.listing.MarkAddressRow(s.lineMap, s.debugger.mirror.programCounter, s.shell.defaultRowColour);
  if (execution.OnPlantedBreakpoint()) {
    // Standing on a planted breakpoint: carry out that one instruction first.
    s.ui.SetStatus(StatusMessageField, "Step");
    execution.Step(StepKind::Single);
    return;
  }
  execution.Run();
  s.ui.SetStatus(StatusMessageField, "Run..");
}

void ContinueRun(Session& s) {
  if (RefusedForLostLink(s)) return;
  Execution& execution = s.debugger.execution;
  const int pc = s.debugger.mirror.programCounter;
  std::array<std::int32_t, CogLongs> rows = s.lineMap.Rows();
  // A breakpoint set where the cog stands since it stopped: the cog carries out the
  // user's word first, and the breakpoint goes in after that step.
  if (pc >= 0 && pc < CogLongs && s.debugger.breakpoints.Has(pc) && !execution.OnPlantedBreakpoint())
    rows[static_cast<std::size_t>(pc)] = 0;
  execution.Arm(rows, s.lineMap.CodedCount());
  RefreshCogViewer(s);
  s.listing.MarkAddressRow(s.lineMap, s.debugger.mirror.programCounter, s.shell.defaultRowColour);
  s.ui.SetStatus(StatusMessageField, "Run..");
  execution.Continue();
}

void CommandStop(Session& s) {
  if (RefusedForLostLink(s)) return;
  TargetMirror& mirror = s.debugger.mirror;
  s.listing.MarkAddressRow(s.lineMap, mirror.programCounter, s.shell.defaultRowColour);
  s.debugger.execution.Stop();
  s.listing.MarkAddressRow(s.lineMap, ProgramStart, CurrentLineColour);
  s.listing.RefreshCodeColumn(s.lineMap, mirror.cogImage, mirror.shadowTable);
  s.ui.SetStatus(StatusMessageField, "Stopped");
  // Field 0 and the viewers show the cog as it now stands, like the marked row.
  ShowProgramCounter(s);
  RefreshOpenViewers(s);
  RefreshCogsView(s);
  RefreshProfile(s);
  s.shell.cogAtStart = true;
}

void CommandSetAddress(Session& s) {
  TargetMirror& mirror = s.debugger.mirror;
  const int row = s.listing.SelectedRow();
  if (row < 0) {
    s.ui.SetStatus(StatusMessageField, "Select a line (click on Addr)");
    return;
  }
  s.listing.MarkAddressRow(s.lineMap, mirror.programCounter, s.shell.defaultRowColour);
  mirror.programCounter = s.listing.RowAddress(row);
  s.listing.MarkAddressRow(s.lineMap, mirror.programCounter, CurrentLineColour);
  s.ui.SetStatus(StatusMessageField,
                 "Actual Address set to " + HexText(static_cast<std::uint32_t>(mirror.programCounter)));
  ShowProgramCounter(s);
}

}  // namespace virk
