#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "debugger/breakpoints.h"

namespace virk {

struct Session;

// Commands 8 to 15.
void CommandRun(Session& s);
void CommandStop(Session& s);
void CommandStep(Session& s);
void CommandStepOver(Session& s);
void CommandSetAddress(Session& s);
void CommandToggleBreakpoint(Session& s);
void CommandToggleWatchpoint(Session& s);
void CommandClearBreakpoints(Session& s);

// The breakpoints by cog address, for every front end. A toggle at an address that
// no row of the listing holds changes nothing and is false.
bool ToggleBreakpointAt(Session& s, int address, BreakKind kind);
// The cog address of a row that has one of its own (LineMap gives the row back), or -1.
[[nodiscard]] int RowOwnAddress(const Session& s, int row);
// A click on a row's check box: the breakpoint of its address, or for a row without
// one the bare mark.
void ToggleRowCheck(Session& s, int row);
// A click in the listing's margin: the breakpoint of the row's own address goes or
// comes; a watchpoint toggle makes a plain breakpoint a watchpoint. False, and
// nothing changes, for a row without an address of its own.
bool ToggleMarginMark(Session& s, int row, BreakKind kind);
// What the listing's margin shows for a row: only a checked row with an address of
// its own is armed, so only such a row carries a dot.
enum class RowMark { None, Breakpoint, Watchpoint };
[[nodiscard]] RowMark ListingRowMark(const Session& s, int row);
// After a parse: the breakpoints are those the listing's checked rows show.
void TakeBreakpointsFromListing(Session& s);

// Plants the breakpoints of the listing's addresses and takes away those no longer set.
void ArmBreakpoints(Session& s);
// The 40 ms tick's and the link's work while the cog runs: the end of a watchpoint's
// pause, then every report waiting.
void BreakPoll(Session& s);
// Run on every event of the listing control.
void ModifiedInstructionCheck(Session& s);

// Commands 27 and 28. Run to cursor: a temporary breakpoint at the selected row's
// address, then run. Step out: the same at the return address of the routine that
// holds the program counter; without one, field 1 says so and nothing runs.
void CommandRunToCursor(Session& s);
void CommandStepOut(Session& s);

// A routine: label NAME at entry and NAME_ret at ret, entry <= ret.
struct Routine {
  std::string name;
  int entry = 0;
  int ret = 0;
};
// The innermost routine whose NAME is at or before address and whose NAME_ret is at
// or after it, from the listing's labels.
[[nodiscard]] std::optional<Routine> RoutineAt(const Session& s, int address);
// Where a step out from the program counter goes: the return address a CALL left in
// the source field of NAME_ret.
enum class StepOutFault { NoRoutine, NotCalled };
struct StepOutError {
  StepOutFault fault = StepOutFault::NoRoutine;
  std::string routine;  // NotCalled: the routine's name
};
[[nodiscard]] Result<std::uint32_t, StepOutError> StepOutTarget(const Session& s);
// Arms the breakpoints and runs from the program counter until the cog stops, at the
// target or anywhere before it; every stop removes the temporary breakpoint. status
// goes to field 1.
void RunToAddress(Session& s, std::uint32_t target, const std::string& status);
// Runs on from the program counter as an editor's continue does: off a planted
// breakpoint, or one set where the cog stands since it stopped, one step first,
// then on.
void ContinueRun(Session& s);

// Commands 40 and 41, on the simulated board only: back before the cog's last
// instruction, or back to the latest instruction at one of the breakpoints (else
// to the oldest state the board keeps), the whole chip as it was then. The
// listing, the viewers and the registers show the stop there.
void CommandStepBack(Session& s);
void CommandRunBack(Session& s);
enum class BackKind { Step, Run };
// Where the cog went back to; `oldest`: a run back met no breakpoint.
struct WentBack {
  int pc = 0;
  bool oldest = false;
};
// The same for every front end; the failure also goes to field 1.
[[nodiscard]] Result<WentBack, std::string> GoBack(Session& s, BackKind kind);

}  // namespace virk
