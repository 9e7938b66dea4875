#pragma once

#include "session/session.h"

namespace virk {

// What an event is to the rule below: the user's (a command, a click, a key, a
// window's change), the user's Stop, or the loop's own service of the link and the clock.
enum class EventKind { User, Stop, Service };

// Marks one event's handling; Entered() is false when another handler is running.
// While the cog shows itself at a watchpoint the user's events are taken and not
// carried out, as they always were in that moment; the loop's service goes on,
// since it ends the pause. So does a Stop: the pause fills nearly all of a run from
// watchpoint to watchpoint, and a Stop held back there would never be carried out.
class EventScope {
 public:
  explicit EventScope(Session& s, EventKind kind = EventKind::User)
      : shell_(s.shell),
        entered_(!s.shell.handlingEvent &&
                 (kind != EventKind::User || s.debugger.execution.State() != ExecState::WatchPause)) {
    if (entered_) shell_.handlingEvent = true;
  }
  ~EventScope() {
    if (entered_) shell_.handlingEvent = false;
  }
  EventScope(const EventScope&) = delete;
  EventScope& operator=(const EventScope&) = delete;
  bool Entered() const { return entered_; }

 private:
  ShellState& shell_;
  bool entered_;
};

}  // namespace virk
