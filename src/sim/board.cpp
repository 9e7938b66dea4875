#include "sim/board.h"

#include <algorithm>
#include <array>
#include <utility>

#include "link/boot_loader.h"
#include "link/second_stage.h"
#include "sim/i2c_eeprom.h"
#include "sim/kernel.h"
#include "sim/uart.h"

namespace virk::sim {

// What answers the debugger: the simulator's own kernel around the debugged cog, the program's
// kernel through the serial line at the pins, or the boot loader in front of either.
class BoardWiring {
 public:
  virtual ~BoardWiring() = default;
  virtual RunStop RunUntil(std::uint64_t until) = 0;
  virtual void Receive(std::span<const std::uint8_t> bytes, std::int64_t wallMs) = 0;
  virtual void Service(std::int64_t wallMs) = 0;
  [[nodiscard]] virtual std::optional<std::uint64_t> DueAt() const = 0;
  virtual std::vector<std::uint8_t> TakeOutput() = 0;
  virtual std::vector<std::string> TakeNotes() = 0;
  [[nodiscard]] virtual bool Paced() const { return false; }
  [[nodiscard]] virtual std::optional<int> WakeInMs(std::int64_t) const { return std::nullopt; }
  [[nodiscard]] virtual bool TakeLineReset() { return false; }
  // The rate the host's end of the line is set to.
  virtual void SetLineRate(std::uint32_t baud) { (void)baud; }
  [[nodiscard]] virtual Board::PastKept Past() const { return {}; }
  [[nodiscard]] virtual Result<BackStop, std::string> StepBack() { return Failure{NoPast()}; }
  [[nodiscard]] virtual Result<BackStop, std::string> RunBack(std::span<const std::uint32_t>) {
    return Failure{NoPast()};
  }
  // The cog the program's own kernel debugs, when the chip does not watch it: -1 when unknown.
  [[nodiscard]] virtual int KernelCog() const { return -1; }

 protected:
  static std::string NoPast() {
    return "the program's own kernel answers from the cog (--kernel pasm, or auto for a program that carries "
           "it): only the simulator's own kernel (--kernel native) goes back";
  }
};

namespace {

// The open kernel's DAT (kernel/virk_debug.spin) begins with its twelve-long stub, then the
// mailbox, the data long and the debugged cog's id, then the signature: both are found from it.
constexpr std::size_t StubBytes = 4 * KernelLongs;
constexpr std::size_t MailboxBytes = 12;
// The stub's instructions (its other longs are the kernel's data), and s_mbox, the long the
// kernel fills with the mailbox's hub address before it copies the stub.
constexpr std::array<std::uint32_t, 4> StubCodeLongs = {0, 1, 2, 4};
constexpr std::uint32_t StubMailboxLong = 7;

struct OpenStub {
  std::array<std::uint32_t, StubCodeLongs.size()> code{};
  std::uint32_t mailbox = 0;
};

std::optional<OpenStub> FindOpenStub(const LoadedProgram& program) {
  if (program.kind != ProgramKind::SpinImage) return std::nullopt;
  const std::string_view hub(reinterpret_cast<const char*>(program.hub.data()), program.hub.size());
  const std::size_t at = hub.find(OpenKernelSignature);
  if (at == std::string_view::npos || at % 4 != 0 || at < StubBytes + MailboxBytes) return std::nullopt;
  const std::size_t stub = at - MailboxBytes - StubBytes;
  auto longAt = [&](std::size_t offset) {
    std::uint32_t value = 0;
    for (int b = 3; b >= 0; --b) value = (value << 8) | program.hub[offset + static_cast<std::size_t>(b)];
    return value;
  };
  OpenStub found;
  for (std::size_t i = 0; i < StubCodeLongs.size(); ++i) found.code[i] = longAt(stub + 4 * StubCodeLongs[i]);
  found.mailbox = static_cast<std::uint32_t>(at - MailboxBytes);
  return found;
}

class NativeWiring final : public BoardWiring {
 public:
  NativeWiring(Propeller& chip, const LoadedProgram& program, std::optional<int> debugCog,
               HistoryOptions history, bool extensions)
      : chip_(chip), kernel_(chip, program, debugCog), history_(chip, kernel_, history) {
    kernel_.SetExtensions(extensions);
    if (history.limit > 0)
      kernel_.OnChange(
          [this](KernelLetter letter, std::uint32_t argument) { history_.BeforeChange(letter, argument); });
  }
  RunStop RunUntil(std::uint64_t until) override { return chip_.RunUntil(until); }
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t) override { kernel_.Receive(bytes); }
  void Service(std::int64_t wallMs) override {
    kernel_.Service();
    history_.AfterRun();
    kernel_.PinTick(static_cast<std::uint64_t>(wallMs));
  }
  std::optional<std::uint64_t> DueAt() const override { return kernel_.StepDueAt(); }
  std::vector<std::uint8_t> TakeOutput() override { return kernel_.TakeOutput(); }
  std::vector<std::string> TakeNotes() override { return kernel_.TakeNotes(); }
  void SetLineRate(std::uint32_t baud) override { kernel_.SetLineRate(baud); }
  Board::PastKept Past() const override { return {history_.Count(), history_.Bytes()}; }
  Result<BackStop, std::string> StepBack() override { return history_.StepBack(); }
  Result<BackStop, std::string> RunBack(std::span<const std::uint32_t> addresses) override {
    return history_.RunBack(addresses);
  }

