#include "sim/cog.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "sim/decode.h"

namespace virk::sim {

namespace {

// The clocks one chain of routines in RunUntil may cover.
constexpr std::uint64_t ChainClocks = 1024;

}  // namespace

Cog::Cog(int id, CogBus& bus) : id_(id), bus_(&bus), dispatch_(DispatchTable(CounterWork::None)) {}

void Cog::Start(std::span<const std::uint32_t> image, std::uint32_t parValue, std::uint64_t startTime) {
  ram.fill(0);
  std::copy_n(image.begin(), std::min<std::size_t>(image.size(), CogImageLongs), ram.begin());
  pc = 0;
  flags = 0;
  time = startTime;
  par = parValue & 0xFFFCu;
  outa_ = 0;
  dira_ = 0;
  ctr_[0] = Counter{};
  ctr_[1] = Counter{};
  counterWrites_ = {};
  countersOn_ = false;
  countersReadPins_ = false;
  SetCounterWork(false);
  samplesPins_ = false;
  counterOut_ = 0;
  wait_ = CogWait::None;
  counted_ = {};
  prefetchStale_ = NoAddress;
  videoFrameEnd = 0;
  stopRequested = false;
  limitsState_ = {};
  OutputsMayHaveChanged();
}

std::uint64_t Cog::RunUntil(std::uint64_t until) {
  if (time >= until) return 0;
  runUntil_ = until;
  // Only the first step can re-try a wait: any later one that waits ends the run. Going on with a
  // counted wait is no new instruction.
  const bool resumes = wait_ == CogWait::Count;
  Step();
  std::uint64_t count = resumes ? 0 : 1;
  while (time < until && !Trapped() && wait_ == CogWait::None && !stopRequested) {
    if (profile_) [[unlikely]] {
      ProfiledStep(NoAddress);
      ++count;
      continue;
    }
    if (prefetchStale_ != NoAddress) [[unlikely]] {
      // Fetch finds the word that was fetched before the last instruction wrote over it.
      const std::uint64_t start = time;
      Execute(Fetch(pc));
      FinishCounters(time - start);
      ++count;
      continue;
    }
    // A chain of routines, each going on with the next. Every instruction takes 4 clocks or
    // more, so the window bounds the depth of the calls where the compiler does not make them
    // jumps.
    runEnd_ = std::min(until, time + ChainClocks);
    chaining_ = true;
    countedTo_ = time;
    // Instructions skipped before the first one that runs count their clocks too.
    if (counterWork_) {
      RunFrom<CounterWork::Due>(State());
    } else {
      RunFrom<CounterWork::None>(State());
    }
    chaining_ = false;
    runEnd_ = 0;
    count += chained_;
    // An instruction wrote a counter register while the counters were off.
    if (counterWork_) [[unlikely]]
      ApplyCounterWrites();
  }
  runUntil_ = 0;
  return count;
}

void Cog::SetProfiling(bool on) {
  if (!on) {
    profile_.reset();
  } else if (!profile_) {
    profile_ = std::make_unique<Profile>();
  }
}

void Cog::ProfiledStep(std::uint32_t word) {
  // A wait re-tried goes on with the instruction that began it.
  if (wait_ == CogWait::None) {
    profilePc_ = pc;
    profileFrom_ = time;
  }
  if (word == NoAddress) {
    StepPlain();
  } else {
    StepWordPlain(word);
  }
  CountDone();
}

void Cog::CountDone() {
  // A break the debugger planted ends in its kernel's range or leaves its return address.
  if (wait_ != CogWait::None || breakReturn != NoAddress || pc < trapBelow) return;
  profile_->count[profilePc_] += 1;
  profile_->clocks[profilePc_] += time - profileFrom_;
}

void Cog::FollowCounters(std::uint64_t at, std::uint32_t atPc, std::uint32_t atFlags, std::uint64_t started) {
  // Outside a chain, Step and the pins' re-try bring the counters up to date themselves.
  if (!chaining_) return;
  SetState({at, atPc, atFlags, started});
  FinishCounters(at - countedTo_);
  countedTo_ = at;
}

// The routines follow each instruction with the counters while they need it.
void Cog::SetCounterWork(bool due) {
  counterWork_ = due;
  dispatch_ = DispatchTable(due ? CounterWork::Due : CounterWork::None);
}

std::uint32_t Cog::Peek(std::uint32_t address) const {
  address &= 0x1FFu;
  if (address == reg::Ina) return bus_->Pins();  // the debugger's look does not count as sampling
  return address < reg::Par ? ram[address] : SpecialSource(address, time);
}

void Cog::Poke(std::uint32_t address, std::uint32_t value) {
  address &= 0x1FFu;
  ram[address] = value;
  if (address >= reg::Outa) SpecialWrite(address, value);
  ApplyCounterWrites();
  limitsState_ = {};
}

namespace {

constexpr std::uint32_t HubOpcode = 0b000011;
// The bytes of hub memory a RDxxxx/WRxxxx at `address` touches.
std::pair<std::uint32_t, std::uint32_t> HubBytes(std::uint32_t word, std::uint32_t address) {
  const auto width = static_cast<HubWidth>((word >> 26) & 3u);
  const std::uint32_t low = HubAligned(address, width);
  return {low, low + HubWidthBytes(width)};
}

}  // namespace

const Cog::HubLimits& Cog::FreshLimits() const {
  HubLimits& l = limits_;
  if (wait_ == CogWait::Count && counted_.end == NoHorizon) {
    // A pin wait ends only when another cog changes the pins: as while it is blocked, the others
    // are not held back for it.
    l = {{NoHorizon, NoHorizon}, {NoHorizon, NoHorizon}, 0, {}, {0, 0}};
    limitsState_ = LimitsState();
    return l;
  }
  // A counted wait reaches the hub no earlier than the instruction after it.
  const std::uint64_t slot = wait_ == CogWait::Count ? HubSlotAt(id_, counted_.end) : HubSlot();
  l = {{slot - 1, slot - 1}, {slot - 1, slot - 1}, 0, {}, {0, 0}};
  const auto write = static_cast<std::size_t>(HubAccess::Write),
             read = static_cast<std::size_t>(HubAccess::Read);
  // A cog waiting to read has its next chance to write a rotation later, or later still where its
  // code shows it. (StepReady's limits do not hold any longer once this runs for its wait.)
  const bool pasmWait = wait_ == CogWait::Hub && ((waitWord_ >> 18) & 0xFu) != 0;
  if (pasmWait && trapBelow == 0) {
    // Only an address from RAM, PAR or the word itself stays as it is while the cog waits.
    const std::uint32_t s = waitWord_ & 0x1FFu;
    const bool fenced = (waitWord_ >> 26) != HubOpcode && ((waitWord_ & (1u << 22)) || s <= reg::Par);
    HubReach reach;
    const HubLookahead after = codeLook_->Past(id_, ram, par, pc, waitWord_, slot, fenced ? &reach : nullptr);
    if (waitingAccess_ == HubAccess::Read) l.plain[read] = after.nextWrite - 1;
    l.fenced = l.plain;
    if (fenced) {
      // Past the slot, up to the first access whose bytes the code does not tell, the others keep
      // clear of the bytes of this one and of those that follow it.
      const auto [low, high] = HubBytes(waitWord_, Source(waitWord_) & 0xFFFFu);
      l.fenced[write] = std::max(l.plain[write], reach.unknownAccess - 1);
      l.fenced[read] = std::max(l.plain[read], reach.unknownWrite - 1);
      AddFence(l, low, high, waitingAccess_);
      for (std::size_t i = 0; i < reach.count; ++i) {
        const HubReached& r = reach.reached[i];
        AddFence(l, r.low, r.high, r.write ? HubAccess::Write : HubAccess::Read);
      }
    }
  } else if (pasmWait && waitingAccess_ == HubAccess::Read) {
    l.plain[read] = l.fenced[read] = slot + 15;
  }
  limitsState_ = LimitsState();
  return l;
}

// Reads pass reads; everything else that shares a byte keeps its order. A HUBOP reaches what
// every cog shares.
bool Cog::MeetsFence(std::uint32_t word, HubAccess access) {
  if ((word >> 26) == HubOpcode) return true;
  const auto [low, high] = HubBytes(word, Source(word) & 0xFFFFu);
  if ((fenceBits_[static_cast<std::size_t>(access)] & FenceBit(low)) == 0) return false;
  for (const HubLimits* l : fenceSources_) {
    for (std::size_t i = 0; i < l->fenceCount; ++i) {
      const HubFence& f = l->fences[i];
      if (access == HubAccess::Read && f.access == HubAccess::Read) continue;
      if (low < f.high && f.low < high) return true;
    }
  }
  return false;
}

namespace {

// Whether a counter in a mode that is not an edge detector adds FRQ at a clock with these pins.
bool Accumulates(const Counter& k, std::uint32_t pins) {
  const std::uint32_t mode = (k.ctr >> 26) & 31u;
  const std::uint32_t a = (pins >> (k.ctr & 31u)) & 1u;
  const std::uint32_t b = (pins >> ((k.ctr >> 9) & 31u)) & 1u;
  if (mode & 16u) return ((mode >> (a | (b << 1))) & 1u) != 0;  // logic: truth table over {B, A}
  if (mode == 0) return false;
  if (mode <= 7) return true;             // PLL, NCO, DUTY
  return (mode >= 12 ? a ^ 1u : a) != 0;  // A or !A detector
}

bool IsEdgeMode(std::uint32_t mode) { return mode >= 8 && mode <= 15 && (mode & 2u) != 0; }

}  // namespace

// The phase an instruction reads in its third clock, two clocks after the count kept at its start.
std::uint32_t Cog::PhaseRead(const Counter& k) const {
  const std::uint32_t mode = (k.ctr >> 26) & 31u;
  if (mode == 0 || IsEdgeMode(mode) || !Accumulates(k, bus_->Pins())) return k.phs;
  return k.phs + 2u * k.frq;
}

std::uint32_t Cog::SpecialSource(std::uint32_t s, std::uint64_t now) const {
  switch (s) {
    case reg::Par:
      return par;
    case reg::Cnt:
      // The source is read in the third clock of the instruction.
      return static_cast<std::uint32_t>(now + 2);
    case reg::Ina:
      samplesPins_ = true;
      return bus_->Pins();
    case reg::Phsa:
      return PhaseRead(ctr_[0]);
    case reg::Phsb:
      return PhaseRead(ctr_[1]);
    default:
      return ram[s];
  }
}

void Cog::SpecialWrite(std::uint32_t d, std::uint32_t value) {
  switch (d) {
    case reg::Outa:
      outa_ = value;
      OutputsMayHaveChanged();
      break;
    case reg::Dira:
      dira_ = value;
      OutputsMayHaveChanged();
      break;
    case reg::Ctra:
    case reg::Ctrb:
    case reg::Frqa:
    case reg::Frqb:
    case reg::Phsa:
    case reg::Phsb: {
      // CTRA, CTRB, FRQA ... lie in pairs: the register is (d - CTRA) / 2, the counter the low bit.
      const std::uint32_t slot = 3 * ((d - reg::Ctra) & 1u) + (d - reg::Ctra) / 2;
      counterWrites_.value[slot] = value;
      counterWrites_.mask |= static_cast<std::uint8_t>(1u << slot);
      SetCounterWork(true);
      EndChain();
      break;
    }
    default:
      break;  // OUTB, DIRB, VCFG, VSCL: the RAM copy is the register
  }
}

void Cog::OutputsMayHaveChanged() {
  const std::uint32_t out = PinOutputs();
  if (out != reportedOut_ || dira_ != reportedDir_) {
    reportedOut_ = out;
    reportedDir_ = dira_;
    bus_->OutputsChanged(id_, time);
  }
}

void Cog::PinsChanged(std::uint64_t now, std::uint32_t before) {
  if (wait_ == CogWait::Count) {
    // The counters saw the old levels up to the change; the pause moves up to it.
    if (countersReadPins_ && now > time) {
      AdvanceCounters(now - time, before);
      time = now;
    }
    // A pin wait that the change meets now has its end.
    if (counted_.end == NoHorizon && PinsMeet(waitWord_)) {
      counted_.end = std::max(PinWaitEnd(counted_.start, now), time);
      limitsState_ = {};
    }
    return;
  }
  if (wait_ != CogWait::Pins) return;
  if (!PinsMeet(waitWord_)) return;
  // The match is seen at `now`; the wait instruction compares from its fourth clock on.
  const std::uint64_t start = time;
  if (now > time + 3) time = now - 3;
  Execute(waitWord_);
  if (counterWork_) FinishCounters(time - start);
  if (profile_) [[unlikely]]
    CountDone();
}

std::uint64_t Cog::VideoFrameClocks() const {
  const std::uint32_t vcfg = ram[reg::Vcfg];
  if (((vcfg >> 29) & 3u) == 0) return 0;
  std::uint32_t frame = ram[reg::Vscl] & 0xFFFu;
  if (frame == 0) frame = 0x1000;
  // The generator runs on counter A's PLL; without it, count system clocks.
  const Counter& a = ctr_[0];
  const std::uint32_t mode = (a.ctr >> 26) & 31u;
  if (mode >= 1 && mode <= 3 && a.frq != 0) {
    const double vcoPerClock = a.frq * 16.0 / 4294967296.0;
    const double videoPerClock = vcoPerClock / static_cast<double>(1u << (7 - ((a.ctr >> 23) & 7u)));
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil(frame / videoPerClock)));
  }
  return frame;
}

