/*
 * Edits the user's breakpoints in the map and tells the observer; nothing here writes to the cog.
 */
#include "debugger/breakpoints.h"

namespace virk {

std::optional<BreakKind> Breakpoints::At(int address) const {
  const auto it = user_.find(address);
  if (it == user_.end()) return std::nullopt;
  return it->second;
}

void Breakpoints::Set(int address, BreakKind kind) {
  if (address < 0 || address >= CogLongs) return;
  // Replaces either kind, and the observer is told even if nothing changed.
  user_[address] = kind;
  Changed(address);
}

void Breakpoints::Remove(int address) {
  if (user_.erase(address) > 0) Changed(address);
}

void Breakpoints::Toggle(int address, BreakKind kind) {
  if (Has(address))
    Remove(address);
  else
    Set(address, kind);
}

void Breakpoints::Clear() {
  // Temporaries stay planted, so a run under way keeps its target.
  user_.clear();
  if (observer_) observer_->BreakpointsCleared();
}

}  // namespace virk
