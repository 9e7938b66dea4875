#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "sim/bus.h"
#include "sim/lookahead.h"
#include "sim/owned_copy.h"

namespace virk::sim {

inline constexpr std::uint32_t CogLongs = 512;
// COGINIT loads this many longs; the sixteen special registers above them start cleared.
inline constexpr std::uint32_t CogImageLongs = 496;

// Cog addresses of the special registers.
namespace reg {
inline constexpr std::uint32_t Par = 0x1F0, Cnt = 0x1F1, Ina = 0x1F2, Inb = 0x1F3, Outa = 0x1F4, Outb = 0x1F5,
                               Dira = 0x1F6, Dirb = 0x1F7, Ctra = 0x1F8, Ctrb = 0x1F9, Frqa = 0x1FA,
                               Frqb = 0x1FB, Phsa = 0x1FC, Phsb = 0x1FD, Vcfg = 0x1FE, Vscl = 0x1FF;
}

// The flags as the condition field indexes them: Z is bit 0, C is bit 1.
inline constexpr std::uint32_t FlagZ = 1u, FlagC = 2u;

// The Z, C, R and I bits of a word (bits 25..22) as the low four bits of its dispatch index.
inline constexpr std::uint32_t BitI = 1u, BitR = 2u, BitC = 4u, BitZ = 8u;

// What every instruction changes besides RAM. Each routine takes it by value and hands it on to
// the next, so that it stays in machine registers from one instruction to the next.
struct CogState {
  std::uint64_t time;
  std::uint32_t pc;
  std::uint32_t flags;
  std::uint64_t started = 0;  // instructions the present chain of routines started (RunUntil)
};

// Whether the counters need work after each instruction (they run, or a write to them waits):
// the routines for that follow each instruction with it.
enum class CounterWork : std::uint8_t { None, Due };

class Cog;
// Carries out one word (its condition met) from the state before it and hands the state after it
// on (Cog::Continue). The parts of the state come one by one, each in a machine register of its
// own, and nothing is returned, so that each routine can end in a jump to the next.
using ExecFn = void (*)(Cog&, std::uint32_t word, std::uint64_t time, std::uint32_t pc, std::uint32_t flags,
                        std::uint64_t started);

// One of the two counter modules of a cog.
struct Counter {
  std::uint32_t ctr = 0;
  std::uint32_t frq = 0;
  std::uint32_t phs = 0;
  bool carry = false;    // carry out of the last accumulation (DUTY modes)
  std::uint8_t dly = 0;  // A (bit 0) and B or previous A (bit 1) as last sampled
};

// Counter register writes wait for the end of the writing instruction, as the chip latches them.
struct CounterWrites {
  std::uint8_t mask = 0;  // bit 3 * counter + register (0 CTR, 1 FRQ, 2 PHS)
  std::uint32_t value[6] = {};
};

// What an ALU instruction computed: the result, the flags it would write, and whether the
// result may reach RAM (MIN/MAX/CMPSUB cancel the write).
struct AluOut {
  std::uint32_t r;
  bool c;
  bool z;
  bool write = true;
};

// Pins: blocked in WAITPEQ/WAITPNE until another cog changes the pins. Hub: a hub instruction waits
// until the cogs whose hub slots come first have had them (see hubHorizon). Count: in a WAITCNT
// whose counters drive pins or look at them, which goes on in steps so that they do it at their own
// clocks.
enum class CogWait : std::uint8_t { None, Pins, Hub, Count };

// No hub slot is too late: the cog runs alone or outside the chip's scheduler.
inline constexpr std::uint64_t NoHorizon = ~std::uint64_t{0};

// What a hub access does to hub memory: a write is also every HUBOP (cogs and locks). The values
// are those of the R bit of RDxxxx/WRxxxx.
enum class HubAccess : std::uint8_t { Write = 0, Read = 1 };

// One P8X32A cog: 512 longs of RAM, the flags, the program counter and its place in time.
// The state is open to the instruction groups (ops_*.cpp); everything outside the cog goes through
// the bus. Each cog starts a cache line of its own: where its RAM and the members its routines use
// lie against the lines measurably changes how fast the routines run.
class alignas(64) Cog {
 public:
  Cog(int id, CogBus& bus);

