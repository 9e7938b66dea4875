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

Propeller::Propeller() {
  for (std::size_t i = 0; i < kCogCount; ++i) {
    cogs_[i] = std::make_unique<Cog>(static_cast<int>(i), *this);
    spin_[i] = std::make_unique<spin::Interpreter>(*cogs_[i]);
  }
  FillRom(std::span(hub_).subspan(kHubRamBytes));
}

void Propeller::LoadHub(std::span<const std::uint8_t> image) {
  std::fill_n(hub_.begin(), kHubRamBytes, std::uint8_t{0});
  std::copy_n(image.begin(), std::min<std::size_t>(image.size(), kHubRamBytes), hub_.begin());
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
  for (int id = 0; id < kCogCount; ++id) StopCog(id);
}

void Propeller::Boot(std::uint64_t time) { StartFromHub(0, spin::kInterpreterAddress, spin::kBootPar, time); }

void Propeller::Hold(int id, bool held) { held_[static_cast<std::size_t>(id)] = held; }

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
  for (int id = 0; id < kCogCount; ++id) {
    if (!Runnable(id)) continue;
    const std::uint64_t t = cogs_[static_cast<std::size_t>(id)]->time;
    time = any ? std::min(time, t) : t;
    any = true;
  }
  return any;
}

bool Propeller::OthersRunning() const {
  for (int id = 0; id < kCogCount; ++id) {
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

// The smallest of some values with the cog it belongs to, and the next smallest.
struct Least {
  std::uint64_t value = kNoHorizon;
  std::uint64_t second = kNoHorizon;
  int id = -1;
  void Add(int cog, std::uint64_t v) {
    if (v < value) {
      second = value;
      value = v;
      id = cog;
    } else if (v < second) {
      second = v;
    }
  }
};

}  // namespace

// Cogs meet only at the hub and at the pins. Each runs on its own until its next hub slot would
// come after another cog's next chance to use the hub (a read only waits for the writes that may
// come before it), so hub accesses happen in the order of their slots. A cog that waits for its
// slot shows what it waits to touch and, from its code, where its next accesses can come; the
// others may run past its slot as long as they keep clear of those bytes. While one cog looks at
// pins that another drives, the cogs also take turns instruction by instruction, so that every pin
// change is seen within the instruction it happens in.
RunStop Propeller::RunUntil(std::uint64_t until) {
  for (;;) {
    Least clock;  // where each cog is: the next cog to run has the earliest
    std::uint8_t drivers = 0;
    std::uint8_t samplers = 0;
    std::uint8_t runnable = 0;
    for (unsigned on = running_; on != 0; on &= on - 1) {
      const int id = std::countr_zero(on);
      const Cog& k = *cogs_[static_cast<std::size_t>(id)];
      if (k.Directions() != 0) drivers |= static_cast<std::uint8_t>(1u << id);
      if (k.SamplesPins()) samplers |= static_cast<std::uint8_t>(1u << id);
      if (Runnable(id)) {
        runnable |= static_cast<std::uint8_t>(1u << id);
        clock.Add(id, k.NextSharedClock());
      }
    }
    const int first = clock.id;
    if (first < 0 || clock.value >= until) break;

    Cog& c = *cogs_[static_cast<std::size_t>(first)];
    for (unsigned others = runnable & ~(1u << first); others != 0; others &= others - 1) {
      cogs_[static_cast<std::size_t>(std::countr_zero(others))]->LimitHubOf(c);
    }
    const bool coupled = clock.second != kNoHorizon && PinsCoupled(drivers, samplers);
    const std::uint64_t slice_end = coupled ? std::min(until, clock.second + 1) : until;
    if (modes_[static_cast<std::size_t>(first)] == CogMode::Spin) {
      spin_[static_cast<std::size_t>(first)]->RunUntil(slice_end);
    } else {
      c.RunUntil(slice_end);
    }
    c.ClearHubBounds();
    if (c.stop_requested) {
      c.stop_requested = false;
      ApplyPendingSelfAction(first);
      if (first == watched_ && held_[static_cast<std::size_t>(first)]) {
        now_ = std::max(now_, c.time);
        return RunStop::Held;
      }
    }
    if (first == watched_ && modes_[static_cast<std::size_t>(first)] == CogMode::Pasm &&
        c.pc < c.trap_below) {
      now_ = std::max(now_, c.time);
      return RunStop::Trapped;
    }
  }
  now_ = std::max(now_, until);
  FollowHeldCogs();
  return RunStop::Reached;
}

// A held cog does not run, but the system counter it reads goes on.
void Propeller::FollowHeldCogs() {
  for (int id = 0; id < kCogCount; ++id) {
    const auto i = static_cast<std::size_t>(id);
    if (held_[i] && modes_[i] == CogMode::Pasm && cogs_[i]->Waiting() == CogWait::None) {
      cogs_[i]->time = std::max(cogs_[i]->time, now_);
    }
  }
}

void Propeller::SetClock(std::uint32_t frequency, std::uint8_t mode) {
  clock_frequency_ = frequency;
  clock_mode_ = mode;
  if ((mode & 7u) >= 2) xin_frequency_ = frequency / ClockMultiplier(mode);
}

void Propeller::SetExternalInputs(std::uint32_t levels) {
  external_inputs_ = levels;
  OutputsChanged(-1, now_);
}

std::uint32_t Propeller::DrivenPins() const {
  std::uint32_t dir = 0;
  for (int id = 0; id < kCogCount; ++id) {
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
  const HubAnswer answer{LoadHubValue(&hub_[a], width), system_carry_};
  stale_ = answer;
  return answer;
}

HubAnswer Propeller::HubWrite(std::uint32_t address, HubWidth width, std::uint32_t value) {
  const HubAnswer old = HubRead(address, width);
  const std::uint32_t a = HubAligned(address, width);
  if (a < kHubRamBytes) StoreHub(&hub_[a], width, value);
  return old;
}

void Propeller::SetMode(int id, CogMode mode) {
  modes_[static_cast<std::size_t>(id)] = mode;
  const auto bit = static_cast<std::uint8_t>(1u << id);
  running_ = static_cast<std::uint8_t>(mode == CogMode::Off ? running_ & ~bit : running_ | bit);
}

HubAnswer Propeller::HubOperation(int cog, HubOp op, std::uint32_t value, std::uint64_t now) {
  // The hub answers the number it worked on, and in C whether all cogs (or locks) were taken.
  const bool lock_op = op == HubOp::LockNew || op == HubOp::LockRet;
  const std::uint8_t taken = lock_op ? lock_allocated_ : running_;
  const bool all = taken == 0xFF;
  const std::uint32_t lowest_free = all ? 7u : static_cast<std::uint32_t>(std::countr_one(taken));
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
                                                      : xin_frequency_ * ClockMultiplier(mode);
        clock_mode_ = mode;
        if (frequency != clock_frequency_) {
          clock_frequency_ = frequency;
          events_.push_back(ChipEvent::ClockChanged);
        }
      }
      break;
    }
    case HubOp::CogId:
      number = static_cast<std::uint32_t>(cog);
      break;
    case HubOp::CogInit: {
      const bool pick_free = (value & 8u) != 0;
      if (pick_free) number = lowest_free;
      if (!(pick_free && all)) {
        const std::uint32_t code = ((value >> 4) & 0x3FFFu) << 2;
        const std::uint32_t par = ((value >> 18) & 0x3FFFu) << 2;
        const auto target = static_cast<int>(number);
        if (target == watched_) {
          held_[number] = true;
          events_.push_back(ChipEvent::WatchedCogRestarted);
          if (target == cog) cogs_[number]->stop_requested = true;
        } else if (target == cog) {
          self_action_[number] = {true, true, code, par, now};
          cogs_[number]->stop_requested = true;
        } else {
          StartFromHub(target, code, par, now);
          // The new cog's hub slots bound the starter from now on: its run ends for a new plan.
          cogs_[static_cast<std::size_t>(cog)]->stop_requested = true;
        }
      }
      break;
    }
    case HubOp::CogStop: {
      const auto target = static_cast<int>(number);
      if (target == watched_) {
        held_[number] = true;
        events_.push_back(ChipEvent::WatchedCogStopped);
        if (target == cog) cogs_[number]->stop_requested = true;
      } else if (target == cog) {
        self_action_[number] = {true, false, 0, 0, now};
        cogs_[number]->stop_requested = true;
      } else {
        StopCog(target);
      }
      break;
    }
    case HubOp::LockNew:
      number = lowest_free;
      lock_allocated_ |= static_cast<std::uint8_t>(1u << number);
      break;
    case HubOp::LockRet:
      lock_allocated_ &= static_cast<std::uint8_t>(~(1u << number));
      break;
    case HubOp::LockSet:
    case HubOp::LockClr:
      carry = (lock_state_ >> number) & 1u;
      if (op == HubOp::LockSet) {
        lock_state_ |= static_cast<std::uint8_t>(1u << number);
      } else {
        lock_state_ &= static_cast<std::uint8_t>(~(1u << number));
      }
      break;
  }
  system_carry_ = carry;
  stale_ = {number, carry};
  return stale_;
}

