#include "sim/kernel.h"

#include <algorithm>
#include <cstdio>

#include "core/instruction.h"
#include "link/protocol.h"

namespace virk::sim {

std::array<std::uint32_t, KernelLongs> KernelWords() {
  std::array<std::uint32_t, KernelLongs> words{};
  words[0] = 0x4B524956;  // "VIRK"
  words[1] = NativeKernelVersion;
  words[ReturnRegister] = 0x5C7C0000;  // JMP #0-0
  return words;
}

DebugKernel::DebugKernel(Propeller& chip, const LoadedProgram& program, std::optional<int> debugCog)
    : chip_(chip),
      program_(program),
      debugCog_(debugCog),
      start_(program.start),
      par_(program.par),
      codeAddress_(program.codeAddress) {
  if (start_ == ProgramStart::Boot) {
    Boot();
    return;
  }
  cogId_ = debugCog.value_or(DebuggedCog);
  found_ = true;
  std::copy(program.cog.begin(), program.cog.end(), image_.begin());
  chip_.Watch(cogId_);
  // Cog 0 runs the Spin top object that started the debugged cog; Spin is not emulated.
  if (cogId_ != 0) chip_.MarkNotEmulated(0);
  Restore();
}

// The chip boots the program as after a reset, and the kernel waits for its cog.
void DebugKernel::Boot() {
  found_ = false;
  toldWaiting_ = false;
  state_ = State::Halted;
  chip_.Reset();
  chip_.LoadHub(program_.hub);
  chip_.SetClock(program_.clockFrequency, program_.clockMode);
  chip_.AwaitDebugCog(KernelLongs, debugCog_);
  chip_.Boot(chip_.Now());
}

// The program started the debugged cog: the kernel takes its place in it.
void DebugKernel::Adopt() {
  cogId_ = chip_.Watched();
  found_ = true;
  codeAddress_ = chip_.DebugStart().code;
  par_ = chip_.DebugStart().par;
  Restore();
  char where[8];
  std::snprintf(where, sizeof where, "%04X", codeAddress_);
  notes_.push_back("debugging cog " + std::to_string(cogId_) + ", started from hub $" + where);
  Receive(std::exchange(early_, {}));
}

void DebugKernel::Receive(std::span<const std::uint8_t> bytes) {
  if (!found_) {
    // Kept until the program starts the kernel's cog, so that a debugger that talks early loses
    // nothing.
    if (!toldWaiting_ && !bytes.empty()) {
      toldWaiting_ = true;
      notes_.push_back(debugCog_ ? "waiting for the program to start cog " + std::to_string(*debugCog_)
                                 : "waiting for the program to start a cog from an image with twelve zero "
                                   "longs for the kernel (--debug-cog N picks a cog)");
    }
    early_.insert(early_.end(), bytes.begin(), bytes.end());
    if (early_.size() > EarlyLimit) early_.erase(early_.begin(), early_.end() - EarlyLimit);
    return;
  }
  // A new rate not confirmed in time is given up.
  if (confirmBy_ && chip_.Now() > *confirmBy_) FallBack();
  // Bytes at a rate other than the kernel's are noise to it, and the faster line is given up.
  if (lineRate_ != rate_) {
    if (rate_ != StandardRate) FallBack();
    return;
  }
  for (std::uint8_t b : bytes) {
    switch (frame_) {
      case Frame::Letter:
        if (const auto letter = DecodeKernelLetter(b)) {
          letter_ = *letter;
          frame_ = Frame::Low;
          break;
        }
        frame_ = Frame::Idle;
        [[fallthrough]];  // not a frame after all: read the byte afresh
      case Frame::Idle:
        if (confirmBy_ && b != FrameStart) {
          FallBack();
        } else if (b == FrameStart) {
          frame_ = Frame::Letter;
        } else if (b == static_cast<std::uint8_t>(ControlByte::Stop) ||
                   b == static_cast<std::uint8_t>(ControlByte::Attention)) {
          if (onChange_) onChange_(KernelLetter::Stop, NoArgument);
          Halt();
        }
        // Anything else is not for the kernel and is dropped.
        break;
      case Frame::Low:
        argument_ = b;
        frame_ = Frame::High;
        break;
      case Frame::High:
        frame_ = Frame::Idle;
        argument_ |= std::uint32_t{b} << 8;
        if (onChange_) {
          switch (letter_) {
            case KernelLetter::Break:
            case KernelLetter::Write:
            case KernelLetter::Run:
            case KernelLetter::Step:
            case KernelLetter::StepWord:
            case KernelLetter::Stop:
              onChange_(letter_, argument_);
              break;
            default:
              break;  // reads and latches change nothing a history must keep
          }
        }
        Command(letter_, argument_);
        break;
    }
  }
}

void DebugKernel::Replay(KernelLetter letter, std::uint32_t argument) {
  if (argument == NoArgument) {
    Halt();
  } else {
    Command(letter, argument);
  }
}

// The line's rate and what waits to be sent stay as they are: they belong to the host's end of
// the line, which does not go back.
void DebugKernel::RestoreFrom(const DebugKernel& saved) {
  debugCog_ = saved.debugCog_;
  start_ = saved.start_;
  toldWaiting_ = saved.toldWaiting_;
  cogId_ = saved.cogId_;
  found_ = saved.found_;
  early_ = saved.early_;
  image_ = saved.image_;
  par_ = saved.par_;
  codeAddress_ = saved.codeAddress_;
  state_ = saved.state_;
  latchLow_ = saved.latchLow_;
  latchHigh_ = saved.latchHigh_;
  frame_ = saved.frame_;
  letter_ = saved.letter_;
  argument_ = saved.argument_;
  reportedPins_ = saved.reportedPins_;
  lastPinReport_ = saved.lastPinReport_;
  pinReported_ = saved.pinReported_;
}

namespace {

bool IsExtension(KernelLetter letter) {
  switch (letter) {
    case KernelLetter::Probe:
    case KernelLetter::CogLongs:
    case KernelLetter::HubBytes:
    case KernelLetter::CogSums:
    case KernelLetter::Rate:
      return true;
    default:
      return false;
  }
}

}  // namespace

void DebugKernel::Command(KernelLetter letter, std::uint32_t argument) {
  // While a new rate waits for its confirmation nothing else is taken.
  if (confirmBy_ && letter != KernelLetter::Rate) {
    FallBack();
    return;
  }
  if (!extensions_ && IsExtension(letter)) return;
  Cog& c = CogUnderDebug();
  const std::uint32_t address = argument & 0x1FFu;  // cog addresses are 9 bits wide
  switch (letter) {
    case KernelLetter::Dump:
      for (std::uint32_t a = 0; a < CogLongs; ++a) PutLong(c.Peek(a));
      break;
    case KernelLetter::HubBlock:
      for (std::uint32_t i = 0; i < 512; ++i) output_.push_back(chip_.PeekHub(argument + i));
      break;
    case KernelLetter::Info:
      PutLong(codeAddress_);
      break;
    case KernelLetter::Break:
      c.Poke(address, BreakInstruction);
      break;
    case KernelLetter::Low:
      latchLow_ = argument;
      break;
    case KernelLetter::High:
      latchHigh_ = argument;
      break;
    case KernelLetter::Write:
      c.Poke(address, latchHigh_ << 16 | latchLow_);
      break;
    case KernelLetter::Run:
      Resume(address);
      break;
    case KernelLetter::Step:
      Step(address, std::nullopt);
      break;
    case KernelLetter::StepWord:
      Step(address, latchHigh_ << 16 | latchLow_);
      break;
    case KernelLetter::Stop:
      Restore();
      break;
    case KernelLetter::Probe:
      PutLong(ProbeSignature);
      PutLong(NativeKernelVersion | NativeKernelFeatures << 16);
      break;
    case KernelLetter::CogSums: {
      std::array<std::uint32_t, CogLongs> longs{};
      for (std::uint32_t a = 0; a < CogLongs; ++a) longs[a] = c.Peek(a);
      const std::uint32_t first = address / CogSumBlockLongs;
      const std::uint32_t blocks = (argument >> 9) == 0 ? CogSumBlocks : argument >> 9;
      for (std::uint32_t i = 0; i < blocks; ++i)
        PutLong(CogBlockSum(longs, static_cast<int>((first + i) % CogSumBlocks)));
      break;
    }
    case KernelLetter::CogLongs: {
      const std::uint32_t count = (argument >> 9) + 1;
      for (std::uint32_t i = 0; i < count; ++i) PutLong(c.Peek((address + i) & 0x1FFu));
      break;
    }
    case KernelLetter::HubBytes:
      for (std::uint32_t i = 0; i < latchLow_; ++i) output_.push_back(chip_.PeekHub(argument + i));
      break;
    case KernelLetter::Rate:
      RateCommand(argument);
      break;
  }
}

void DebugKernel::RateCommand(std::uint32_t argument) {
  const std::uint32_t index = argument & 0xFFu;
  if (argument & RateConfirmBit) {
    if (!confirmBy_ || index != rateIndex_) {
      FallBack();
      return;
    }
    confirmBy_.reset();
    PutLong(RateAnswer(RateConfirmed, index));
    return;
  }
  const std::uint32_t frequency = chip_.ClockFrequency();
  const bool can = index < LineRates.size() &&
                   frequency / static_cast<std::uint32_t>(LineRates[index]) >= NativeMinBitClocks;
  PutLong(RateAnswer(can ? RateTaken : RateRefused, index));
  if (!can) return;
  // The answer went at the old rate; what follows goes at the new one.
  sent_.insert(sent_.end(), output_.begin(), output_.end());
  output_.clear();
  rate_ = static_cast<std::uint32_t>(LineRates[index]);
  rateIndex_ = index;
  confirmBy_ = chip_.Now() + static_cast<std::uint64_t>(frequency) / 1000 * RateConfirmMs;
}

void DebugKernel::FallBack() {
  rate_ = StandardRate;
  confirmBy_.reset();
  frame_ = Frame::Idle;
}

std::vector<std::uint8_t> DebugKernel::TakeOutput() {
  std::vector<std::uint8_t> out = std::exchange(sent_, {});
  // What it sends at a rate other than the line's does not arrive as bytes.
  if (rate_ == lineRate_) out.insert(out.end(), output_.begin(), output_.end());
  output_.clear();
  return out;
}

void DebugKernel::Halt() {
  chip_.Hold(cogId_, true);
  CogUnderDebug().CancelWait();
  state_ = State::Halted;
}

void DebugKernel::Restore() {
  Halt();
  // A booted program's cog starts again from its hub image as it is now, as a COGINIT would.
  if (start_ == ProgramStart::Boot) image_ = chip_.HubImage(codeAddress_);
  // Where the program left the twelve longs the kernel's words go there, as on a board. Where it
  // did not, its own words stay: this kernel needs none of the cog, and a break ends the run by
  // itself.
  const bool room =
      std::all_of(image_.begin(), image_.begin() + KernelLongs, [](std::uint32_t w) { return w == 0; });
  if (room) {
    const auto kernel = KernelWords();
    std::copy(kernel.begin(), kernel.end(), image_.begin());
  }
  chip_.StartCog(cogId_, image_, par_, chip_.Now());
  Cog& c = CogUnderDebug();
  c.pc = UserProgramStart;
  c.trapBelow = room ? KernelLongs : 0;
  c.trapsBreaks = !room;
  c.breakReturn = Cog::NoAddress;
  chip_.Hold(cogId_, true);
}

// The kernel had the cog; it goes on from `address` at the present time.
void DebugKernel::TakeOver(std::uint32_t address) {
  Halt();
  Cog& c = CogUnderDebug();
  c.pc = address;
  c.Refetch();
  c.time = chip_.Now();
  c.stopRequested = false;
  c.breakReturn = Cog::NoAddress;
}

void DebugKernel::Resume(std::uint32_t address) {
  TakeOver(address);
  chip_.Hold(cogId_, false);
  state_ = State::Running;
  reportedPins_ = chip_.Pins();
}

void DebugKernel::Step(std::uint32_t address, std::optional<std::uint32_t> substitute) {
  TakeOver(address);
  if (substitute) {
    CogUnderDebug().StepWord(*substitute);
  } else {
    CogUnderDebug().Step();
  }
  // The cog stays held: a wait it entered is finished by the clock or by the pins.
  state_ = State::Stepping;
  Service();
}

std::optional<std::uint64_t> DebugKernel::StepDueAt() const {
  if (!found_ || state_ != State::Stepping || chip_.CogAt(cogId_).Waiting() != CogWait::None) {
    return std::nullopt;
  }
  return chip_.CogAt(cogId_).time;
}

void DebugKernel::Service() {
  for (ChipEvent e : chip_.TakeEvents()) {
    switch (e) {
      case ChipEvent::DebugCogStarted:
        Adopt();
        break;
      case ChipEvent::WatchedCogStopped:
        notes_.push_back("the program stopped the debugged cog (COGSTOP); it is held until \"p\" resets it");
        Halt();
        break;
      case ChipEvent::WatchedCogRestarted:
        notes_.push_back(
            "the program restarted the debugged cog (COGINIT); it is held until \"p\" resets it");
        Halt();
        break;
      case ChipEvent::Reboot:
        if (start_ == ProgramStart::Boot) {
          notes_.push_back("the program rebooted the chip (CLKSET reset); it boots again");
          Boot();
        } else {
          notes_.push_back("the program rebooted the chip (CLKSET reset); the cog is reset and halted");
          Restore();
        }
        break;
      case ChipEvent::ClockChanged:
        notes_.push_back("the program set the clock to " + std::to_string(chip_.ClockFrequency()) + " Hz");
        break;
    }
  }
  if (!found_) return;
  Cog& c = CogUnderDebug();
  if (state_ == State::Running && c.Trapped()) {
    Halt();
    Report(c.trapsBreaks ? c.breakReturn : c.ram[ReturnRegister] & 0x1FFu);
  } else if (state_ == State::Stepping && c.Waiting() == CogWait::None && chip_.Now() >= c.time) {
    Halt();
    Report(StepReportAddress);
  }
}

void DebugKernel::PinTick(std::uint64_t wallMilliseconds) {
  if (state_ != State::Running) return;
  const std::uint32_t pins = chip_.Pins();
  if (pins == reportedPins_) return;
  if (pinReported_ && wallMilliseconds - lastPinReport_ < PinReportMilliseconds) return;
  output_.insert(output_.end(), {ReportMark, PinMark, 0, 0});
  PutLong(pins);
  reportedPins_ = pins;
  lastPinReport_ = wallMilliseconds;
  pinReported_ = true;
}

void DebugKernel::Report(std::uint32_t address) {
  const std::uint32_t field = (address & 0x1FFu) << 2 | (CogUnderDebug().flags & 3u);
  output_.insert(output_.end(), {ReportMark, BreakMark, static_cast<std::uint8_t>(field),
                                 static_cast<std::uint8_t>(field >> 8)});
}

void DebugKernel::PutLong(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) output_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace virk::sim
