#include "debugger/execution.h"

#include <algorithm>
#include <utility>

#include "core/instruction.h"
#include "debugger/mirror_reads.h"

namespace virk {

void Execution::RemoveObserver(Observer* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void Execution::Emit(const ExecutionEvent& event) {
  // A copy: an observer may stop observing while it is told.
  const std::vector<Observer*> observers = observers_;
  for (Observer* observer : observers) observer->OnExecutionEvent(event);
}

RunMode Execution::RunModeNumber() const {
  switch (state_) {
    case ExecState::Stopped:
      return RunMode::Stopped;
    case ExecState::WatchPause:
    case ExecState::WatchStep:
      return RunMode::WatchStep;
    case ExecState::Running:
    case ExecState::Stepping:
    case ExecState::RunningToTemporary:
      break;
  }
  return RunMode::Running;
}

std::optional<std::int64_t> Execution::Deadline() const {
  if (state_ != ExecState::WatchPause) return std::nullopt;
  return deadline_;
}

void Execution::Arm(const std::array<std::int32_t, CogLongs>& rowOfAddress, int codedCount) {
  const int end = std::min(codedCount, CogLongs);
  for (int a = 0; a < end; ++a) {
    const auto i = static_cast<std::size_t>(a);
    if (rowOfAddress[i] == 0) continue;
    std::uint32_t& cog = mirror_.cogImage[i];
    if (breakpoints_.Has(a)) {
      // The next dump shows the planted word; until then the image keeps the user's.
      if (cog != BreakInstruction) (void)client_.Plant(a);
    } else if (cog == BreakInstruction) {
      (void)client_.WriteLong(a, mirror_.shadowTable[i]);
      cog = mirror_.shadowTable[i];
    }
  }
}

// What waits when a run begins answers nothing of it: a report that came after a Stop (the step
// off a watchpoint was on its way) would end the run as soon as it began.
void Execution::Run() {
  stepOverFrom_.reset();
  runTarget_.reset();
  client_.Flush();
  RunOn();
}

void Execution::RunOn() {
  oneInstruction_ = false;
  (void)client_.Run(mirror_.programCounter);
  state_ = ExecState::Running;
}

void Execution::Step(StepKind kind) {
  stepOverFrom_ = kind == StepKind::Over ? std::optional<int>(mirror_.programCounter) : std::nullopt;
  runTarget_.reset();
  stepMode_ = kind;
  StepInstruction();
}

void Execution::RunTo(std::uint32_t target) {
  stepOverFrom_.reset();
  runTarget_ = target;
  client_.Flush();
  const auto pc = static_cast<std::uint32_t>(mirror_.programCounter);
  if (OnPlantedBreakpoint() || target == pc) {
    // Off a planted breakpoint, or back to where the cog stands: one step first, and
    // its report runs on to the target.
    stepMode_ = StepKind::Single;
    StepInstruction();
    resumeTarget_ = target;
    return;
  }
  PlantAndRun(target);
}

void Execution::Continue() {
  stepOverFrom_.reset();
  runTarget_.reset();
  client_.Flush();
  // A breakpoint of the user's where the cog stands that the last dump does not show
  // goes in with the step off it, as the ones that were there do.
  if (!OnPlantedBreakpoint() && !breakpoints_.Has(mirror_.programCounter)) {
    RunOn();
    return;
  }
  stepMode_ = StepKind::Single;
  StepInstruction();
  continueAfterStep_ = true;
}

void Execution::Stop() {
  stepOverFrom_.reset();
  (void)client_.Stop();
  state_ = ExecState::Stopped;
  (void)client_.Restart();
  if (services_.clock) services_.clock->SleepMs(20);
  RefreshAfterRun();
  // The kernel has put the program back as loaded: this dump is the new set of saved words.
  mirror_.shadowTable = mirror_.cogImage;
  mirror_.programCounter = ProgramStart;
  breakpoints_.ClearTemporaries();
  resumeTarget_ = 0;
  runTarget_.reset();
  continueAfterStep_ = false;
  mirror_.zeroFlag = 0;
  mirror_.carryFlag = 0;
}

void Execution::WentBack(int pc, int zBit, int c, StopReason reason) {
  stepOverFrom_.reset();
  client_.Flush();
  breakpoints_.ClearTemporaries();
  resumeTarget_ = 0;
  runTarget_.reset();
  continueAfterStep_ = false;
  oneInstruction_ = false;
  state_ = ExecState::Stopped;
  DumpIntoMirror();
  // As after a stop there: the user's breakpoints stand planted, and nothing else does (the past
  // may have had temporaries, or a breakpoint stepped off).
  for (std::size_t a = 0; a < mirror_.cogImage.size(); ++a) {
    std::uint32_t& word = mirror_.cogImage[a];
    const bool wanted = breakpoints_.Has(static_cast<int>(a));
    if (wanted && word != BreakInstruction) {
      mirror_.shadowTable[a] = word;
      (void)client_.Plant(static_cast<int>(a));
      word = BreakInstruction;
    } else if (!wanted && word == BreakInstruction && mirror_.shadowTable[a] != BreakInstruction) {
      (void)client_.WriteLong(static_cast<int>(a), mirror_.shadowTable[a]);
      word = mirror_.shadowTable[a];
    }
  }
  mirror_.programCounter = pc & (CogLongs - 1);
  BreakReport report;
  report.zBit = zBit;
  report.c = c;
  mirror_.zeroFlag = report.ShownZ();
  mirror_.carryFlag = c;
  Emit(exec_event::ReportDumped{});
  const int address = reason == StopReason::Step ? 8 : (mirror_.programCounter + 1) & (CogLongs - 1);
  Emit(exec_event::Stopped{mirror_.programCounter, report.ShownZ(), c, reason, address});
}

void Execution::Reset() {
  stepOverFrom_.reset();
  state_ = ExecState::Stopped;
  continueAfterStep_ = false;
}

void Execution::RefreshMirror(const BreakReport& report) {
  const bool one = std::exchange(oneInstruction_, false);
  if (one && client_.Features().Has(KernelFeature::Reads)) {
    const LinkResult<void> read = ReadWhatAStepChanged(client_, mirror_, steppedWord_, !report.StepDone());
    // A read that did not come whole leaves the mirror unsure: the full dump mends it.
    if (!read && read.error().kind == LinkErrorKind::ShortAnswer) {
      DumpIntoMirror();
      return;
    }
    // A faster line may change a byte and keep the length: a kernel that cannot sum the blocks
    // read has the whole cog's sums check what came.
    if (read && client_.LineRate() != StandardLineRate && !client_.Features().Has(KernelFeature::SumRuns))
      RefreshAfterRun();
    return;
  }
  RefreshAfterRun();
}

void Execution::RefreshAfterRun() {
  if (client_.Features().Has(KernelFeature::Reads) && client_.Features().Has(KernelFeature::CogSums)) {
    const LinkResult<void> read = ReadWhatARunChanged(client_, mirror_);
    if (read || read.error().kind != LinkErrorKind::ShortAnswer) return;
  }
  DumpIntoMirror();
}

void Execution::DumpIntoMirror() {
  LinkResult<CogWords> dump = client_.Dump();
  if (dump) {
    mirror_.cogImage = *dump;
  } else if (dump.error().kind == LinkErrorKind::ShortAnswer) {
    Emit(exec_event::DumpFailed{dump.error()});
  }
}

// Plants the temporary breakpoints at the next address and at the jump target and
// runs the instruction at full speed; the kernel reports whichever it meets.
void Execution::JumpStep(std::uint32_t word) {
  const int p = mirror_.programCounter;
  std::uint32_t next = static_cast<std::uint32_t>(p + 1);
  std::uint32_t jump = word::Source(word);
  // Through a register: the target is that register's value as last dumped.
  if (!word::Immediate(word)) jump = mirror_.CogAt(word::Source(word)) & 0x1FFu;
  // Step over a plain CALL: the subroutine runs free and returns to the next address.
  if (stepMode_ == StepKind::Over && word::IsCallPattern(word)) {
    jump = 0;
    oneInstruction_ = false;
  }

  int slot = 0;
  for (std::uint32_t a : {next, jump}) {
    // Past the end of cog RAM there is nothing to plant; the cog's counter wraps to
    // the kernel at 0 anyway.
    if (a >= static_cast<std::uint32_t>(CogLongs)) a = 0;
    if (mirror_.cogImage[a] == BreakInstruction) {
      // A breakpoint already stands there: it catches the cog and stays in place.
      a = 0;
    } else {
      mirror_.shadowTable[a] = mirror_.cogImage[a];
    }
    breakpoints_.SetTemporary(slot++, a);
    if (a != 0) (void)client_.Plant(static_cast<int>(a));
  }
  // Off a planted breakpoint the cog must carry out the user's word, not the break.
  if (mirror_.CogAt(p) == BreakInstruction) (void)client_.WriteLong(p, mirror_.ShadowAt(p));
  (void)client_.Run(p);
}

void Execution::StepInstruction() {
  const int p = mirror_.programCounter;
  client_.Flush();
  resumeTarget_ = 0;  // a step of its own ends a run to an address
  continueAfterStep_ = false;

  const std::uint32_t b = mirror_.CogAt(p);
  const std::uint32_t c = b == BreakInstruction ? mirror_.ShadowAt(p) : b;
  oneInstruction_ = true;
  steppedWord_ = c;
  bool nop = false;
  if (word::IsJumpFamily(c) || word::IsTestAndJump(c) || word::IsDecrementAndJump(c)) {
    JumpStep(c);
  } else if (word::IsWait(c)) {
    // The kernel carries out the word 0 (condition never) in place of the wait.
    (void)client_.StepWord(p, 0);
    steppedWord_ = 0;
    nop = true;
  } else if (b == BreakInstruction) {
    // The cog keeps its breakpoint; the kernel carries out the saved word instead.
    (void)client_.StepWord(p, mirror_.ShadowAt(p));
  } else {
    (void)client_.Step(p);
  }
  state_ = ExecState::Stepping;
  Emit(exec_event::StepSent{p, nop});
}

// Plants the temporary breakpoint and runs from the program counter. A breakpoint
// of the user's at the target catches the cog there by itself.
void Execution::PlantAndRun(std::uint32_t target) {
  const bool caught = mirror_.CogAt(target) == BreakInstruction || breakpoints_.Has(static_cast<int>(target));
  if (target != 0 && target < static_cast<std::uint32_t>(CogLongs) && !caught) {
    breakpoints_.SetTemporary(0, target);
    mirror_.shadowTable[target] = mirror_.cogImage[target];
    (void)client_.Plant(static_cast<int>(target));
  }
  oneInstruction_ = false;
  (void)client_.Run(mirror_.programCounter);
  // As after a step, a watchpoint on the way stops the cog: running on from it
  // would lose the temporary breakpoint, which every stop removes.
  state_ = ExecState::RunningToTemporary;
}

bool Execution::ResumeRunTo() {
  const std::uint32_t target = resumeTarget_;
  if (target == 0) return false;
  resumeTarget_ = 0;
  // The step arrived at the target, or on a breakpoint of the user's: stay there.
  const auto pc = static_cast<std::uint32_t>(mirror_.programCounter);
  if (pc == target || OnPlantedBreakpoint()) return false;
  PlantAndRun(target);
  return true;
}

void Execution::OnBreak(const BreakReport& report) {
  if (report.StepDone()) {
    mirror_.programCounter += 1;
  } else {
    // The address after the break instruction. The cog's counter is 9 bits wide, so a
    // break at 511 reports 0: keep the counter inside cog RAM.
    mirror_.programCounter = (report.address - 1) & (CogLongs - 1);
  }
  for (int slot = 0; slot < Breakpoints::TemporaryCount; ++slot) {
    const std::uint32_t temp = breakpoints_.Temporaries()[static_cast<std::size_t>(slot)];
    if (temp == 0) continue;
    (void)client_.WriteLong(static_cast<int>(temp), mirror_.ShadowAt(temp));
    breakpoints_.SetTemporary(slot, 0);
  }
  RefreshMirror(report);
  Emit(exec_event::ReportDumped{});

  if (state_ == ExecState::WatchStep) {
    // The step off a watchpoint is done: run on.
    RunOn();
    Emit(exec_event::RanOn{});
    return;
  }
  if (ResumeRunTo()) return;
  if (continueAfterStep_) {
    continueAfterStep_ = false;
    if (!OnPlantedBreakpoint()) {
      // A jump stepped off its breakpoint by taking it away: it goes back first.
      for (const auto& [address, kind] : breakpoints_.All())
        if (mirror_.cogImage[static_cast<std::size_t>(address)] != BreakInstruction)
          (void)client_.Plant(address);
      RunOn();
      return;
    }
    // The step ended on a breakpoint: it counts as met by the run.
    state_ = ExecState::Running;
  }

  const int pc = mirror_.programCounter;
  StopReason reason = StopReason::Breakpoint;
  if (runTarget_ && static_cast<std::uint32_t>(pc) == *runTarget_) {
    reason = StopReason::Target;
  } else if (state_ == ExecState::Stepping && !runTarget_) {
    reason = StopReason::Step;
  } else if (state_ == ExecState::Running && breakpoints_.At(pc) == BreakKind::Watch) {
    reason = StopReason::Watch;
  }
  runTarget_.reset();
  state_ = ExecState::Stopped;
  mirror_.zeroFlag = report.ShownZ();
  mirror_.carryFlag = report.c;
  Emit(exec_event::Stopped{pc, report.ShownZ(), report.c, reason, report.address});
  if (reason == StopReason::Watch && state_ == ExecState::Stopped) {
    state_ = ExecState::WatchPause;
    deadline_ = Now() + WatchPauseMs;
    Emit(exec_event::WatchHit{pc});
  }
}

void Execution::Poll() {
  auto reading = [this] { return state_ != ExecState::Stopped && state_ != ExecState::WatchPause; };
  if (!reading()) return;
  // Every complete report that is waiting, so that a stream of junk cannot bury a
  // break report; no more than was there at the start, so that the stream cannot
  // hold the poll. A break that stops the cog ends it: reports are read while it runs.
  int waiting = client_.BytesWaiting();
  while (waiting > 3 && reading()) {
    const Report report = client_.ReadReport();
    if (report.kind == ReportKind::None) break;
    waiting -= report.kind == ReportKind::Pin ? 8 : 4;
    if (report.kind == ReportKind::Break) {
      OnBreak(report.brk);
    } else if (report.kind == ReportKind::Pin) {
      Emit(exec_event::Pins{report.ina});
    }
    // Anything else is dropped.
  }
}

void Execution::Serve() {
  if (state_ != ExecState::WatchPause || Now() < deadline_) return;
  stepOverFrom_.reset();
  stepMode_ = StepKind::Single;
  StepInstruction();
  state_ = ExecState::WatchStep;
}

}  // namespace virk