void Propeller::StartFromHub(int id, std::uint32_t code, std::uint32_t par, std::uint64_t time) {
  if (code == spin::kInterpreterAddress) {
    // The cog loads the interpreter from ROM as it would any code, then the interpreter finds its
    // stack and first method through PAR.
    const auto i = static_cast<std::size_t>(id);
    SetMode(id, CogMode::Spin);
    held_[i] = false;
    cogs_[i]->Start({}, par, time + kCogLoadClocks);
    spin_[i]->Start();
    return;
  }
  if (code >= kHubRamBytes) {
    // Other ROM code (the booter) is not part of this simulator.
    MarkNotEmulated(id);
    return;
  }
  StartCog(id, HubImage(code), par, time + kCogLoadClocks);
  if (awaiting_debug_cog_ && IsDebugCogStart(id, code)) {
    awaiting_debug_cog_ = false;
    watched_ = id;
    debug_start_ = {code, par & 0xFFFCu};
    held_[static_cast<std::size_t>(id)] = true;
    events_.push_back(ChipEvent::DebugCogStarted);
  }
}

std::array<std::uint32_t, kCogImageLongs> Propeller::HubImage(std::uint32_t code) const {
  std::array<std::uint32_t, kCogImageLongs> image{};
  for (std::uint32_t i = 0; i < kCogImageLongs; ++i) image[i] = PeekHubLong(code + 4 * i);
  return image;
}