 private:
  Propeller& chip_;
  DebugKernel kernel_;
  History history_;
};

// The chip boots the program as a board does; its kernel speaks on P31 and P30.
class PinWiring final : public BoardWiring {
 public:
  PinWiring(Propeller& chip, const LoadedProgram& program)
      : chip_(chip), program_(program), uart_(chip), stub_(FindOpenStub(program)) {
    chip_.Boot(chip_.Now());
  }
  RunStop RunUntil(std::uint64_t until) override { return uart_.RunUntil(until); }
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t) override { uart_.Send(bytes); }
  void Service(std::int64_t) override {
    for (ChipEvent e : chip_.TakeEvents()) {
      if (e == ChipEvent::Reboot) {
        notes_.push_back("the program rebooted the chip (CLKSET reset); it boots again");
        chip_.StopCogs();
        chip_.LoadHub(program_.hub);
        chip_.SetClock(program_.clockFrequency, program_.clockMode);
        chip_.Boot(chip_.Now());
      } else if (e == ChipEvent::ClockChanged) {
        notes_.push_back("the program set the clock to " + std::to_string(chip_.ClockFrequency()) + " Hz");
      }
    }
  }
  std::optional<std::uint64_t> DueAt() const override { return uart_.NextEdge(); }
  std::vector<std::uint8_t> TakeOutput() override { return uart_.TakeReceived(); }
  std::vector<std::string> TakeNotes() override { return std::exchange(notes_, {}); }
  bool Paced() const override { return true; }
  // The program's kernel keeps its own rate: a host at another one sends it noise.
  void SetLineRate(std::uint32_t baud) override { uart_.SetBaud(baud); }
  // The open kernel starts the program's cog from a copy of its stub that names its mailbox; the
  // cog keeps the stub whole, so its RAM tells it from every other cog, even after a restart.
  int KernelCog() const override {
    if (!stub_) return -1;
    for (int id = 0; id < CogCount; ++id) {
      if (chip_.Mode(id) != CogMode::Pasm) continue;
      const Cog& cog = chip_.CogAt(id);
      bool same = cog.ram[StubMailboxLong] == stub_->mailbox;
      for (std::size_t i = 0; same && i < StubCodeLongs.size(); ++i)
        same = cog.ram[StubCodeLongs[i]] == stub_->code[i];
      if (same) return id;
    }
    return -1;
  }

 private:
  Propeller& chip_;
  const LoadedProgram& program_;
  PinUart uart_;
  std::optional<OpenStub> stub_;
  std::vector<std::string> notes_;
};

// VIRK's second-stage loader, booted by the ROM, runs as the program it is: it reads P31 and
// writes P30 at the rate the line is set to, 8N1, and works the EEPROM at P28 and P29. Once its
// PASM runs, its cog is watched: the loader is done when it restarts its cog (to boot hub RAM) or
// stops it.
class StageWiring final : public BoardWiring {
 public:
  enum class End : std::uint8_t { Running, Booted, Stopped };