  // Starts the cog as COGINIT does: longs 0..495 from `image` (shorter images are padded with 0),
  // the special registers and flags cleared, execution from 0 at `time`.
  void Start(std::span<const std::uint32_t> image, std::uint32_t par, std::uint64_t time);

  // Carries out the instruction at pc (or re-tries a blocked wait).
  void Step() {
    if (profile_) [[unlikely]] {
      ProfiledStep(NoAddress);
      return;
    }
    StepPlain();
  }
  // Carries out `word` in place of the instruction at pc, as one step.
  void StepWord(std::uint32_t word) {
    if (profile_) [[unlikely]] {
      ProfiledStep(word);
      return;
    }
    StepWordPlain(word);
  }

  // Each cog address's instructions carried out and the clocks they took, waits for the hub,
  // the pins and the counter included; an instruction counts once it is done. A break the
  // debugger planted is no instruction of the program's.
  struct Profile {
    std::array<std::uint64_t, CogLongs> count{};
    std::array<std::uint64_t, CogLongs> clocks{};
  };
  // Counting costs a single step per instruction, so it is off until asked for.
  void SetProfiling(bool on);
  const Profile* Profiling() const { return profile_.get(); }
  void ClearProfile() {
    if (profile_) *profile_ = {};
  }
  // The next fetch reads RAM afresh (after the kernel moved the program counter).
  void Refetch() { prefetchStale_ = NoAddress; }

  // Carries out `word` as if it stood at pc (the counters are not brought up to date).
  void Execute(std::uint32_t word) {
    const CogState st = State();
    if (Runs(word, st)) [[likely]] {
      Dispatch(word, st);
    } else {
      SetState(Next(st, 4));
    }
  }

  // Runs until the next instruction would start at or after `until`, until the program counter
  // enters [0, trapBelow) or until the cog blocks on a wait (also for a hub slot later than
  // hubHorizon). Returns the instructions carried out.
  std::uint64_t RunUntil(std::uint64_t until);

  // The value an instruction reads through its source field, without side effects: PAR, CNT, INA
  // and PHSx live, everything else from RAM. This is the debugger's read path.
  std::uint32_t Peek(std::uint32_t address) const;
  // Writes as an instruction writing a result there (special registers take effect).
  void Poke(std::uint32_t address, std::uint32_t value);

  // Brings the counters up to date after `clocks` spent outside RunUntil (the Spin interpreter).
  void RunCounters(std::uint64_t clocks) {
    if (counterWork_) FinishCounters(clocks);
  }

  // Clears a pending wait (the kernel took the cog over).
  void CancelWait() {
    wait_ = CogWait::None;
    counted_.end = 0;
  }
  CogWait Waiting() const { return wait_; }
  // The instruction a wait re-tries (Waiting() is not None).
  std::uint32_t WaitWord() const { return waitWord_; }
  // The clock of the cog's next access to something other cogs share: the hub slot it waits for,
  // else the start of its next instruction.
  std::uint64_t NextSharedClock() const { return wait_ == CogWait::Hub ? HubSlot() : time; }
  // The clock of the cog's next change of the pins or look at them that the other cogs must not
  // run past: in a counted wait, the next change of a counter's output or the end of the wait (its
  // counters see the pins change as it happens, PinsChanged); else NextSharedClock.
  std::uint64_t PinHorizon() const;
  // True once the cog has looked at the pins (INA, a pin wait or a counter that samples them)
  // since it started.
  bool SamplesPins() const { return samplesPins_; }
  // Pins changed at `now` from `before`: a cog blocked in WAITPEQ/WAITPNE checks its condition
  // again, the counters of a counted wait run up to the change.
  void PinsChanged(std::uint64_t now, std::uint32_t before);

