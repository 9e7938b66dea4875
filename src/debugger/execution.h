#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/debug_state.h"
#include "debugger/breakpoints.h"
#include "debugger/kernel_client.h"
#include "debugger/target_mirror.h"
#include "ports/services.h"

namespace virk {

// Where the cog is in a run, as the debugger drives it.
enum class ExecState {
  Stopped,
  Running,             // after run, or after the step off a watchpoint
  Stepping,            // a step, or the step off a planted breakpoint that begins a run
  RunningToTemporary,  // run to cursor or step out, towards a temporary breakpoint
  WatchPause,          // stopped at a watchpoint for a moment, then it steps off and runs on
  WatchStep,           // the step off a watchpoint; its report runs on
};

enum class StopReason {
  Step,        // a step is done
  Breakpoint,  // a breakpoint of the user's, or a temporary of a run that was not the target
  Watch,       // a watchpoint: the pause follows, then the cog runs on
  Target,      // a run to an address got there
};

namespace exec_event {
// A step went to the kernel from `from`; `nop`: a wait carried out as a NOP.
struct StepSent {
  int from = 0;
  bool nop = false;
};
// A break report's dump is in the mirror (or failed, and the mirror keeps the last one).
struct ReportDumped {};
// The step off a watchpoint is done and the cog runs on.
struct RanOn {};
struct Stopped {
  int pc = 0;
  int z = 0;  // as shown: 1 only with the Z bit set and C clear
  int c = 0;
  StopReason reason = StopReason::Breakpoint;
  int address = 0;  // the report's: 8 after a step, else the address after the break
};
// The pause at a watchpoint begins; it ends by itself at the deadline.
struct WatchHit {
  int pc = 0;
};
struct Pins {
  std::uint32_t ina = 0;
};
// A dump the debugger asked for did not come whole.
struct DumpFailed {
  LinkError error;
};
}  // namespace exec_event

using ExecutionEvent =
    std::variant<exec_event::StepSent, exec_event::ReportDumped, exec_event::RanOn, exec_event::Stopped,
                 exec_event::WatchHit, exec_event::Pins, exec_event::DumpFailed>;

// The run of the cog as a state machine: commands go to the kernel through the
// client, reports come back through Poll, and each change is told as an event.
// The watchpoint's pause is a state with a deadline that Serve ends; nothing sleeps
// but Stop's short wait for the kernel to reset the cog.
class Execution {
 public:
  class Observer {
   public:
    virtual ~Observer() = default;
    virtual void OnExecutionEvent(const ExecutionEvent& event) = 0;
  };

  // How long the cog shows itself stopped at a watchpoint before it runs on.
  static constexpr int WatchPauseMs = 500;

  Execution(KernelClient& client, TargetMirror& mirror, Breakpoints& breakpoints, const Services& services)
      : client_(client), mirror_(mirror), breakpoints_(breakpoints), services_(services) {}

  void AddObserver(Observer* observer) { observers_.push_back(observer); }
  void RemoveObserver(Observer* observer);

  [[nodiscard]] ExecState State() const { return state_; }
  [[nodiscard]] bool IsStopped() const { return state_ == ExecState::Stopped; }
  // The number scripts have always seen: 0 stopped, 1 running, 2 running on from a watchpoint.
  [[nodiscard]] RunMode RunModeNumber() const;
  // While a timed state waits: the clock time it ends at.
  [[nodiscard]] std::optional<std::int64_t> Deadline() const;

  // Plants the user's breakpoints at every listed address below the end of the code
  // (rowOfAddress non-zero) and puts the user's word back where a planted one no
  // longer stands.
  void Arm(const std::array<std::int32_t, CogLongs>& rowOfAddress, int codedCount);
  // True when the cog stands on a planted breakpoint: a run must step off it first.
  [[nodiscard]] bool OnPlantedBreakpoint() const {
    return mirror_.CogAt(mirror_.programCounter) == BreakInstruction;
  }
  // Runs from the program counter.
  void Run();
  // Carries out the instruction at the program counter; Over runs a CALL's routine.
  void Step(StepKind kind);
  // Runs until the cog stops at target or anywhere before it. Off a planted
  // breakpoint, or from the target itself, one step comes first.
  void RunTo(std::uint32_t target);
  // Runs on; off a planted breakpoint one step first, then on from where it ends.
  // So also off a breakpoint of the user's that the cog stands on and that the
  // caller has left unplanted.
  void Continue();
  // Breaks into the cog, has the kernel put the program back as loaded and holds
  // it at the start; the dump after it is the new set of the user's words.
  void Stop();
  // After a lost link comes back: nothing that ran before is awaited.
  void Reset();
  // The board took the stopped cog back in time (a simulated board's past): it stands before
  // `pc` with the flags given. The mirror reads the cog afresh, words planted in the past that
  // no breakpoint wants now go, and the stop is told as one there would be.
  void WentBack(int pc, int zBit, int c, StopReason reason);
  // Where the last move began when it was a Step Over; none after any other move. Going back
  // over a step over goes back over the routine it ran too.
  [[nodiscard]] std::optional<int> StepOverFrom() const { return stepOverFrom_; }

  // Reads every complete report waiting (no more than was there at the start).
  void Poll();
  // Ends a timed state whose deadline has passed.
  void Serve();

 private:
  void Emit(const ExecutionEvent& event);
  void RunOn();
  void StepInstruction();
  void JumpStep(std::uint32_t word);
  void PlantAndRun(std::uint32_t target);
  [[nodiscard]] bool ResumeRunTo();
  void OnBreak(const BreakReport& report);
  void DumpIntoMirror();
  // After a report: only what changed when one instruction ran and the kernel can say.
  void RefreshMirror(const BreakReport& report);
  // After the cog ran freely: the blocks that changed when the kernel can sum them.
  void RefreshAfterRun();
  std::int64_t Now() const { return services_.clock ? services_.clock->NowMs() : 0; }

  KernelClient& client_;
  TargetMirror& mirror_;
  Breakpoints& breakpoints_;
  const Services& services_;
  std::vector<Observer*> observers_;

  ExecState state_ = ExecState::Stopped;
  StepKind stepMode_ = StepKind::Single;
  // A run to an address that began with a step: where it goes on to when the step is done.
  std::uint32_t resumeTarget_ = 0;
  // The target of the run to an address under way, for the reason of its stop.
  std::optional<std::uint32_t> runTarget_;
  std::optional<int> stepOverFrom_;
  // Continue began with a step off a planted breakpoint: run on when it is done.
  bool continueAfterStep_ = false;
  std::int64_t deadline_ = 0;
  // The cog has carried out just the one instruction `steppedWord_` since the last report.
  bool oneInstruction_ = false;
  std::uint32_t steppedWord_ = 0;
};

}  // namespace virk