  StageWiring(Propeller& chip, std::uint32_t rate, std::vector<std::uint8_t> eeprom, EepromFault fault)
      : chip_(chip),
        eeprom_(chip, std::move(eeprom), fault),
        uart_(chip, rate, 1, [this](std::uint32_t pins, std::uint64_t now) { eeprom_.OnPins(pins, now); }) {
    chip_.Boot(chip_.Now());
  }
  RunStop RunUntil(std::uint64_t until) override {
    if (end_ != End::Running) return RunStop::Held;
    const RunStop stop = uart_.RunUntil(until);
    if (chip_.Watched() < 0 && chip_.Mode(0) == CogMode::Pasm) chip_.Watch(0);
    return stop;
  }
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t) override { uart_.Send(bytes); }
  void Service(std::int64_t) override {
    for (ChipEvent e : chip_.TakeEvents()) {
      if (e == ChipEvent::WatchedCogRestarted) end_ = End::Booted;
      if (e == ChipEvent::WatchedCogStopped) end_ = End::Stopped;
    }
  }
  std::optional<std::uint64_t> DueAt() const override {
    return end_ == End::Running ? uart_.NextEdge() : std::nullopt;
  }
  std::vector<std::uint8_t> TakeOutput() override { return uart_.TakeReceived(); }
  std::vector<std::string> TakeNotes() override { return {}; }
  bool Paced() const override { return true; }
  void SetLineRate(std::uint32_t rate) override { uart_.SetBaud(rate); }

  [[nodiscard]] End Ended() const { return end_; }
  const I2cEeprom& Eeprom() const { return eeprom_; }

 private:
  Propeller& chip_;
  I2cEeprom eeprom_;
  PinUart uart_;
  End end_ = End::Running;
};

// Silence on the line before a calibration pulse counts as a reset: a pseudo-terminal
// carries no DTR, and a loader waits longer than this after its reset pulse.
constexpr std::int64_t ResetSilenceMs = 50;
// LFSR bits that must match before a running program is reset for the loader; until
// then the bytes are held back from it.
constexpr int ResetBits = 8;
// With no host, the ROM boots the EEPROM this long after a reset.
constexpr std::int64_t SerialWindowMs = 150;