  // What the cog drives onto the pins: (OUTA | counter outputs) & DIRA.
  std::uint32_t PinOutputs() const { return (outa_ | counterOut_) & dira_; }
  std::uint32_t Directions() const { return dira_; }

  int Id() const { return id_; }
  CogBus& Bus() { return *bus_; }

  // ---- used by the instruction groups ----
  // Every routine ends here with the state after its instruction: within a run (RunUntil) it goes
  // on with the next instruction at once, else the state goes back into the members. Each routine
  // thus has a jump of its own to the next one, which a branch predictor tells apart where one
  // shared call would mix up all instruction sequences; and pc, flags and time stay in machine
  // registers. A chain only starts without a word written over after its fetch, and ends at such
  // a write, at a jump into the trap range, at a wait or a stop and at the end of its window
  // (EndChain).
  template <CounterWork Work>
  void Continue(CogState st) {
    if constexpr (Work == CounterWork::Due) FollowCounters(st);
    RunFrom<Work>(st);
  }
  // Ends the present chain of routines after this instruction (a wait or a stop ends RunUntil,
  // counter work needs the counters to follow each instruction, a word written over after its
  // fetch needs Fetch).
  void EndChain() { runEnd_ = 0; }
  static constexpr std::uint32_t NoAddress = 0x200;  // no cog address: nothing prefetched
  CogState State() const { return {time, pc, flags}; }
  // The members take the state; a chain that ends leaves its count of instructions here too.
  void SetState(CogState st) {
    time = st.time;
    pc = st.pc;
    flags = st.flags;
    chained_ = st.started;
  }
  static constexpr std::uint32_t Dest(std::uint32_t w) { return (w >> 9) & 0x1FFu; }
  // The source value of `w` (Bits: its Z, C, R and I bits).
  template <std::uint32_t Bits>
  std::uint32_t Source(std::uint32_t w, const CogState& st) const {
    const std::uint32_t s = w & 0x1FFu;
    if constexpr ((Bits & BitI) != 0) return s;
    if (s < reg::Par) [[likely]]
      return ram[s];
    if (s == reg::Par) return par;  // what drivers read most: their mailbox address
    return SpecialSource(s, st.time);
  }
  std::uint32_t Source(std::uint32_t w) const {
    const std::uint32_t s = w & 0x1FFu;
    if (w & (1u << 22)) return s;
    if (s < reg::Par) return ram[s];
    return SpecialSource(s, time);
  }
  static constexpr CogState Next(CogState st, std::uint32_t clocks) {
    return {st.time + clocks, (st.pc + 1) & 0x1FFu, st.flags, st.started};
  }
  CogState Jump(CogState st, std::uint32_t target, std::uint32_t clocks) {
    target &= 0x1FFu;
    if (target < trapBelow) [[unlikely]] {
      EndChain();
    }
    return {st.time + clocks, target, st.flags, st.started};
  }
  // Writes the result and flags that the word's Z, C and R bits (Bits) ask for. `next` is the
  // address the next instruction was fetched from while this one ran (NoAddress: it is fetched
  // afresh, as after a conditional jump that falls through).
  template <std::uint32_t Bits>
  void Store(std::uint32_t w, const AluOut& o, CogState& st, std::uint32_t next) {
    if constexpr ((Bits & BitR) != 0) {
      const std::uint32_t d = Dest(w);
      if (o.write) {
        if (d == next) [[unlikely]] {
          prefetchStale_ = d;
          prefetchWord_ = ram[d];
          EndChain();
        }
        ram[d] = o.r;
      }
      // The special registers take the result even when the write to RAM is cancelled. What
      // they set off outside the cog sees its state before the instruction.
      if (d >= reg::Outa) [[unlikely]] {
        SetState(st);
        SpecialWrite(d, o.r);
      }
    }
    if constexpr ((Bits & BitZ) != 0) st.flags = (st.flags & ~FlagZ) | (o.z ? FlagZ : 0u);
    if constexpr ((Bits & BitC) != 0) st.flags = (st.flags & ~FlagC) | (o.c ? FlagC : 0u);
  }
  // The same for an instruction that goes on at pc + 1.
  template <std::uint32_t Bits>
  void Store(std::uint32_t w, const AluOut& o, CogState& st) {
    Store<Bits>(w, o, st, (st.pc + 1) & 0x1FFu);
  }
  void Block(std::uint32_t word) {
    EndChain();
    wait_ = CogWait::Pins;
    waitWord_ = word;
    samplesPins_ = true;
  }
  void Unblock() { wait_ = CogWait::None; }
  void LookAtPins() { samplesPins_ = true; }
  // WAITCNT with the clock its instruction ends at and the result it writes then. While the
  // counters need it, the wait goes on from one pause to the next (a counted wait) and this holds
  // what its first step found.
  // WAITPEQ/WAITPNE go on the same way while no pin change has met them yet (`end` is
  // NoHorizon until one does, `start` the clock their instruction started at).
  struct CountedWait {
    std::uint64_t end = 0;  // 0: no counted wait in progress
    std::uint32_t result = 0;
    bool carry = false;
    std::uint64_t start = 0;
  };
  const CountedWait& CountedWaitInProgress() const { return counted_; }
  // Where the WAITCNT that starts (or goes on) at `now` pauses next: `wait.end` once it is over.
  std::uint64_t CountedPause(std::uint64_t now, const CountedWait& wait) const;
  void PauseCounted(std::uint32_t word, const CountedWait& wait) {
    EndChain();
    wait_ = CogWait::Count;
    waitWord_ = word;
    counted_ = wait;
  }
  void EndCounted() { counted_.end = 0; }
  // Whether the pins meet the condition of the WAITPEQ/WAITPNE `word`.
  bool PinsMeet(std::uint32_t word) const {
    const bool equal = ((word >> 26) & 1u) == 0;  // WAITPEQ 111100, WAITPNE 111101
    return ((bus_->Pins() & Source(word)) == ram[Dest(word)]) == equal;
  }
  // The clock a pin wait that started at `start` ends at when the pins meet it at `now`: it
  // compares from its fourth clock on and leaves three clocks after the match.
  static std::uint64_t PinWaitEnd(std::uint64_t start, std::uint64_t now) {
    return std::max(start + 6, now + 3);
  }
  // The clock at which a hub instruction starting at `time` gets the hub: the first clock from its
  // fourth on that is this cog's slot (cog n has the clocks 2n modulo 16).
  std::uint64_t HubSlot() const { return HubSlotAt(id_, time); }
  // Clocks the hub instruction takes: 8 when it meets its slot at once, up to 23.
  std::uint32_t HubClocks() const { return static_cast<std::uint32_t>(HubSlot() - time) + 5u; }
  // A hub instruction calls this first. It returns the instruction's clocks, or 0 (and the cog
  // waits) while its slot lies beyond its horizon, so that cogs reach the hub in slot order.
  // Reads only need to come after the writes of slots before theirs, hence their own horizon.
  std::uint32_t TakeHubSlot(std::uint32_t word, HubAccess access) {
    const std::uint64_t slot = HubSlot();
    const auto a = static_cast<std::size_t>(access);
    if (slot > hubHorizon[a] && (slot > hubFenced[a] || MeetsFence(word, access))) [[unlikely]] {
      EndChain();
      wait_ = CogWait::Hub;
      waitWord_ = word;
      waitingAccess_ = access;
      return 0;
    }
    return static_cast<std::uint32_t>(slot - time) + 5u;
  }
  // The same for a cog that runs other code than PASM (the Spin interpreter), before the hub
  // accesses of one step of it: false while the cog must wait for its turn. The step makes all
  // its accesses at once, so it waits as a write does; the other cogs meanwhile see a read of the
  // byte at `firstRead` followed by `quietClocks` without a hub access.
  bool StepReady(std::uint32_t firstRead, std::uint32_t quietClocks) {
    wait_ = CogWait::None;
    const std::uint64_t slot = HubSlot();
    if (slot <= hubHorizon[static_cast<std::size_t>(HubAccess::Write)]) return true;
    wait_ = CogWait::Hub;
    waitWord_ = 0;  // its condition is never: the limits below stand for the code
    waitingAccess_ = HubAccess::Read;
    const std::uint64_t next = HubSlotAt(id_, slot + 5 + quietClocks);
    const std::uint32_t byte = firstRead & 0xFFFFu;
    limits_ = {{slot - 1, next - 1}, {next - 1, next - 1}, 0, {}, {0, 0}};
    AddFence(limits_, byte, byte + 1, HubAccess::Read);
    limitsState_ = LimitsState();
    return false;
  }
  // Bytes of hub memory an access touches, [low, high).
  struct HubFence {
    std::uint32_t low, high;
    HubAccess access;
  };
  // What this cog lets the other cogs' accesses do in its present state, by their HubAccess: the
  // latest slots at which they may go, and the later ones at which they may go if they keep clear
  // of the bytes of the access it waits to make (when it waits at an address that cannot change
  // meanwhile, and not under the debugger, whose kernel may take the cog over).
  struct HubLimits {
    std::array<std::uint64_t, 2> plain;
    std::array<std::uint64_t, 2> fenced;
    // The bytes of the access the cog waits to make, then those of the accesses its code makes
    // after it up to `fenced`.
    std::uint8_t fenceCount;
    std::array<HubFence, 1 + HubReach::MaxReached> fences;
    // The OR of the fences' FenceBits for the accesses that can meet them, by their HubAccess.
    std::array<std::uint64_t, 2> fenceBits;
  };
  const HubLimits& Limits() const { return limitsState_ == LimitsState() ? limits_ : FreshLimits(); }
  // A bit for the long of hub memory that holds `address`: an access whose bit no fence has set
  // meets none. (Every access and fence lies within one long.)
  static constexpr std::uint64_t FenceBit(std::uint32_t address) {
    return std::uint64_t{1} << (((address >> 2) * 0x9E3779B1u) >> 26);
  }
  // Adds a fence of `access` at [low, high) to `l`.
  static void AddFence(HubLimits& l, std::uint32_t low, std::uint32_t high, HubAccess access) {
    if (l.fenceCount == l.fences.size()) return;
    const std::uint64_t bit = FenceBit(low);
    l.fences[l.fenceCount++] = {low, high, access};
    l.fenceBits[static_cast<std::size_t>(HubAccess::Write)] |= bit;
    if (access == HubAccess::Write) l.fenceBits[static_cast<std::size_t>(HubAccess::Read)] |= bit;
  }
  // Bounds the hub accesses of this cog's present run so that they keep the order of their slots
  // with the other cogs': the chip gives it the least of their Limits, the OR of their fenceBits
  // and the Limits themselves for their fences, which stay the caller's until ClearHubBounds.
  void SetHubBounds(const std::array<std::uint64_t, 2>& plain, const std::array<std::uint64_t, 2>& fenced,
                    std::span<const HubLimits* const> others, const std::array<std::uint64_t, 2>& fenceBits) {
    hubHorizon = plain;
    hubFenced = fenced;
    fenceSources_ = others;
    fenceBits_ = fenceBits;
  }
  // No bounds: the cog runs alone or outside the chip's scheduler.
  void ClearHubBounds() {
    hubHorizon = {NoHorizon, NoHorizon};
    hubFenced = {NoHorizon, NoHorizon};
    fenceSources_ = {};
    fenceBits_ = {0, 0};
  }
  // The latest slots at which this cog may write (or use HUBOP) and read in the present run, by
  // HubAccess; LimitHubOf sets them from the other cogs' next slots. Up to hubFenced, an access
  // may also go when it meets none of the bytes that other cogs wait to reach at earlier slots.
  std::array<std::uint64_t, 2> hubHorizon{NoHorizon, NoHorizon};
  std::array<std::uint64_t, 2> hubFenced{NoHorizon, NoHorizon};
  // System clocks one video frame lasts, or 0 while the video generator is off.
  std::uint64_t VideoFrameClocks() const;
  std::uint64_t videoFrameEnd = 0;
  // Set by the hub when this cog's own COGINIT or COGSTOP, or its start of another cog, ends its
  // run; RunUntil returns then.
  bool stopRequested = false;

