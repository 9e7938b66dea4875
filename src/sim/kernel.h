#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "link/protocol.h"
#include "sim/program.h"
#include "sim/propeller.h"

namespace virk::sim {

// Cog addresses 0..11 are the kernel's; the user's program starts at 12.
inline constexpr std::uint32_t KernelLongs = 12;
inline constexpr std::uint32_t UserProgramStart = 12;
// The break instruction (JMPRET 9,#0) leaves its return address in this register.
inline constexpr std::uint32_t ReturnRegister = 9;
// The debugged cog of a program that is only a cog image: the one a Spin top object in cog 0
// would start first.
inline constexpr int DebuggedCog = 1;
// The address a step report carries.
inline constexpr std::uint32_t StepReportAddress = 8;
inline constexpr std::uint64_t PinReportMilliseconds = 100;
// Bytes kept for a kernel that is not running yet; older ones are dropped.
inline constexpr std::size_t EarlyLimit = 4096;
inline constexpr std::uint32_t NativeKernelVersion = 1;
inline constexpr std::uint32_t NativeKernelFeatures =
    static_cast<std::uint32_t>(KernelFeature::Reads) | static_cast<std::uint32_t>(KernelFeature::CogSums) |
    static_cast<std::uint32_t>(KernelFeature::Rates) | static_cast<std::uint32_t>(KernelFeature::SumRuns);
// A rate whose bit lasts fewer clocks than this is refused, as the open kernel refuses it.
inline constexpr std::uint32_t NativeMinBitClocks = 120;

// What the kernel keeps in cog addresses 0..11: a signature ("VIRK" in long 0), a version, and the
// return jump in register 9 (JMP #0-0) whose source field a break instruction fills.
std::array<std::uint32_t, KernelLongs> KernelWords();

// The debug kernel of the debugged cog, written around the emulated cog: it takes the bytes the
// debugger sends, runs and stops the cog, and produces the answers and reports.
//
// A program that is a cog image is debugged in cog 1 (or `debugCog`) from the start. A program
// that boots (the kernel boots the chip; `program` must outlive the kernel) picks its debugged cog
// itself: the first cog it starts from a hub image whose first twelve longs are zero, or the first
// start of `debugCog`. Until then the kernel keeps what the debugger sends and answers it once the
// cog is there.
class DebugKernel {
 public:
  DebugKernel(Propeller& chip, const LoadedProgram& program, std::optional<int> debugCog = std::nullopt);

  // Bytes from the line. Commands take effect at once, also while the cog runs.
  void Receive(std::span<const std::uint8_t> bytes);
  // To be called after the chip ran: turns a trap or a finished step into its report, and chip
  // events into state changes.
  void Service();
  // Sends a pin report when the cog runs, INA changed and the last one is 100 ms old.
  void PinTick(std::uint64_t wallMilliseconds);

  // What the kernel sent; nothing of what it sent at a rate other than the line's.
  std::vector<std::uint8_t> TakeOutput();
  // The rate the host's end of the line is at; bytes at another rate than the kernel's are
  // noise to it, and end a faster rate.
  void SetLineRate(std::uint32_t baud) { lineRate_ = baud; }
  // Without them the kernel ignores the probe and the letters after it, as an older one does.
  void SetExtensions(bool on) { extensions_ = on; }
  [[nodiscard]] std::uint32_t Rate() const { return rate_; }
  // Lines for the user (the simulator's stderr), e.g. when a program stops its own cog.
  std::vector<std::string> TakeNotes() { return std::exchange(notes_, {}); }
  // What is waiting to be sent, and dropping what came after a point of it (what the kernel says
  // while a history runs the past again is not for the line).
  struct Pending {
    std::size_t output = 0;
    std::size_t notes = 0;
  };
  Pending Unsent() const { return {output_.size(), notes_.size()}; }
  void DropAfter(Pending pending) {
    output_.resize(std::min(output_.size(), pending.output));
    notes_.resize(std::min(notes_.size(), pending.notes));
  }

  enum class State : std::uint8_t { Halted, Running, Stepping };
  State CurrentState() const { return state_; }
  // While a step waits for the clock: the chip time at which it is done.
  std::optional<std::uint64_t> StepDueAt() const;

  // The debugged cog; only once Found() for a booting program.
  Cog& CogUnderDebug() { return chip_.CogAt(cogId_); }
  int CogId() const { return cogId_; }
  bool Found() const { return found_; }

  // A command that changes the chip or the kernel, told before it takes effect so that a history
  // can keep the state it starts from; the stop byte comes as KernelLetter::Stop with NoArgument.
  static constexpr std::uint32_t NoArgument = ~std::uint32_t{0};
  using ChangeHook = std::function<void(KernelLetter letter, std::uint32_t argument)>;
  void OnChange(ChangeHook hook) { onChange_ = std::move(hook); }
  // Carries out a command again as it came (no hook is told).
  void Replay(KernelLetter letter, std::uint32_t argument);
  // Holds the cog where it stands, as the stop byte does.
  void Halt();
  // Takes the state of `saved`, a copy of this kernel, except what waits to be sent.
  void RestoreFrom(const DebugKernel& saved);

 private:
  void Boot();
  void Adopt();
  void Command(KernelLetter letter, std::uint32_t argument);
  void Restore();
  void TakeOver(std::uint32_t address);
  void Resume(std::uint32_t address);
  void Step(std::uint32_t address, std::optional<std::uint32_t> substitute);
  void Report(std::uint32_t address);
  void PutLong(std::uint32_t v);
  void RateCommand(std::uint32_t argument);
  void FallBack();

  static constexpr std::uint32_t StandardRate = 115200;
  std::uint32_t rate_ = StandardRate;
  std::uint32_t lineRate_ = StandardRate;
  bool extensions_ = true;
  std::uint32_t rateIndex_ = 0;
  std::optional<std::uint64_t> confirmBy_;  // a new rate waits for its confirmation until then
  std::vector<std::uint8_t> sent_;          // output already on the line at the old rate

  Propeller& chip_;
  const LoadedProgram& program_;
  std::optional<int> debugCog_;
  ProgramStart start_;
  bool toldWaiting_ = false;
  int cogId_ = DebuggedCog;
  bool found_ = false;
  std::vector<std::uint8_t> early_;                   // bytes that came before the debugged cog was started
  std::array<std::uint32_t, CogImageLongs> image_{};  // the cog as loaded, kernel words included
  std::uint32_t par_ = 0;
  std::uint32_t codeAddress_ = 0;
  State state_ = State::Halted;
  std::uint32_t latchLow_ = 0;
  std::uint32_t latchHigh_ = 0;

  enum class Frame : std::uint8_t { Idle, Letter, Low, High };
  Frame frame_ = Frame::Idle;
  KernelLetter letter_ = KernelLetter::Dump;
  std::uint32_t argument_ = 0;

  std::uint32_t reportedPins_ = 0;
  std::uint64_t lastPinReport_ = 0;
  bool pinReported_ = false;
  std::vector<std::uint8_t> output_;
  std::vector<std::string> notes_;
  ChangeHook onChange_;
};

}  // namespace virk::sim