// The board from its reset on: the ROM's boot loader answers the line, then the loaded
// image (or the EEPROM's) boots under the debug kernel as a program given at the start does.
class LoaderWiring final : public BoardWiring {
 public:
  LoaderWiring(Propeller& chip, std::optional<std::vector<std::uint8_t>> eeprom, const BoardOptions& options)
      : chip_(chip), options_(options), eeprom_(std::move(eeprom)) {
    if (eeprom_) eepromDue_ = SerialWindowMs;
  }
  RunStop RunUntil(std::uint64_t until) override {
    return inner_ ? inner_->RunUntil(until) : chip_.RunUntil(until);
  }
  void Receive(std::span<const std::uint8_t> bytes, std::int64_t wallMs) override {
    const std::int64_t now = wallMs;
    const bool afterSilence = now - lastByte_ >= ResetSilenceMs;
    lastByte_ = now;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::uint8_t byte = bytes[i];
      if (rom_) {
        const auto answer = rom_->Receive(std::span(&byte, 1), now);
        output_.insert(output_.end(), answer.begin(), answer.end());
        if (rom_->LoadOutcome() != BootRom::Outcome::Loading) Conclude();
      } else if (candidate_) {
        held_.push_back(byte);
        (void)candidate_->Receive(std::span(&byte, 1), now);
        if (candidate_->LoadOutcome() == BootRom::Outcome::Failed) {
          Release(now);
        } else if (candidate_->HandshakeBits() >= ResetBits) {
          notes_.push_back("reset by the loader's calibration pulse");
          Stop();
          rom_ = std::move(candidate_);
          candidate_.reset();
          held_.clear();
          lineReset_ = true;
        }
      } else if (byte == boot::Calibration && i == 0 && afterSilence) {
        if (inner_) {
          candidate_.emplace(now, BootRomTimes{}, options_.eepromFault);
          held_.assign(1, byte);
        } else {
          eepromDue_.reset();
          rom_.emplace(now, BootRomTimes{}, options_.eepromFault);
        }
      } else if (inner_) {
        inner_->Receive(std::span(&byte, 1), now);
      }
    }
  }
  void Service(std::int64_t wallMs) override {
    const std::int64_t now = wallMs;
    if (rom_) {
      rom_->Tick(now);
      if (rom_->LoadOutcome() != BootRom::Outcome::Loading) Conclude();
    }
    if (candidate_) {
      candidate_->Tick(now);
      if (candidate_->LoadOutcome() == BootRom::Outcome::Failed) Release(now);
    }
    if (eepromDue_ && now >= *eepromDue_) {
      eepromDue_.reset();
      Start(*eeprom_, "booted the EEPROM");
    }
    if (inner_) inner_->Service(wallMs);
    if (stage_) EndStage();
  }
  std::optional<std::uint64_t> DueAt() const override { return inner_ ? inner_->DueAt() : std::nullopt; }
  std::vector<std::uint8_t> TakeOutput() override {
    std::vector<std::uint8_t> out = std::exchange(output_, {});
    if (inner_) {
      const auto more = inner_->TakeOutput();
      out.insert(out.end(), more.begin(), more.end());
    }
    return out;
  }
  std::vector<std::string> TakeNotes() override {
    if (inner_) {
      const auto more = inner_->TakeNotes();
      notes_.insert(notes_.end(), more.begin(), more.end());
    }
    return std::exchange(notes_, {});
  }
  bool Paced() const override { return inner_ && inner_->Paced(); }
  std::optional<int> WakeInMs(std::int64_t wallMs) const override {
    if (rom_ || candidate_) return 10;
    if (eepromDue_) return static_cast<int>(std::max<std::int64_t>(0, *eepromDue_ - wallMs));
    return std::nullopt;
  }
  bool TakeLineReset() override { return std::exchange(lineReset_, false); }
  void SetLineRate(std::uint32_t baud) override {
    lineRate_ = baud;
    if (inner_) inner_->SetLineRate(baud);
  }
  Board::PastKept Past() const override { return inner_ ? inner_->Past() : Board::PastKept{}; }
  Result<BackStop, std::string> StepBack() override {
    if (!inner_) return Failure{std::string("no program runs")};
    return inner_->StepBack();
  }
  Result<BackStop, std::string> RunBack(std::span<const std::uint32_t> addresses) override {
    if (!inner_) return Failure{std::string("no program runs")};
    return inner_->RunBack(addresses);
  }
  int KernelCog() const override { return inner_ ? inner_->KernelCog() : -1; }

 private:
  // The second stage booted what it loaded, or shut the chip down.
  void EndStage() {
    const StageWiring::End end = stage_->Ended();
    if (end == StageWiring::End::Running) return;
    const bool programmed = stage_->Eeprom().Written();
    if (programmed) eeprom_ = stage_->Eeprom().Contents();
    // Its last answer is on its way to the host still.
    const auto last = stage_->TakeOutput();
    output_.insert(output_.end(), last.begin(), last.end());
    stage_ = nullptr;
    notes_.push_back("the second stage took the image at " + std::to_string(lineRate_) + " baud");
    if (end == StageWiring::End::Booted) {
      std::vector<std::uint8_t> hub(boot::HubRamBytes);
      for (std::uint32_t i = 0; i < boot::HubRamBytes; ++i) hub[i] = chip_.PeekHub(i);
      Start(hub, programmed ? "programmed the EEPROM and booted it" : "loaded RAM and booted it");
    } else {
      Stop();
      notes_.push_back(programmed ? "programmed the EEPROM; the chip shut down"
                                  : "the loader shut the chip down");
    }
  }

  // The held bytes were the running program's after all.
  void Release(std::int64_t now) {
    candidate_.reset();
    if (inner_) inner_->Receive(held_, now);
    held_.clear();
  }

  void Stop() {
    stage_ = nullptr;
    inner_.reset();
    chip_.Reset();
    for (int id = 0; id < CogCount; ++id) chip_.Hold(id, false);
  }

  void Conclude() {
    const BootRom rom = std::move(*rom_);
    rom_.reset();
    const bool programmed = boot::ProgramsEeprom(rom.Command());
    switch (rom.LoadOutcome()) {
      case BootRom::Outcome::Run:
        if (programmed) eeprom_ = rom.Hub();
        Start(rom.Hub(), programmed ? "programmed the EEPROM and booted it" : "loaded RAM and booted it");
        break;
      case BootRom::Outcome::Stopped:
        if (programmed) eeprom_ = rom.Hub();
        notes_.push_back(programmed ? "programmed the EEPROM; the chip shut down"
                                    : "the loader shut the chip down");
        break;
      case BootRom::Outcome::Failed:
        notes_.push_back("the load failed: " + rom.FailureReason());
        if (eeprom_) Start(*eeprom_, "booted the EEPROM");
        break;
      case BootRom::Outcome::Loading:
        break;
    }
  }

  void Start(const std::vector<std::uint8_t>& hub, const std::string& what) {
    Stop();
    LoadOptions load;
    load.cogImage = CogImage::Optional;
    auto loaded = LoadSpinImage(hub, SpinImageKind::Binary, load);
    if (!loaded) {
      notes_.push_back(what + ", which does not run: " + loaded.error());
      return;
    }
    program_ = std::move(*loaded);
    chip_.LoadHub(program_->hub);
    chip_.SetClock(program_->clockFrequency, program_->clockMode);
    if (CarriesSecondStage(*program_)) {
      auto stage = std::make_unique<StageWiring>(
          chip_, lineRate_, eeprom_.value_or(std::vector<std::uint8_t>{}), options_.eepromFault);
      stage_ = stage.get();
      inner_ = std::move(stage);
      notes_.push_back(what + ": the second-stage loader");
      return;
    }
    const bool pasm = options_.kernel == KernelChoice::Pasm ||
                      (options_.kernel == KernelChoice::Auto && StartsOpenKernel(*program_));
    if (pasm) {
      inner_ = std::make_unique<PinWiring>(chip_, *program_);
    } else {
      inner_ = std::make_unique<NativeWiring>(chip_, *program_, options_.debugCog, options_.history,
                                              options_.kernel != KernelChoice::Plain);
    }
    inner_->SetLineRate(lineRate_);
    notes_.push_back(what + ": " + program_->description);
  }

  Propeller& chip_;
  const BoardOptions options_;
  std::optional<std::vector<std::uint8_t>> eeprom_;
  std::optional<std::int64_t> eepromDue_;
  std::int64_t lastByte_ = -ResetSilenceMs;
  std::optional<BootRom> rom_;        // a load in progress
  std::optional<BootRom> candidate_;  // a reset being recognised while a program runs
  std::vector<std::uint8_t> held_;    // the bytes it took so far
  std::optional<LoadedProgram> program_;
  std::unique_ptr<BoardWiring> inner_;  // the booted program
  StageWiring* stage_ = nullptr;        // inner_, while it is the second stage
  std::vector<std::uint8_t> output_;
  std::vector<std::string> notes_;
  bool lineReset_ = false;
  std::uint32_t lineRate_ = LineBaud;
};

}  // namespace

