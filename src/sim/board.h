#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/pin_record.h"
#include "sim/boot_rom.h"
#include "sim/history.h"
#include "sim/pin_recorder.h"
#include "sim/program.h"
#include "sim/propeller.h"

namespace virk::sim {

// Native: the simulator answers the protocol itself. Pasm: the program's own kernel answers
// through the serial line at the pins. Auto: Pasm when the program starts the open kernel. Plain:
// Native without the open kernel's extensions, as an older kernel answers.
enum class KernelChoice : std::uint8_t { Auto, Native, Pasm, Plain };

struct BoardOptions {
  std::optional<int> debugCog;  // --debug-cog: the cog the kernel debugs
  KernelChoice kernel = KernelChoice::Auto;
  EepromFault eepromFault = EepromFault::None;  // --boot: a worn EEPROM
  HistoryOptions history;                       // --history: the past kept for a step back
  std::size_t pinRecord = 0;                    // --record-pins: changes the pin record keeps; 0: none
};

// The open kernel's DAT carries this text; a program that holds it starts that kernel.
inline constexpr std::string_view OpenKernelSignature = "VIRK open debug kernel";

// True when `program` boots and carries the open debug kernel (its signature is in hub RAM).
[[nodiscard]] bool StartsOpenKernel(const LoadedProgram& program);

// True when `program` boots VIRK's second-stage loader (its signature is in hub RAM).
[[nodiscard]] bool CarriesSecondStage(const LoadedProgram& program);

// What answers on the board's serial line; see board.cpp.
class BoardWiring;

// A board on the end of a serial line: the chip, and what answers the debugger on it (the
// simulator's own kernel around the debugged cog, the program's kernel through the line at the
// pins, or the ROM's boot loader). Whoever holds the other end runs it by simulated time, hands it
// the bytes that arrive and takes the bytes it sends. The host's own time comes in as `wallMs`,
// milliseconds from one start the caller chooses.
class Board {
 public:
  // Runs `program` under the kernel `options` choose. A program's own kernel needs a program that
  // boots; the failure says so.
  [[nodiscard]] static Result<std::unique_ptr<Board>, std::string> Running(const LoadedProgram& program,
                                                                           const BoardOptions& options);
  // The board in its boot loader: it answers the loader's protocol and boots what it loads.
  // `eeprom`, when given, is what the EEPROM holds: it boots when no load comes within the ROM's
  // serial window or a load fails. A calibration pulse after 50 ms of silence on the line resets
  // the board, so a loader finds it at any time.
  [[nodiscard]] static std::unique_ptr<Board> InBootLoader(std::optional<std::vector<std::uint8_t>> eeprom,
                                                           const BoardOptions& options);

  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  ~Board();

  // The chip's system counter, its clock rate, and when a cog runs next (false: none can).
  [[nodiscard]] std::uint64_t Now() const { return chip_.Now(); }
  [[nodiscard]] std::uint32_t ClockFrequency() const { return chip_.ClockFrequency(); }
  [[nodiscard]] bool NextActivity(std::uint64_t& time) const { return chip_.NextActivity(time); }
  // A time the chip must be run to even when no cog is runnable.
  [[nodiscard]] std::optional<std::uint64_t> DueAt() const;

  RunStop RunUntil(std::uint64_t until);
  // Bytes from the line.
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t wallMs);
  // After a run: reports, chip events, the loader's timeouts and the pin reports' pace.
  void Service(std::int64_t wallMs);
  // Bytes for the line, and lines for the user.
  std::vector<std::uint8_t> TakeOutput();
  std::vector<std::string> TakeNotes();
  // True when the output comes at the line's speed already (a UART at the pins).
  [[nodiscard]] bool Paced() const;
  // How soon Service has work that no byte and no cog brings, in ms.
  [[nodiscard]] std::optional<int> WakeInMs(std::int64_t wallMs) const;
  // True once after a reset: output the old program made and the line has not taken is void.
  [[nodiscard]] bool TakeLineReset();
  // The rate the host set its end of the line to; the pins' UART follows it.
  void SetLineRate(std::uint32_t baud);

  // The cog the debugger debugs: the one the chip watches, or the one the program's own kernel
  // started; -1 while none is known.
  [[nodiscard]] int DebuggedCog() const;

  // The debugged cog waiting in a WAITCNT while it runs: the instruction's address and
  // the clocks until the counter reaches the target. Short waits (below a millisecond)
  // and a cog the kernel holds are not waits worth telling.
  struct CounterWait {
    std::uint32_t address = 0;
    std::uint64_t clocksLeft = 0;
    std::uint32_t frequency = 0;
  };
  [[nodiscard]] std::optional<CounterWait> DebuggedCogCounterWait() const;

  // The debugged cog back before its last instruction, or back to the latest instruction at one
  // of `addresses` (else to the oldest state kept), with the whole chip as it was then. Only under
  // the simulator's own kernel, while it holds the cog; the failure says why not.
  [[nodiscard]] Result<BackStop, std::string> StepBack();
  [[nodiscard]] Result<BackStop, std::string> RunBack(std::span<const std::uint32_t> addresses);
  // The whole-chip states kept for that, and the memory they take.
  struct PastKept {
    std::size_t states = 0;
    std::size_t bytes = 0;
  };
  [[nodiscard]] PastKept Past() const;
  // The whole chip, for the control channel's requests between two runs.
  [[nodiscard]] Propeller& Chip() { return chip_; }
  [[nodiscard]] const Propeller& Chip() const { return chip_; }

  // Records every change of the pins from now on, keeping the last `limit` changes; 0 stops
  // recording and forgets the record. A new limit keeps what fits of the record so far.
  void RecordPins(std::size_t limit);
  // The record up to now; none while the board does not record.
  [[nodiscard]] std::optional<PinRecord> PinRecordNow() const;
  [[nodiscard]] std::size_t PinRecordLimit() const { return recorder_ ? recorder_->Limit() : 0; }

 private:
  Board() = default;

  std::unique_ptr<PinRecorder> recorder_;  // before the chip, which points to it
  Propeller chip_;
  std::unique_ptr<BoardWiring> wiring_;
};

}  // namespace virk::sim