  std::array<std::uint32_t, CogLongs> ram{};
  std::uint32_t pc = 0;
  std::uint32_t flags = 0;
  std::uint64_t time = 0;  // the clock at which the next instruction starts
  std::uint32_t par = 0;
  std::uint32_t trapBelow = 0;  // RunUntil stops when pc enters [0, trapBelow)
  // With trapsBreaks the break instruction (JMPRET 9,#0) writes nothing and jumps nowhere: it
  // ends the run and leaves the address after it in breakReturn, so that a debugger's own kernel
  // needs no longs of the program's cog.
  bool trapsBreaks = false;
  std::uint32_t breakReturn = NoAddress;
  bool Trapped() const { return pc < trapBelow || breakReturn != NoAddress; }

 private:
  // The condition field is a truth table over {C, Z}; the instruction fetched from $1FF is always
  // cancelled by the pipeline.
  static bool Runs(std::uint32_t word, const CogState& st) {
    return ((word >> (18 + st.flags)) & 1u) && st.pc != 0x1FF;
  }
  void Dispatch(std::uint32_t word, const CogState& st) {
    dispatch_[word >> 22](*this, word, st.time, st.pc, st.flags, st.started);
  }
  // The chain from the instruction at st.pc on.
  template <CounterWork Work>
  void RunFrom(CogState st) {
    while (st.time < runEnd_) {
      const std::uint32_t w = ram[st.pc];
      ++st.started;
      if (Runs(w, st)) [[likely]] {
        return Dispatch(w, st);
      }
      st = Next(st, 4);
      if (st.pc < trapBelow) [[unlikely]] {
        EndChain();  // the cancelled instruction at $1FF wraps to 0
      }
      if constexpr (Work == CounterWork::Due) FollowCounters(st);
    }
    SetState(st);
  }
  // Within a chain: the counters after the instruction that ended at st.time.
  void FollowCounters(const CogState& st) { FollowCounters(st.time, st.pc, st.flags, st.started); }
  // (The parts one by one: the whole state would go through memory.)
  void FollowCounters(std::uint64_t at, std::uint32_t atPc, std::uint32_t atFlags, std::uint64_t started);
  void SetCounterWork(bool due);
  void StepPlain() {
    if (wait_ != CogWait::None) {
      // A wait that is still not over sets itself again.
      wait_ = CogWait::None;
      StepWordPlain(waitWord_);
    } else {
      StepFetched();
    }
  }
  void StepWordPlain(std::uint32_t word) {
    const std::uint64_t start = time;
    Execute(word);
    if (counterWork_) [[unlikely]] {
      FinishCounters(time - start);
    }
  }
  // A step that counts (word: NoAddress for the instruction at pc).
  void ProfiledStep(std::uint32_t word);
  // Counts the instruction ProfiledStep began, once it is done.
  void CountDone();
  // Step without a wait to re-try.
  void StepFetched() { StepWordPlain(Fetch(pc)); }
  // The word the cog fetched from `address` while the previous instruction ran, before that one
  // wrote its result: code that changes the very next instruction still runs the old one.
  std::uint32_t Fetch(std::uint32_t address) {
    std::uint32_t w = ram[address];
    if (prefetchStale_ != NoAddress) [[unlikely]] {
      if (address == prefetchStale_) w = prefetchWord_;
      prefetchStale_ = NoAddress;
    }
    return w;
  }
  // PAR, CNT (as read in the third clock of an instruction starting at `now`), INA, PHSx.
  std::uint32_t SpecialSource(std::uint32_t s, std::uint64_t now) const;
  const HubLimits& FreshLimits() const;
  bool MeetsFence(std::uint32_t word, HubAccess access);
  std::uint32_t PhaseRead(const Counter& k) const;
  void SpecialWrite(std::uint32_t d, std::uint32_t value);
  // After an instruction of `clocks`: the counters run, then the counter writes take effect.
  void FinishCounters(std::uint64_t clocks);
  void ApplyCounterWrites();
  void AdvanceCounters(std::uint64_t clocks, std::uint32_t pins);
  // Clocks until a counter's output on a pin the cog drives may change; 0: it will not.
  std::uint64_t ClocksToOutputChange() const;
  void UpdateCounterState();
  void OutputsMayHaveChanged();