bool CarriesSecondStage(const LoadedProgram& program) {
  if (program.kind != ProgramKind::SpinImage) return false;
  const std::string_view hub(reinterpret_cast<const char*>(program.hub.data()), program.hub.size());
  return hub.find(stage::Signature) != std::string_view::npos;
}

bool StartsOpenKernel(const LoadedProgram& program) {
  if (program.kind != ProgramKind::SpinImage) return false;
  const std::string_view hub(reinterpret_cast<const char*>(program.hub.data()), program.hub.size());
  return hub.find(OpenKernelSignature) != std::string_view::npos;
}

Result<std::unique_ptr<Board>, std::string> Board::Running(const LoadedProgram& program,
                                                           const BoardOptions& options) {
  const bool pasm = options.kernel == KernelChoice::Pasm ||
                    (options.kernel == KernelChoice::Auto && StartsOpenKernel(program));
  if (pasm && program.kind != ProgramKind::SpinImage) {
    return Failure{std::string(
        "--kernel pasm needs a program that boots and starts its kernel (a .binary or .eeprom image)")};
  }
  std::unique_ptr<Board> board(new Board());
  board->RecordPins(options.pinRecord);
  board->chip_.LoadHub(program.hub);
  board->chip_.SetClock(program.clockFrequency, program.clockMode);
  if (pasm) {
    board->wiring_ = std::make_unique<PinWiring>(board->chip_, program);
  } else {
    board->wiring_ = std::make_unique<NativeWiring>(board->chip_, program, options.debugCog, options.history,
                                                    options.kernel != KernelChoice::Plain);
  }
  return board;
}

