#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/pin_record.h"
#include "sim/bus.h"
#include "sim/cog.h"
#include "sim/owned_copy.h"
#include "sim/pin_recorder.h"
#include "sim/spin/interpreter.h"

namespace virk::sim {

inline constexpr std::uint32_t HubRamBytes = 0x8000;
inline constexpr std::uint32_t HubBytes = 0x10000;  // RAM, then ROM from $8000 (sim/rom.h)
inline constexpr int CogCount = 8;
// Clocks from COGINIT to the new cog's first instruction: 512 hub reads, one per rotation.
inline constexpr std::uint64_t CogLoadClocks = 512 * 16;

enum class CogMode : std::uint8_t {
  Off,
  Pasm,         // emulated
  Spin,         // running the ROM's Spin interpreter, emulated bytecode by bytecode
  NotEmulated,  // running ROM code this simulator does not carry out (the booter)
};

// What the chip reports to whoever drives it.
enum class ChipEvent : std::uint8_t {
  WatchedCogStopped,    // COGSTOP aimed at the watched cog; it is held instead
  WatchedCogRestarted,  // COGINIT aimed at the watched cog; it is held instead
  DebugCogStarted,      // a COGINIT started the cog AwaitDebugCog waits for; it is watched and held
  Reboot,               // CLKSET with the reset bit
  ClockChanged,         // CLKSET changed the clock frequency
};

// Why RunUntil returned.
enum class RunStop : std::uint8_t {
  Reached,  // every running cog got to the time asked for (or nothing could run)
  Trapped,  // the watched cog entered its trap range; Now() is its time
  Held,     // the watched cog was stopped by a program's COGSTOP/COGINIT
};

// The chip: 64 KB of hub memory (32 KB RAM, then the ROM: its math tables, zero elsewhere; writes
// there are ignored),
// eight cogs, eight locks and the pins. Every cog keeps its own clock; RunUntil runs them so that
// their hub accesses happen in the order of their hub slots (the hub serves cog n at the clocks 2n
// modulo 16) and pin changes are seen within the instruction they happen in, as on the chip.
class Propeller final : public CogBus {
 public:
  Propeller();
  Propeller(Propeller&&) = delete;
  Propeller& operator=(Propeller&&) = delete;
  ~Propeller() override = default;

  // The whole chip as it is now, to go back to: a copy that never runs (its cogs still reach this
  // chip), and Restore, which makes this chip that copy again. Whoever watches the pins stays.
  [[nodiscard]] std::unique_ptr<Propeller> Snapshot() const;
  // The same into an earlier snapshot, whose memory it takes over.
  void SnapshotInto(Propeller& snapshot) const;
  void Restore(const Propeller& snapshot);

  // Hub RAM from `image` (at most 32 KB; the rest zero).
  void LoadHub(std::span<const std::uint8_t> image);
  std::uint8_t PeekHub(std::uint32_t address) const { return hub_[address & 0xFFFFu]; }
  std::uint32_t PeekHubLong(std::uint32_t address) const;

  Cog& CogAt(int id) { return *cogs_[static_cast<std::size_t>(id)]; }
  const Cog& CogAt(int id) const { return *cogs_[static_cast<std::size_t>(id)]; }
  CogMode Mode(int id) const { return modes_[static_cast<std::size_t>(id)]; }
  // The Spin interpreter of a cog in Spin mode, else none.
  const spin::Interpreter* SpinAt(int id) const {
    return Mode(id) == CogMode::Spin ? spin_[static_cast<std::size_t>(id)].get() : nullptr;
  }
  // Starts PASM in cog `id` at `time` (no load delay) or marks it as running unemulated code.
  void StartCog(int id, std::span<const std::uint32_t> image, std::uint32_t par, std::uint64_t time);
  void MarkNotEmulated(int id);
  // Stops every cog, as a reset does.
  void StopCogs();
  // Starts cog 0 as the booter does once the image is in hub RAM: the Spin interpreter, PAR $0004.
  void Boot(std::uint64_t time = 0);
  // Stops every cog and frees the locks, as a reset does; hub RAM, the clock and Now() stay.
  void Reset();

  // The cog under the debugger: RunUntil stops when it traps, and programs cannot stop or restart it.
  void Watch(int id) { watched_ = id; }
  int Watched() const { return watched_; }
  // Lets the program pick the cog to debug: the first cog a COGINIT starts from a hub image whose
  // first `kernelLongs` longs are zero (room for the debug kernel), or the first start of cog
  // `only`. That cog becomes the watched one, held, and DebugCogStarted is reported.
  void AwaitDebugCog(std::uint32_t kernelLongs, std::optional<int> only);
  // Where the debugged cog was started from: its hub image's address and PAR.
  struct CogStart {
    std::uint32_t code = 0;
    std::uint32_t par = 0;
  };
  CogStart DebugStart() const { return debugStart_; }
  // The 496 longs a COGINIT from hub address `code` loads.
  std::array<std::uint32_t, CogImageLongs> HubImage(std::uint32_t code) const;
  // A held cog keeps its state but does not run.
  void Hold(int id, bool held);
  bool Held(int id) const { return held_[static_cast<std::size_t>(id)]; }

