// Wait group: WAITPEQ, WAITPNE, WAITCNT and WAITVID.
//
// The cog compares from the fourth clock of the instruction on and leaves three clocks after the
// match, so a wait that is met at once takes 6 clocks. All four write D + S (WAITPNE D + S + 1) when
// asked to, with C the carry of that sum; only WAITCNT writes by default.
#include <algorithm>

#include "sim/flags.h"
#include "sim/ops.h"

namespace virk::sim::ops {

using flags::Adder;

namespace {

// WAITPEQ (Equal) and WAITPNE.
// A counted wait (WAITCNT's, or a pin wait's while its counters need it) pauses at `wait`'s next
// pause or, once that is its end, writes its result and goes on.
template <std::uint32_t Bits>
CogState GoOnCounted(Cog& cog, std::uint32_t w, CogState st, const Cog::CountedWait& wait) {
  const std::uint64_t pause = cog.CountedPause(st.time, wait);
  if (pause < wait.end) [[unlikely]] {
    // The counters run up to the pause with the instruction not yet done.
    cog.PauseCounted(w, wait);
    CogState paused = st;
    paused.time = pause;
    return paused;
  }
  cog.EndCounted();
  cog.Store<Bits>(w, {wait.result, wait.carry, wait.result == 0}, st);
  CogState next = Cog::Next(st, 0);
  next.time = wait.end;
  return next;
}

template <bool Equal>
struct WaitForPins {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    Cog::CountedWait wait = cog.CountedWaitInProgress();
    if (wait.end == 0) {
      const std::uint32_t d = cog.ram[Cog::Dest(w)];
      const std::uint32_t s = cog.Source<Bits>(w, st);
      const auto a = Adder(d, s, Equal ? 0u : 1u);
      const bool match = ((cog.Bus().Pins() & s) == d) == Equal;
      if (match) {
        cog.Unblock();
        cog.Store<Bits>(w, {a.r, a.carry, a.r == 0}, st);
        return Cog::Next(st, 6);
      }
      wait = {NoHorizon, a.r, a.carry, st.time};
      // Nothing in this cog but its counters can change the pins while it waits; the chip re-tries
      // it when they change (PinsChanged). Counters that drive pins others look at, or that look
      // at the pins, go on in pauses meanwhile.
      if (cog.CountedPause(st.time, wait) == NoHorizon) {
        cog.Block(w);
        return st;
      }
      cog.LookAtPins();
    } else if (wait.end == NoHorizon) {
      if (cog.PinsMeet(w)) wait.end = Cog::PinWaitEnd(wait.start, st.time);
      if (cog.CountedPause(st.time, wait) == NoHorizon) {
        // No longer run in pauses (outside RunUntil): it waits blocked, as without counters.
        cog.EndCounted();
        cog.Block(w);
        return st;
      }
    }
    return GoOnCounted<Bits>(cog, w, st, wait);
  }
};

// Waits until the system counter equals D (at most 2^32 clocks), then adds S to D. While counters
// drive pins or look at them, the wait goes on in pauses (Cog::CountedPause).
struct WaitcntRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    Cog::CountedWait wait = cog.CountedWaitInProgress();
    if (wait.end == 0) {
      const std::uint32_t d = cog.ram[Cog::Dest(w)];
      const std::uint32_t s = cog.Source<Bits>(w, st);
      const std::uint64_t first = st.time + 3;
      const std::uint64_t match = first + static_cast<std::uint32_t>(d - static_cast<std::uint32_t>(first));
      const auto a = Adder(d, s, 0);
      wait = {match + 3, a.r, a.carry};
    }
    return GoOnCounted<Bits>(cog, w, st, wait);
  }
};

// Only the timing of WAITVID is kept: the video generator takes the new colours and pixels when
// its current frame ends; while it is off the hand-over is immediate.
struct WaitvidRoutine {
  template <std::uint32_t Bits>
  static CogState Run(Cog& cog, std::uint32_t w, CogState st) {
    const std::uint32_t d = cog.ram[Cog::Dest(w)];
    const std::uint32_t s = cog.Source<Bits>(w, st);
    const std::uint64_t frame = cog.VideoFrameClocks();
    std::uint64_t handover = st.time + 2;
    if (frame != 0) {
      handover = std::max(handover, cog.videoFrameEnd);
      cog.videoFrameEnd = handover + frame;
    }
    const auto a = Adder(d, s, 0);
    cog.Store<Bits>(w, {a.r, a.carry, a.r == 0}, st);
    CogState next = Cog::Next(st, 0);
    next.time = handover + 2;
    return next;
  }
};

}  // namespace

constexpr Routines Waitpeq = Specialise<WaitForPins<true>>();
constexpr Routines Waitpne = Specialise<WaitForPins<false>>();
constexpr Routines Waitcnt = Specialise<WaitcntRoutine>();
constexpr Routines Waitvid = Specialise<WaitvidRoutine>();

}  // namespace virk::sim::ops