std::unique_ptr<Board> Board::InBootLoader(std::optional<std::vector<std::uint8_t>> eeprom,
                                           const BoardOptions& options) {
  std::unique_ptr<Board> board(new Board());
  board->RecordPins(options.pinRecord);
  board->wiring_ = std::make_unique<LoaderWiring>(board->chip_, std::move(eeprom), options);
  return board;
}

Board::~Board() = default;

std::optional<std::uint64_t> Board::DueAt() const { return wiring_->DueAt(); }

int Board::DebuggedCog() const {
  const int watched = chip_.Watched();
  return watched >= 0 ? watched : wiring_->KernelCog();
}

std::optional<Board::CounterWait> Board::DebuggedCogCounterWait() const {
  constexpr std::uint32_t WaitcntOpcode = 0b111110;
  const std::uint64_t now = chip_.Now();
  const std::uint32_t frequency = chip_.ClockFrequency();
  auto waiting = [&](int id) -> std::optional<CounterWait> {
    if (chip_.Mode(id) != CogMode::Pasm || chip_.Held(id)) return std::nullopt;
    const Cog& cog = chip_.CogAt(id);
    // A WAITCNT moves the cog's time on to the match (and its 3 clocks after it) at
    // once, with the program counter already past it.
    if (cog.time < now + frequency / 1000 + 3) return std::nullopt;
    const std::uint32_t address = (cog.pc - 1) & 0x1FFu;
    if ((cog.ram[address] >> 26) != WaitcntOpcode) return std::nullopt;
    return CounterWait{address, cog.time - 3 - now, frequency};
  };
  if (const int watched = chip_.Watched(); watched >= 0) return waiting(watched);
  // The program's own kernel lives in its cog's first longs: a wait there is the kernel's.
  if (const int id = wiring_->KernelCog(); id >= 0) {
    const auto wait = waiting(id);
    return wait && wait->address >= KernelLongs ? wait : std::nullopt;
  }
  // A kernel of the program's that is not the open one: the first cog that waits in code beyond
  // the kernel's longs.
  for (int id = 0; id < CogCount; ++id)
    if (const auto wait = waiting(id); wait && wait->address >= KernelLongs) return wait;
  return std::nullopt;
}
void Board::RecordPins(std::size_t limit) {
  if (limit == 0) {
    chip_.RecordPins(nullptr);
    recorder_.reset();
  } else if (recorder_) {
    recorder_->SetLimit(limit);
  } else {
    recorder_ = std::make_unique<PinRecorder>(limit);
    chip_.RecordPins(recorder_.get());
  }
}

std::optional<PinRecord> Board::PinRecordNow() const {
  if (!recorder_) return std::nullopt;
  return recorder_->Record(chip_.Now(), chip_.ClockFrequency());
}

RunStop Board::RunUntil(std::uint64_t until) { return wiring_->RunUntil(until); }
void Board::Receive(std::span<const std::uint8_t> bytes, std::int64_t wallMs) {
  wiring_->Receive(bytes, wallMs);
}
void Board::Service(std::int64_t wallMs) { wiring_->Service(wallMs); }
std::vector<std::uint8_t> Board::TakeOutput() { return wiring_->TakeOutput(); }
std::vector<std::string> Board::TakeNotes() { return wiring_->TakeNotes(); }
bool Board::Paced() const { return wiring_->Paced(); }
std::optional<int> Board::WakeInMs(std::int64_t wallMs) const { return wiring_->WakeInMs(wallMs); }
bool Board::TakeLineReset() { return wiring_->TakeLineReset(); }
void Board::SetLineRate(std::uint32_t baud) { wiring_->SetLineRate(baud); }
Board::PastKept Board::Past() const { return wiring_->Past(); }
Result<BackStop, std::string> Board::StepBack() { return wiring_->StepBack(); }
Result<BackStop, std::string> Board::RunBack(std::span<const std::uint32_t> addresses) {
  return wiring_->RunBack(addresses);
}

}  // namespace virk::sim