void Cog::FinishCounters(std::uint64_t clocks) {
  if (countersOn_) AdvanceCounters(clocks, countersReadPins_ ? bus_->Pins() : 0);
  if (counterWrites_.mask != 0) ApplyCounterWrites();
}

// A written counter starts from its new value at the clock edge that ends the writing instruction.
void Cog::ApplyCounterWrites() {
  if (counterWrites_.mask == 0) return;
  for (std::uint32_t slot = 0; slot < 6; ++slot) {
    if (!((counterWrites_.mask >> slot) & 1u)) continue;
    Counter& k = ctr_[slot / 3];
    const std::uint32_t v = counterWrites_.value[slot];
    switch (slot % 3) {
      case 0:
        k.ctr = v;
        break;
      case 1:
        k.frq = v;
        break;
      default:
        k.phs = v;
        break;
    }
  }
  counterWrites_.mask = 0;
  UpdateCounterState();
}

void Cog::UpdateCounterState() {
  const std::uint32_t modeA = (ctr_[0].ctr >> 26) & 31u;
  const std::uint32_t modeB = (ctr_[1].ctr >> 26) & 31u;
  countersOn_ = modeA != 0 || modeB != 0;
  SetCounterWork(countersOn_ || counterWrites_.mask != 0);
  // Every mode above the NCO and DUTY ones looks at the pins.
  countersReadPins_ = modeA >= 8 || modeB >= 8;
  if (countersReadPins_) samplesPins_ = true;
  if (!countersOn_ && counterOut_ != 0) {
    counterOut_ = 0;
    OutputsMayHaveChanged();
  }
}