void Propeller::AwaitDebugCog(std::uint32_t kernel_longs, std::optional<int> only) {
  awaiting_debug_cog_ = true;
  kernel_longs_ = kernel_longs;
  debug_cog_only_ = only;
}

bool Propeller::IsDebugCogStart(int id, std::uint32_t code) const {
  if (debug_cog_only_) return id == *debug_cog_only_;
  for (std::uint32_t i = 0; i < kernel_longs_; ++i) {
    if (PeekHubLong(code + 4 * i) != 0) return false;
  }
  return true;
}

void Propeller::Reset() {
  for (int id = 0; id < kCogCount; ++id) StopCog(id);
  self_action_ = {};
  watched_ = -1;
  awaiting_debug_cog_ = false;
  lock_allocated_ = 0;
  lock_state_ = 0;
  system_carry_ = false;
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
  SelfAction& action = self_action_[static_cast<std::size_t>(id)];
  if (!action.pending) return;
  action.pending = false;
  if (action.start) {
    StartFromHub(id, action.code, action.par, action.time);
  } else {
    StopCog(id);
  }
}

void Propeller::OutputsChanged(int, std::uint64_t now) {
  std::uint32_t out = 0;
  std::uint32_t dir = 0;
  for (int id = 0; id < kCogCount; ++id) {
    if (modes_[static_cast<std::size_t>(id)] == CogMode::Off) continue;
    out |= cogs_[static_cast<std::size_t>(id)]->PinOutputs();
    dir |= cogs_[static_cast<std::size_t>(id)]->Directions();
  }
  const std::uint32_t pins = out | (external_inputs_ & ~dir);
  if (pins == pins_) return;
  pins_ = pins;
  if (pin_watcher_) pin_watcher_(pins, now);
  // A cog that a wait releases may change the pins itself; the outer call keeps the order.
  if (notifying_) return;
  notifying_ = true;
  for (int id = 0; id < kCogCount; ++id) {
    if (Emulated(id)) cogs_[static_cast<std::size_t>(id)]->PinsChanged(now);
  }
  notifying_ = false;
}

}  // namespace virk::sim
