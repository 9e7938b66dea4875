#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "core/debug_state.h"

namespace virk {

// What the cog does at a breakpoint of the user's: a break stops it; at a watch it
// stops, shows itself for a moment and runs on.
enum class BreakKind { Break, Watch };

// The one truth of where the cog is to stop, keyed by cog address: the user's
// breakpoints, and the temporaries that a step, a run to an address or a step out
// plants and every stop takes away again. Views draw their marks from it.
class Breakpoints {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void BreakpointChanged(int /*address*/) {}
    virtual void BreakpointsCleared() {}
  };

  static constexpr int TemporaryCount = 2;

  void SetObserver(Observer* observer) { observer_ = observer; }

  [[nodiscard]] std::optional<BreakKind> At(int address) const;
  [[nodiscard]] bool Has(int address) const { return At(address).has_value(); }
  [[nodiscard]] const std::map<int, BreakKind>& All() const { return user_; }
  // Addresses outside cog RAM take none.
  void Set(int address, BreakKind kind);
  void Remove(int address);
  // One there, of either kind: none. None there: one of `kind`.
  void Toggle(int address, BreakKind kind);
  void Clear();
  // All of them at once, from views that already show them: no one is told.
  void Replace(std::map<int, BreakKind> breakpoints) { user_ = std::move(breakpoints); }

  // Temporaries: slot by slot, 0 for an empty one (the kernel's own long is never one).
  [[nodiscard]] const std::array<std::uint32_t, TemporaryCount>& Temporaries() const { return temporaries_; }
  void SetTemporary(int slot, std::uint32_t address) {
    temporaries_[static_cast<std::size_t>(slot)] = address;
  }
  void ClearTemporaries() { temporaries_ = {}; }

 private:
  void Changed(int address) {
    if (observer_) observer_->BreakpointChanged(address);
  }

  Observer* observer_ = nullptr;
  std::map<int, BreakKind> user_;
  std::array<std::uint32_t, TemporaryCount> temporaries_{};
};

}  // namespace virk