// The counters are brought up to date after each instruction with the pins as they are then; an
// edge detector sees at most one edge per instruction. The PLL's own output is not modelled.
void Cog::AdvanceCounters(std::uint64_t clocks, std::uint32_t pins) {
  std::uint32_t out = 0;
  for (Counter& k : ctr_) {
    const std::uint32_t mode = (k.ctr >> 26) & 31u;
    if (mode == 0) continue;
    const std::uint32_t apin = k.ctr & 31u;
    const std::uint32_t bpin = (k.ctr >> 9) & 31u;
    const std::uint32_t a = (pins >> apin) & 1u;
    const std::uint32_t b = (pins >> bpin) & 1u;
    const std::uint32_t step = static_cast<std::uint32_t>(k.frq * clocks);
    if (mode & 16u) {
      if (Accumulates(k, pins)) k.phs += step;
      k.dly = static_cast<std::uint8_t>(a | (b << 1));
      continue;
    }
    const std::uint32_t pick = mode & 15u;
    const std::uint32_t previousA = k.dly & 1u;
    bool outa = false;
    bool outb = false;
    if (pick <= 3) {  // PLL: the accumulator runs, the pin output is not modelled
      k.phs += step;
    } else if (pick <= 5) {  // NCO
      k.phs += step;
      outa = (k.phs >> 31) != 0;
      outb = pick == 5 && !outa;
    } else if (pick <= 7) {  // DUTY: the carry of the last addition
      const std::uint32_t before = k.phs + static_cast<std::uint32_t>(k.frq * (clocks - 1));
      const std::uint64_t sum = std::uint64_t{before} + k.frq;
      k.phs = static_cast<std::uint32_t>(sum);
      k.carry = (sum >> 32) != 0;
      outa = k.carry;
      outb = pick == 7 && !outa;
    } else {  // detectors: 8..9 A, 10..11 rising A, 12..13 !A, 14..15 falling A; odd ones feed back
      const bool negative = pick >= 12;
      if (IsEdgeMode(pick)) {
        const bool fired = negative ? (previousA && !a) : (!previousA && a);
        if (fired) k.phs += k.frq;
      } else if (Accumulates(k, pins)) {
        k.phs += step;
      }
      outb = (pick & 1u) && !a;
      k.dly = static_cast<std::uint8_t>(a | (previousA << 1));
    }
    if (outa) out |= 1u << apin;
    if (outb) out |= 1u << bpin;
  }
  if (out != counterOut_) {
    counterOut_ = out;
    OutputsMayHaveChanged();
  }
}

}  // namespace virk::sim

