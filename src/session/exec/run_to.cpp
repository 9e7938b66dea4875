// Runs that end at a temporary breakpoint: run to cursor and step out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/commands.h"
#include "core/number_text.h"
#include "listing/labels.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

namespace virk {

namespace {

constexpr std::string_view ReturnSuffix = "_ret";

std::string AddressText3(std::uint32_t address) { return "$" + HexText(address, 3); }

}  // namespace

std::optional<Routine> RoutineAt(const Session& s, int address) {
  const std::vector<ListingLabel> labels = ListingLabels(s.listing);
  std::optional<Routine> found;
  for (const ListingLabel& label : labels) {
    if (label.address > address || (found && label.address <= found->entry)) continue;
    const std::optional<int> ret = FindLabel(labels, label.name + std::string(ReturnSuffix));
    if (!ret || *ret < address) continue;
    found = Routine{label.name, label.address, *ret};
  }
  return found;
}

Result<std::uint32_t, StepOutError> StepOutTarget(const Session& s) {
  const std::optional<Routine> routine = RoutineAt(s, s.debugger.mirror.programCounter);
  if (!routine) return Failure(StepOutError{});
  // A CALL leaves its return address in the source field of NAME_ret.
  const std::uint32_t back = EffectiveWord(s.debugger.mirror, routine->ret) & 0x1FFu;
  if (back == 0) return Failure(StepOutError{StepOutFault::NotCalled, routine->name});
  return back;
}

void RunToAddress(Session& s, std::uint32_t target, const std::string& status) {
  if (RefusedForLostLink(s)) return;
  ArmBreakpoints(s);
  RefreshCogViewer(s);
  s.listing.MarkAddressRow(s.lineMap, s.debugger.mirror.programCounter, s.shell.defaultRowColour);
  s.ui.SetStatus(StatusMessageField, status);
  s.debugger.execution.RunTo(target);
}

void CommandRunToCursor(Session& s) {
  const int row = s.listing.SelectedRow();
  if (row < 0 || s.listing.RowText(row, 0).empty() || s.listing.RowAddress(row) >= CogLongs) {
    s.ui.SetStatus(StatusMessageField, "Select a line (click on Addr)");
    return;
  }
  const auto target = static_cast<std::uint32_t>(s.listing.RowAddress(row));
  RunToAddress(s, target, "Run to " + AddressText3(target));
}

void CommandStepOut(Session& s) {
  const Result<std::uint32_t, StepOutError> back = StepOutTarget(s);
  if (!back) {
    const StepOutError& error = back.error();
    s.ui.SetStatus(
        StatusMessageField,
        error.fault == StepOutFault::NoRoutine
            ? "Step Out: no routine holds " +
                  AddressText3(static_cast<std::uint32_t>(s.debugger.mirror.programCounter))
            : "Step Out: " + error.routine + std::string(ReturnSuffix) + " holds no return address");
    return;
  }
  RunToAddress(s, *back, "Step Out to " + AddressText3(*back));
}

}  // namespace virk