  // Runs the cogs up to `until`. Now() is then `until`, or the watched cog's time when it trapped.
  RunStop RunUntil(std::uint64_t until);
  std::uint64_t Now() const { return now_; }
  // The earliest time a running cog will carry out its next instruction, if any cog can run.
  bool NextActivity(std::uint64_t& time) const;
  // True while some cog other than the watched one runs emulated code.
  bool OthersRunning() const;

  void SetClock(std::uint32_t frequency, std::uint8_t mode);
  std::uint32_t ClockFrequency() const { return clockFrequency_; }
  // Levels of the pins no cog drives.
  void SetExternalInputs(std::uint32_t levels);
  std::uint32_t ExternalInputs() const { return externalInputs_; }
  // The pins some running cog drives (the OR of their DIRA).
  std::uint32_t DrivenPins() const;
  // Called with the pins' levels and the clock whenever they change (a serial line at the pins).
  using PinWatcher = std::function<void(std::uint32_t pins, std::uint64_t now)>;
  void WatchPins(PinWatcher watcher) { pinWatcher_ = std::move(watcher); }
  // Tells `recorder` (none: nobody) every change of what a cog drives or the outside holds, from
  // the levels now on. While one records, outputs change on time even where nobody reads them.
  void RecordPins(PinRecorder* recorder);
  // What each cog drives and the outside holds now.
  [[nodiscard]] PinLevels Levels() const;

  std::vector<ChipEvent> TakeEvents();

  // CogBus
  HubAnswer HubRead(std::uint32_t address, HubWidth width) override;
  HubAnswer HubWrite(std::uint32_t address, HubWidth width, std::uint32_t value) override;
  HubAnswer HubOperation(int cog, HubOp op, std::uint32_t value, std::uint64_t now) override;
  HubAnswer StaleBus() const override { return stale_; }
  std::uint32_t Pins() const override { return pins_; }
  void OutputsChanged(int cog, std::uint64_t now) override;
  bool PinsWatched(int cog) const override;

 private:
  Propeller(const Propeller&) = default;
  Propeller& operator=(const Propeller&) = default;

  bool Runnable(int id) const;
  void FollowHeldCogs();
  bool Emulated(int id) const;
  void StartFromHub(int id, std::uint32_t code, std::uint32_t par, std::uint64_t time);
  bool IsDebugCogStart(int id, std::uint32_t code) const;
  void StopCog(int id);
  void ApplyPendingSelfAction(int id);
  void SetMode(int id, CogMode mode);
  void Replan(int id);

  // What the scheduler keeps of each cog between its runs: only a run of that cog or something
  // from outside it (the pins, a start, a stop, a hold, anyone between two RunUntil) changes it.
  struct Plan {
    std::uint64_t next = NoHorizon;  // NextSharedClock; NoHorizon while the cog cannot run
    Cog::HubLimits limits{};
  };
  std::array<Plan, CogCount> plans_{};
  // The limits of the cogs that bound the present run, for their fences (Cog::SetHubBounds).
  std::array<const Cog::HubLimits*, CogCount - 1> bounding_{};
  std::uint8_t stalePlans_ = 0xFF;   // cogs to look at again
  std::uint8_t staleLimits_ = 0xFF;  // cogs whose Limits are to be read again when needed
  std::uint8_t runnable_ = 0;
  std::uint8_t drivers_ = 0;   // cogs that drive pins
  std::uint8_t samplers_ = 0;  // cogs that have looked at them

  std::array<std::uint8_t, HubBytes> hub_{};
  std::array<OwnedCopy<Cog>, CogCount> cogs_;
  std::array<OwnedCopy<spin::Interpreter>, CogCount> spin_;
  std::array<CogMode, CogCount> modes_{};
  std::uint8_t running_ = 0;  // the cogs whose mode is not Off
  std::array<bool, CogCount> held_{};
  // A cog's own COGINIT/COGSTOP takes effect when its instruction is done.
  struct SelfAction {
    bool pending = false;
    bool start = false;
    std::uint32_t code = 0, par = 0;
    std::uint64_t time = 0;
  };
  std::array<SelfAction, CogCount> selfAction_{};
  int watched_ = -1;
  bool awaitingDebugCog_ = false;
  std::uint32_t kernelLongs_ = 0;
  std::optional<int> debugCogOnly_;
  CogStart debugStart_{};
  std::uint64_t now_ = 0;
  std::uint8_t lockAllocated_ = 0;
  std::uint8_t lockState_ = 0;
  bool systemCarry_ = false;
  HubAnswer stale_{};
  std::uint32_t externalInputs_ = 0;
  std::uint32_t pins_ = 0;
  PinWatcher pinWatcher_;
  bool notifying_ = false;
  std::uint32_t clockFrequency_ = 80'000'000;
  std::uint32_t xinFrequency_ = 5'000'000;
  std::uint8_t clockMode_ = 0x6F;
  std::vector<ChipEvent> events_;
  // Last, so that the members the cogs use on every run keep their places.
  PinRecorder* recorder_ = nullptr;
};

}  // namespace virk::sim
