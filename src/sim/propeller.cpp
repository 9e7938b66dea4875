#include "sim/propeller.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "sim/rom.h"

namespace virk::sim {

namespace {

// Multiplier of the clock source for CLKSEL 2..7 (XINPUT, XTAL/PLL x1 .. x16).
std::uint32_t ClockMultiplier(std::uint8_t mode) {
  const std::uint32_t select = mode & 7u;
  return select <= 2 ? 1u : 1u << (select - 3);
}

}  // namespace

void Propeller::LoadHub(std::span<const std::uint8_t> image) {
  std::fill_n(hub_.begin(), HubRamBytes, std::uint8_t{0});
  std::copy_n(image.begin(), std::min<std::size_t>(image.size(), HubRamBytes), hub_.begin());
}

std::uint32_t Propeller::PeekHubLong(std::uint32_t address) const {
  address = HubAligned(address, HubWidth::Long);
  return std::uint32_t{hub_[address]} | std::uint32_t{hub_[address + 1]} << 8 |
         std::uint32_t{hub_[address + 2]} << 16 | std::uint32_t{hub_[address + 3]} << 24;
}

void Propeller::StartCog(int id, std::span<const std::uint32_t> image, std::uint32_t par,
                         std::uint64_t time) {
  const auto i = static_cast<std::size_t>(id);
  SetMode(id, CogMode::Pasm);
  held_[i] = false;
  cogs_[i]->Start(image, par, time);
}

void Propeller::MarkNotEmulated(int id) {
  StopCog(id);
  SetMode(id, CogMode::NotEmulated);
}

void Propeller::StopCogs() {
  for (int id = 0; id < CogCount; ++id) StopCog(id);
}

void Propeller::Boot(std::uint64_t time) { StartFromHub(0, spin::InterpreterAddress, spin::BootPar, time); }

void Propeller::Hold(int id, bool held) {
  held_[static_cast<std::size_t>(id)] = held;
  stalePlans_ = 0xFF;
}

bool Propeller::Emulated(int id) const {
  const CogMode mode = modes_[static_cast<std::size_t>(id)];
  return mode == CogMode::Pasm || mode == CogMode::Spin;
}

bool Propeller::Runnable(int id) const {
  const auto i = static_cast<std::size_t>(id);
  return Emulated(id) && !held_[i] && cogs_[i]->Waiting() != CogWait::Pins;
}

bool Propeller::NextActivity(std::uint64_t& time) const {
  bool any = false;
  for (int id = 0; id < CogCount; ++id) {
    if (!Runnable(id)) continue;
    const std::uint64_t t = cogs_[static_cast<std::size_t>(id)]->time;
    time = any ? std::min(time, t) : t;
    any = true;
  }
  return any;
}

bool Propeller::OthersRunning() const {
  for (int id = 0; id < CogCount; ++id) {
    if (id != watched_ && Emulated(id)) return true;
  }
  return false;
}

namespace {

// Whether cogs that drive pins (`drivers`) and cogs that look at them (`samplers`) meet: not when
// either set is empty or one cog only looks at what it drives itself.
bool PinsCoupled(std::uint8_t drivers, std::uint8_t samplers) {
  return drivers != 0 && samplers != 0 && !(drivers == samplers && std::has_single_bit(drivers));
}

}  // namespace

// Cogs meet only at the hub and at the pins. Each runs on its own until its next hub slot would
// come after another cog's next chance to use the hub (a read only waits for the writes that may
// come before it), so hub accesses happen in the order of their slots. A cog that waits for its
// slot shows what it waits to touch and, from its code, where its next accesses can come; the
// others may run past its slot as long as they keep clear of those bytes. While one cog looks at
// pins that another drives, the cogs also take turns instruction by instruction, so that every pin
// change is seen within the instruction it happens in. A cog in a counted wait changes the pins
// only when a counter output does and its counters see changes as they happen, so the others may
// run up to its next change.
RunStop Propeller::RunUntil(std::uint64_t until) {
  // Between two calls anyone may have changed a cog.
  stalePlans_ = 0xFF;
  for (;;) {
    for (unsigned stale = stalePlans_; stale != 0; stale &= stale - 1) Replan(std::countr_zero(stale));
    stalePlans_ = 0;
    // The next cog to run has the earliest clock.
    int first = -1;
    std::uint64_t value = NoHorizon;
    std::uint64_t second = NoHorizon;
    for (unsigned on = runnable_; on != 0; on &= on - 1) {
      const int id = std::countr_zero(on);
      const std::uint64_t v = plans_[static_cast<std::size_t>(id)].next;
      if (v < value) {
        second = value;
        value = v;
        first = id;
      } else if (v < second) {
        second = v;
      }
    }
    if (first < 0 || value >= until) break;

    Cog& c = *cogs_[static_cast<std::size_t>(first)];
    const unsigned others = runnable_ & ~(1u << first);
    for (unsigned stale = others & staleLimits_; stale != 0; stale &= stale - 1) {
      const auto id = static_cast<std::size_t>(std::countr_zero(stale));
      plans_[id].limits = cogs_[id]->Limits();
    }
    staleLimits_ = static_cast<std::uint8_t>(staleLimits_ & ~others);
    std::array<std::uint64_t, 2> plain{NoHorizon, NoHorizon};
    std::array<std::uint64_t, 2> fenced{NoHorizon, NoHorizon};
    std::array<std::uint64_t, 2> fenceBits{0, 0};
    std::size_t count = 0;
    for (unsigned rest = others; rest != 0; rest &= rest - 1) {
      const Cog::HubLimits& l = plans_[static_cast<std::size_t>(std::countr_zero(rest))].limits;
      bounding_[count++] = &l;
      plain[0] = std::min(plain[0], l.plain[0]);
      plain[1] = std::min(plain[1], l.plain[1]);
      fenced[0] = std::min(fenced[0], l.fenced[0]);
      fenced[1] = std::min(fenced[1], l.fenced[1]);
      fenceBits[0] |= l.fenceBits[0];
      fenceBits[1] |= l.fenceBits[1];
    }
    c.SetHubBounds(plain, fenced, std::span(bounding_.data(), count), fenceBits);
    std::uint64_t sliceEnd = until;
    if (second != NoHorizon && PinsCoupled(drivers_, samplers_)) {
      std::uint64_t othersPins = NoHorizon;
      for (unsigned others = runnable_ & ~(1u << first); others != 0; others &= others - 1)
        othersPins =
            std::min(othersPins, cogs_[static_cast<std::size_t>(std::countr_zero(others))]->PinHorizon());
      sliceEnd = std::min(until, othersPins + 1);
    }
    if (modes_[static_cast<std::size_t>(first)] == CogMode::Spin) {
      spin_[static_cast<std::size_t>(first)]->RunUntil(sliceEnd);
    } else {
      c.RunUntil(sliceEnd);
    }
    c.ClearHubBounds();
    stalePlans_ = static_cast<std::uint8_t>(stalePlans_ | 1u << first);
    if (c.stopRequested) {
      c.stopRequested = false;
      ApplyPendingSelfAction(first);
      if (first == watched_ && held_[static_cast<std::size_t>(first)]) {
        now_ = std::max(now_, c.time);
        return RunStop::Held;
      }
    }
    if (first == watched_ && modes_[static_cast<std::size_t>(first)] == CogMode::Pasm && c.Trapped()) {
      now_ = std::max(now_, c.time);
      return RunStop::Trapped;
    }
  }
  now_ = std::max(now_, until);
  FollowHeldCogs();
  return RunStop::Reached;
}

void Propeller::Replan(int id) {
  const auto i = static_cast<std::size_t>(id);
  const auto bit = static_cast<std::uint8_t>(1u << id);
  const auto clear = static_cast<std::uint8_t>(~bit);
  const Cog& k = *cogs_[i];
  const bool running = (running_ & bit) != 0;
  drivers_ = running && k.Directions() != 0 ? drivers_ | bit : drivers_ & clear;
  samplers_ = running && k.SamplesPins() ? samplers_ | bit : samplers_ & clear;
  const bool runnable = Runnable(id);
  runnable_ = runnable ? runnable_ | bit : runnable_ & clear;
  plans_[i].next = runnable ? k.NextSharedClock() : NoHorizon;
  staleLimits_ |= bit;
}

// A held cog does not run, but the system counter it reads goes on.
void Propeller::FollowHeldCogs() {
  for (int id = 0; id < CogCount; ++id) {
    const auto i = static_cast<std::size_t>(id);
    if (held_[i] && modes_[i] == CogMode::Pasm && cogs_[i]->Waiting() == CogWait::None) {
      cogs_[i]->time = std::max(cogs_[i]->time, now_);
    }
  }
}

void Propeller::SetClock(std::uint32_t frequency, std::uint8_t mode) {
  clockFrequency_ = frequency;
  clockMode_ = mode;
  if ((mode & 7u) >= 2) xinFrequency_ = frequency / ClockMultiplier(mode);
}

void Propeller::SetExternalInputs(std::uint32_t levels) {
  externalInputs_ = levels;
  OutputsChanged(-1, now_);
}

std::uint32_t Propeller::DrivenPins() const {
  std::uint32_t dir = 0;
  for (int id = 0; id < CogCount; ++id) {
    if (modes_[static_cast<std::size_t>(id)] != CogMode::Off)
      dir |= cogs_[static_cast<std::size_t>(id)]->Directions();
  }
  return dir;
}

std::vector<ChipEvent> Propeller::TakeEvents() { return std::exchange(events_, {}); }

namespace {

// Hub memory holds its longs little-endian, as the cogs see them.
std::uint32_t LoadHubValue(const std::uint8_t* at, HubWidth width) {
  if constexpr (std::endian::native == std::endian::little) {
    if (width == HubWidth::Byte) return at[0];
    if (width == HubWidth::Word) {
      std::uint16_t v;
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    std::uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
  } else {
    std::uint32_t v = at[0];
    if (width != HubWidth::Byte) v |= std::uint32_t{at[1]} << 8;
    if (width == HubWidth::Long) v |= std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24;
    return v;
  }
}

void StoreHub(std::uint8_t* at, HubWidth width, std::uint32_t value) {
  if constexpr (std::endian::native == std::endian::little) {
    if (width == HubWidth::Byte) {
      at[0] = static_cast<std::uint8_t>(value);
    } else if (width == HubWidth::Word) {
      const auto v = static_cast<std::uint16_t>(value);
      std::memcpy(at, &v, sizeof v);
    } else {
      std::memcpy(at, &value, sizeof value);
    }
  } else {
    for (std::uint32_t i = 0; i < HubWidthBytes(width); ++i)
      at[i] = static_cast<std::uint8_t>(value >> (8 * i));
  }
}

}  // namespace

HubAnswer Propeller::HubRead(std::uint32_t address, HubWidth width) {
  const std::uint32_t a = HubAligned(address, width);
  // Answered from the local: reading stale_ back right after its two parts were stored stalls.
  const HubAnswer answer{LoadHubValue(&hub_[a], width), systemCarry_};
  stale_ = answer;
  return answer;
}

HubAnswer Propeller::HubWrite(std::uint32_t address, HubWidth width, std::uint32_t value) {
  const HubAnswer old = HubRead(address, width);
  const std::uint32_t a = HubAligned(address, width);
  if (a < HubRamBytes) StoreHub(&hub_[a], width, value);
  return old;
}

void Propeller::SetMode(int id, CogMode mode) {
  modes_[static_cast<std::size_t>(id)] = mode;
  stalePlans_ = 0xFF;
  const auto bit = static_cast<std::uint8_t>(1u << id);
  running_ = static_cast<std::uint8_t>(mode == CogMode::Off ? running_ & ~bit : running_ | bit);
}

HubAnswer Propeller::HubOperation(int cog, HubOp op, std::uint32_t value, std::uint64_t now) {
  // The hub answers the number it worked on, and in C whether all cogs (or locks) were taken.
  const bool lockOp = op == HubOp::LockNew || op == HubOp::LockRet;
  const std::uint8_t taken = lockOp ? lockAllocated_ : running_;
  const bool all = taken == 0xFF;
  const std::uint32_t lowestFree = all ? 7u : static_cast<std::uint32_t>(std::countr_one(taken));
  std::uint32_t number = value & 7u;
  bool carry = all;
  switch (op) {
    case HubOp::ClkSet: {
      const auto mode = static_cast<std::uint8_t>(value);
      if (mode & 0x80u) {
        events_.push_back(ChipEvent::Reboot);
      } else {
        const std::uint32_t select = mode & 7u;
        const std::uint32_t frequency = select == 0   ? 12'000'000u
                                        : select == 1 ? 20'000u
                                                      : xinFrequency_ * ClockMultiplier(mode);
        clockMode_ = mode;
        if (frequency != clockFrequency_) {
          clockFrequency_ = frequency;
          events_.push_back(ChipEvent::ClockChanged);
        }
      }
      break;
    }
    case HubOp::CogId:
      number = static_cast<std::uint32_t>(cog);
      break;
    case HubOp::CogInit: {
      stalePlans_ = 0xFF;  // a cog may be held
      const bool pickFree = (value & 8u) != 0;
      if (pickFree) number = lowestFree;
      if (!(pickFree && all)) {
        const std::uint32_t code = ((value >> 4) & 0x3FFFu) << 2;
        const std::uint32_t par = ((value >> 18) & 0x3FFFu) << 2;
        const auto target = static_cast<int>(number);
        if (target == watched_) {
          held_[number] = true;
          events_.push_back(ChipEvent::WatchedCogRestarted);
          if (target == cog) cogs_[number]->stopRequested = true;
        } else if (target == cog) {
          selfAction_[number] = {true, true, code, par, now};
          cogs_[number]->stopRequested = true;
        } else {
          StartFromHub(target, code, par, now);
          // The new cog's hub slots bound the starter from now on: its run ends for a new plan.
          cogs_[static_cast<std::size_t>(cog)]->stopRequested = true;
        }
      }
      break;
    }
    case HubOp::CogStop: {
      stalePlans_ = 0xFF;
      const auto target = static_cast<int>(number);
      if (target == watched_) {
        held_[number] = true;
        events_.push_back(ChipEvent::WatchedCogStopped);
        if (target == cog) cogs_[number]->stopRequested = true;
      } else if (target == cog) {
        selfAction_[number] = {true, false, 0, 0, now};
        cogs_[number]->stopRequested = true;
      } else {
        StopCog(target);
      }
      break;
    }
    case HubOp::LockNew:
      number = lowestFree;
      lockAllocated_ |= static_cast<std::uint8_t>(1u << number);
      break;
    case HubOp::LockRet:
      lockAllocated_ &= static_cast<std::uint8_t>(~(1u << number));
      break;
    case HubOp::LockSet:
    case HubOp::LockClr:
      carry = (lockState_ >> number) & 1u;
      if (op == HubOp::LockSet) {
        lockState_ |= static_cast<std::uint8_t>(1u << number);
      } else {
        lockState_ &= static_cast<std::uint8_t>(~(1u << number));
      }
      break;
  }
  systemCarry_ = carry;
  stale_ = {number, carry};
  return stale_;
}

void Propeller::StartFromHub(int id, std::uint32_t code, std::uint32_t par, std::uint64_t time) {
  if (code == spin::InterpreterAddress) {
    // The cog loads the interpreter from ROM as it would any code, then the interpreter finds its
    // stack and first method through PAR.
    const auto i = static_cast<std::size_t>(id);
    SetMode(id, CogMode::Spin);
    held_[i] = false;
    cogs_[i]->Start({}, par, time + CogLoadClocks);
    spin_[i]->Start();
    return;
  }
  if (code >= HubRamBytes) {
    // Other ROM code (the booter) is not part of this simulator.
    MarkNotEmulated(id);
    return;
  }
  StartCog(id, HubImage(code), par, time + CogLoadClocks);
  if (awaitingDebugCog_ && IsDebugCogStart(id, code)) {
    awaitingDebugCog_ = false;
    watched_ = id;
    debugStart_ = {code, par & 0xFFFCu};
    held_[static_cast<std::size_t>(id)] = true;
    events_.push_back(ChipEvent::DebugCogStarted);
  }
}

std::array<std::uint32_t, CogImageLongs> Propeller::HubImage(std::uint32_t code) const {
  std::array<std::uint32_t, CogImageLongs> image{};
  for (std::uint32_t i = 0; i < CogImageLongs; ++i) image[i] = PeekHubLong(code + 4 * i);
  return image;
}

void Propeller::AwaitDebugCog(std::uint32_t kernelLongs, std::optional<int> only) {
  awaitingDebugCog_ = true;
  kernelLongs_ = kernelLongs;
  debugCogOnly_ = only;
}

bool Propeller::IsDebugCogStart(int id, std::uint32_t code) const {
  if (debugCogOnly_) return id == *debugCogOnly_;
  for (std::uint32_t i = 0; i < kernelLongs_; ++i) {
    if (PeekHubLong(code + 4 * i) != 0) return false;
  }
  return true;
}

void Propeller::Reset() {
  for (int id = 0; id < CogCount; ++id) StopCog(id);
  selfAction_ = {};
  watched_ = -1;
  awaitingDebugCog_ = false;
  lockAllocated_ = 0;
  lockState_ = 0;
  systemCarry_ = false;
  stale_ = {};
}

void Propeller::StopCog(int id) {
  const auto i = static_cast<std::size_t>(id);
  if (Emulated(id)) {
    // A stopped cog drives nothing.
    cogs_[i]->Start({}, 0, cogs_[i]->time);
  }
  SetMode(id, CogMode::Off);
  held_[i] = false;
}

void Propeller::ApplyPendingSelfAction(int id) {
  SelfAction& action = selfAction_[static_cast<std::size_t>(id)];
  if (!action.pending) return;
  action.pending = false;
  if (action.start) {
    StartFromHub(id, action.code, action.par, action.time);
  } else {
    StopCog(id);
  }
}

void Propeller::RecordPins(PinRecorder* recorder) {
  recorder_ = recorder;
  if (recorder_ != nullptr) recorder_->Begin(now_, Levels());
}

PinLevels Propeller::Levels() const {
  PinLevels levels;
  levels.inputs = externalInputs_;
  for (int id = 0; id < CogCount; ++id) {
    const auto i = static_cast<std::size_t>(id);
    if (modes_[i] == CogMode::Off) continue;
    levels.out[i] = cogs_[i]->PinOutputs();
    levels.dir[i] = cogs_[i]->Directions();
  }
  return levels;
}

bool Propeller::PinsWatched(int cog) const {
  if (pinWatcher_ || recorder_ != nullptr) return true;
  for (int id = 0; id < CogCount; ++id) {
    if (id != cog && Emulated(id) && cogs_[static_cast<std::size_t>(id)]->SamplesPins()) return true;
  }
  return false;
}

void Propeller::OutputsChanged(int cog, std::uint64_t now) {
  std::uint32_t out = 0;
  std::uint32_t dir = 0;
  for (int id = 0; id < CogCount; ++id) {
    if (modes_[static_cast<std::size_t>(id)] == CogMode::Off) continue;
    out |= cogs_[static_cast<std::size_t>(id)]->PinOutputs();
    dir |= cogs_[static_cast<std::size_t>(id)]->Directions();
  }
  const std::uint32_t pins = out | (externalInputs_ & ~dir);
  if (recorder_ != nullptr) [[unlikely]] {
    const Cog* source = cog >= 0 ? cogs_[static_cast<std::size_t>(cog)].get() : nullptr;
    recorder_->Note({now, static_cast<std::int8_t>(cog), source ? source->PinOutputs() : externalInputs_,
                     source ? source->Directions() : 0});
  }
  if (pins == pins_) return;
  const std::uint32_t before = pins_;
  pins_ = pins;
  // Waits that the pins end or that count them move their cogs on.
  stalePlans_ = 0xFF;
  if (pinWatcher_) pinWatcher_(pins, now);
  // A cog that a wait releases may change the pins itself; the outer call keeps the order.
  if (notifying_) return;
  notifying_ = true;
  for (int id = 0; id < CogCount; ++id) {
    if (Emulated(id)) cogs_[static_cast<std::size_t>(id)]->PinsChanged(now, before);
  }
  notifying_ = false;
}

// Kept apart from the scheduler above: where RunUntil's code lies measurably changes how fast it
// runs.
Propeller::Propeller() {
  for (std::size_t i = 0; i < CogCount; ++i) {
    cogs_[i] = OwnedCopy(std::make_unique<Cog>(static_cast<int>(i), *this));
    spin_[i] = OwnedCopy(std::make_unique<spin::Interpreter>(*cogs_[i]));
  }
  FillRom(std::span(hub_).subspan(HubRamBytes));
}

std::unique_ptr<Propeller> Propeller::Snapshot() const {
  return std::unique_ptr<Propeller>(new Propeller(*this));
}

void Propeller::SnapshotInto(Propeller& snapshot) const { snapshot = *this; }

void Propeller::Restore(const Propeller& snapshot) {
  PinWatcher watcher = std::move(pinWatcher_);
  *this = snapshot;
  pinWatcher_ = std::move(watcher);
}

}  // namespace virk::sim