  // Not const, so that a chip can put a cog back as it was (Propeller::Restore).
  int id_;
  CogBus* bus_;
  const ExecFn* dispatch_;
  std::uint32_t outa_ = 0;
  std::uint32_t dira_ = 0;
  Counter ctr_[2];
  CounterWrites counterWrites_;
  bool countersOn_ = false;
  bool countersReadPins_ = false;  // a counter in a mode that looks at the pins
  bool counterWork_ = false;       // counters on or counter writes waiting
  mutable bool samplesPins_ = false;
  std::uint32_t counterOut_ = 0;
  std::uint32_t reportedOut_ = 0;
  std::uint32_t reportedDir_ = 0;
  CogWait wait_ = CogWait::None;
  std::uint32_t waitWord_ = 0;
  HubAccess waitingAccess_ = HubAccess::Write;
  std::uint32_t prefetchStale_ = NoAddress;  // address whose prefetched word predates a write
  std::uint32_t prefetchWord_ = 0;
  // While RunUntil runs a chain of routines (chaining_): the clock before which they go on (0
  // otherwise, so that Step and Execute carry out one instruction), how many instructions they
  // started, and the clock up to which they brought the counters.
  std::uint64_t runEnd_ = 0;
  std::uint64_t chained_ = 0;
  bool chaining_ = false;
  std::uint64_t countedTo_ = 0;
  // The clock RunUntil runs to, 0 outside it: a counted wait pauses there at the latest.
  std::uint64_t runUntil_ = 0;
  CountedWait counted_;
  // Limits' last answer and the state it holds for: a cog's state only changes when it runs, and
  // every run moves its clock on or makes it wait. Start and Poke forget it.
  mutable HubLimits limits_{};
  struct StateOfLimits {
    std::uint64_t time = NoHorizon;
    CogWait wait = CogWait::None;
    bool debugged = false;
    bool operator==(const StateOfLimits&) const = default;
  };
  StateOfLimits LimitsState() const { return {time, wait_, trapBelow != 0}; }
  mutable StateOfLimits limitsState_;
  // Kept apart: its looks are large and seldom read, the members around it are read all the time.
  OwnedCopy<HubLook> codeLook_{std::make_unique<HubLook>()};  // a snapshot of the chip keeps it too
  // Bytes other cogs wait to reach at slots before this cog's run goes past hubHorizon.
  std::span<const HubLimits* const> fenceSources_;
  // The FenceBits of the fences an access meets, by its HubAccess: reads only meet writes.
  std::array<std::uint64_t, 2> fenceBits_{};
  // While counting: the counts, and where and when the instruction under way began.
  OwnedCopy<Profile> profile_;  // a snapshot of the chip keeps the counts too
  std::uint32_t profilePc_ = 0;
  std::uint64_t profileFrom_ = 0;
};

}  // namespace virk::sim
