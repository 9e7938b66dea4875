#include <algorithm>
#include <map>
#include <string>

#include "core/commands.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"

namespace virk {

namespace {

bool IsChecked(const ListingModel& listing, int row) { return (listing.RowState(row) & RowChecked) != 0; }

// Source lines that the running program rewrites: "#0-0" placeholders and returns.
// A match at the very first character does not count.
bool LooksModified(const std::string& source) {
  return source.find("0-0", 1) != std::string::npos || source.find(" ret", 1) != std::string::npos;
}

// The selected row's breakpoint of either kind goes; a row without one gets one of
// `kind`. A row without an address of its own keeps a bare check mark, as the
// listing always had: nothing is planted for it.
void ToggleSelectedRow(Session& s, BreakKind kind) {
  const int row = s.listing.SelectedRow();
  if (row < 0) return;
  if (const int address = RowOwnAddress(s, row); address >= 0) {
    s.debugger.breakpoints.Toggle(address, kind);
  } else {
    s.listing.SetRowState(row, s.listing.RowState(row) ^ RowChecked);
    s.listing.SetColour(row, ColourKind::Front,
                        kind == BreakKind::Watch && IsChecked(s.listing, row) ? WatchColour : BlackColour, 0);
  }
  // A state change of the selected row is a listing event like a click on it.
  ModifiedInstructionCheck(s);
}

}  // namespace

int RowOwnAddress(const Session& s, int row) {
  if (row <= 0 || s.listing.RowText(row, 0).empty()) return -1;
  const int address = s.listing.RowAddress(row);
  if (address < 0 || address >= CogLongs) return -1;
  return s.lineMap.RowOf(address) == row ? address : -1;
}

bool ToggleBreakpointAt(Session& s, int address, BreakKind kind) {
  if (address < 0 || address >= CogLongs || s.lineMap.RowOf(address) == 0) return false;
  s.debugger.breakpoints.Toggle(address, kind);
  ModifiedInstructionCheck(s);
  return true;
}

void ToggleRowCheck(Session& s, int row) {
  if (const int address = RowOwnAddress(s, row); address >= 0) {
    s.debugger.breakpoints.Toggle(address, BreakKind::Break);
  } else {
    s.listing.SetRowState(row, s.listing.RowState(row) ^ RowChecked);
  }
}

bool ToggleMarginMark(Session& s, int row, BreakKind kind) {
  const int address = RowOwnAddress(s, row);
  if (address < 0) return false;
  Breakpoints& breakpoints = s.debugger.breakpoints;
  if (kind == BreakKind::Watch && breakpoints.At(address) == BreakKind::Break)
    breakpoints.Set(address, BreakKind::Watch);
  else
    breakpoints.Toggle(address, kind);
  return true;
}

RowMark ListingRowMark(const Session& s, int row) {
  if (!IsChecked(s.listing, row) || RowOwnAddress(s, row) < 0) return RowMark::None;
  return s.listing.GetColour(row, ColourKind::Front, 0) == WatchColour ? RowMark::Watchpoint
                                                                       : RowMark::Breakpoint;
}

void TakeBreakpointsFromListing(Session& s) {
  std::map<int, BreakKind> found;
  const int end = std::min(s.lineMap.CodedCount(), CogLongs);
  for (int a = 0; a < end; ++a) {
    const int row = s.lineMap.RowOf(a);
    if (row == 0 || !IsChecked(s.listing, row)) continue;
    const bool watch = s.listing.GetColour(row, ColourKind::Front, 0) == WatchColour;
    found[a] = watch ? BreakKind::Watch : BreakKind::Break;
  }
  s.debugger.breakpoints.Replace(std::move(found));
}

void CommandToggleBreakpoint(Session& s) { ToggleSelectedRow(s, BreakKind::Break); }

void CommandToggleWatchpoint(Session& s) { ToggleSelectedRow(s, BreakKind::Watch); }

void CommandClearBreakpoints(Session& s) {
  s.debugger.breakpoints.Clear();
  s.ui.SetStatus(StatusMessageField, "All Breakpoints cleared");
}

void ArmBreakpoints(Session& s) { s.debugger.execution.Arm(s.lineMap.Rows(), s.lineMap.CodedCount()); }

void ModifiedInstructionCheck(Session& s) {
  ListingModel& listing = s.listing;
  for (int row = 1; row < listing.RowCount(); ++row) {
    if (IsChecked(listing, row)) {
      if (!LooksModified(listing.RowText(row, 1))) continue;
      s.ui.SetStatus(StatusMessageField, "Don't set Breakpoints on modified instructions");
      listing.SetColour(row, ColourKind::Back, WarningColour, 1);
      s.shell.modifiedWarningRow = row;
    } else if (row == s.shell.modifiedWarningRow) {
      s.ui.SetStatus(StatusMessageField, "");
      listing.SetColour(row, ColourKind::Back, s.shell.defaultRowColour, 1);
      s.shell.modifiedWarningRow = 0;
    }
  }
}

}  // namespace virk