namespace virk::sim {

std::uint64_t Cog::ClocksToOutputChange() const {
  std::uint64_t least = 0;
  for (const Counter& k : ctr_) {
    const std::uint32_t mode = (k.ctr >> 26) & 31u;
    if (mode < 4 || mode > 7 || k.frq == 0) continue;  // NCO and DUTY drive their pins
    std::uint32_t pins = 1u << (k.ctr & 31u);
    if (mode == 5 || mode == 7) pins |= 1u << ((k.ctr >> 9) & 31u);
    if ((dira_ & pins) == 0) continue;
    std::uint64_t clocks = 1;  // an FRQ this large changes the output about every clock
    if (k.frq < 0x8000'0000u) {
      // NCO: bit 31 of PHS, which flips when the low 31 bits carry. DUTY: the carry out of PHS, one
      // clock high at a time.
      const std::uint64_t left =
          mode <= 5 ? (std::uint64_t{1} << 31) - (k.phs & 0x7FFF'FFFFu) : (std::uint64_t{1} << 32) - k.phs;
      if (mode <= 5 || !k.carry) clocks = (left + k.frq - 1) / k.frq;
    }
    least = least == 0 ? clocks : std::min(least, clocks);
  }
  return least;
}

std::uint64_t Cog::CountedPause(std::uint64_t now, const CountedWait& wait) const {
  // Under the debugger, or outside RunUntil, the wait is one step as ever.
  if (!countersOn_ || runUntil_ == 0 || trapBelow != 0) return wait.end;
  // Outputs nobody looks at may change late.
  const std::uint64_t change = bus_->PinsWatched(id_) ? ClocksToOutputChange() : 0;
  if (change == 0 && !countersReadPins_) return wait.end;
  // The run's end keeps the pins' changes in order with the other cogs'.
  std::uint64_t pause = std::min(wait.end, std::max(runUntil_, now + 1));
  if (change != 0) pause = std::min(pause, now + change);
  return pause;
}

std::uint64_t Cog::PinHorizon() const {
  if (wait_ != CogWait::Count) return NextSharedClock();
  const std::uint64_t change = ClocksToOutputChange();
  return change == 0 ? counted_.end : std::min(counted_.end, time + change);
}

}  // namespace virk::sim
