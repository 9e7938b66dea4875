#include "session/link/chip_loader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "asm/loader_source.h"
#include "core/commands.h"
#include "files/read_file.h"
#include "link/port_names.h"
#include "link/second_stage.h"
#include "session/link/link.h"
#include "session/session.h"
#include "spinc/compiler.h"

namespace virk {

namespace {

// The reset: DTR drops this long and rises again, as opening the port raises it, and the
// rise resets the board (RTS, held off, rises and drops). The ROM then wants the
// calibration pulse within its serial window.
constexpr int ResetPulseMs = 25;
constexpr int AfterResetMs = 100;
// The chip answers the handshake within 50 ms of its last poll; a USB adapter adds its
// latency in both directions.
constexpr int HandshakeAnswerMs = 50 + 150;
constexpr int PollEveryMs = 10;
// After the image has gone out on the wire: the sum takes the chip a moment, the EEPROM
// its page writes and the read back.
constexpr int ChecksumMs = 1000;
constexpr int ProgrammedMs = 5000;
constexpr int VerifiedMs = 2000;
// A booted image sets its clock (the crystal's PLL settles for 10 ms) before it starts
// the kernel; what comes before that is lost.
constexpr int BootSettleMs = 100;
// Longs a write; the progress moves on after each.
constexpr std::size_t ChunkLongs = 64;
// Large images have no room in an .eeprom beyond hub RAM; images are small anyway.
constexpr std::uintmax_t LargestImageFile = 64u << 10;

// The second stage: the loader boots (the image's clock settles) and answers Ready; it answers
// the image once the last byte is in; the EEPROM takes its page writes and its read back.
constexpr int ReadyMs = 300;
constexpr int HelloEveryMs = 5;
constexpr int StageAnswerMs = 200;
// The loader boots the image at the clock it ran at itself, with no crystal to settle: the image
// needs only the time to start its cogs (the kernel's among them).
constexpr int StageSettleMs = 20;
constexpr std::size_t StageChunkBytes = 4096;

using Outcome = Result<void, LoadError>;

Failure<LoadError> Fault(LoadFault fault, std::string text) { return {LoadError{fault, std::move(text)}}; }

Failure<LoadError> Lost(const std::string& port) {
  return Fault(LoadFault::PortLost,
               std::string(ComPortLostText) + ": " + port + " went away during the load");
}

// The loads speak 8N1, which the ROM takes as well as the kernel's 8N2, and one bit a byte
// faster; the line is the kernel's again, 115200 8N2, however the load ends. A device that
// cannot set it sends 8N2 throughout.
class LoadLine {
 public:
  explicit LoadLine(SerialDevice& port) : port_(port) {
    (void)port_.SetLineRate(StandardLineRate);
    (void)port_.SetStopBits(StopBits::One);
  }
  ~LoadLine() {
    (void)port_.SetLineRate(StandardLineRate);
    (void)port_.SetStopBits(StopBits::Two);
  }
  LoadLine(const LoadLine&) = delete;
  LoadLine& operator=(const LoadLine&) = delete;

 private:
  SerialDevice& port_;
};

// Reads and drops what came before: answers of the program the reset ends.
void Drain(SerialDevice& port) {
  std::uint8_t buffer[256];
  (void)port.WaitForInput(0);
  for (int waiting = port.BytesWaiting(); waiting > 0; waiting = port.BytesWaiting()) {
    if (port.Read(buffer, std::min<std::size_t>(sizeof buffer, static_cast<std::size_t>(waiting))) == 0)
      break;
  }
}

// Waits up to `ms` for input; a device that cannot wait sleeps the time away instead.
void Await(SerialDevice& port, Clock& clock, int ms) {
  const std::int64_t start = clock.NowMs();
  if (port.WaitForInput(ms) || port.BytesWaiting() > 0) return;
  const std::int64_t waited = clock.NowMs() - start;
  if (waited < ms) clock.SleepMs(static_cast<int>(ms - waited));
}

// Up to `count` bytes, as many as come by `deadline`.
std::vector<std::uint8_t> ReadBy(SerialDevice& port, Clock& clock, std::size_t count, std::int64_t deadline) {
  std::vector<std::uint8_t> got;
  std::uint8_t buffer[512];
  while (got.size() < count && !port.Lost()) {
    if (const int waiting = port.BytesWaiting(); waiting > 0) {
      const std::size_t want =
          std::min({sizeof buffer, count - got.size(), static_cast<std::size_t>(waiting)});
      const std::size_t n = port.Read(buffer, want);
      got.insert(got.end(), buffer, buffer + n);
      continue;
    }
    const std::int64_t left = deadline - clock.NowMs();
    if (left <= 0) break;
    Await(port, clock, static_cast<int>(std::min<std::int64_t>(left, PollEveryMs)));
  }
  return got;
}

// Polls until the chip answers one bit, or `deadline`. The chip speaks only when polled: what
// waits before the first poll answers none of them, and believing it would report a load that
// never happened.
std::optional<std::uint8_t> AwaitAnswer(SerialDevice& port, Clock& clock, std::int64_t deadline) {
  Drain(port);
  while (!port.Lost() && clock.NowMs() < deadline) {
    const std::uint8_t poll = boot::Poll;
    if (!port.Write(&poll, 1)) break;
    Await(port, clock, PollEveryMs);
    if (port.BytesWaiting() > 0) {
      std::uint8_t answer = 0;
      if (port.Read(&answer, 1) == 1) return answer;
    }
  }
  return std::nullopt;
}

Outcome Reset(SerialDevice& port, Clock& clock, ResetLines reset) {
  // A pseudo-terminal has no lines: the board there takes the pause before the
  // calibration pulse as its reset.
  (void)port.SetModemLine(ModemLine::Dtr, LineLevel::Off);
  if (reset == ResetLines::DtrAndRts) (void)port.SetModemLine(ModemLine::Rts, LineLevel::On);
  clock.SleepMs(ResetPulseMs);
  (void)port.SetModemLine(ModemLine::Dtr, LineLevel::On);
  if (reset == ResetLines::DtrAndRts) (void)port.SetModemLine(ModemLine::Rts, LineLevel::Off);
  clock.SleepMs(AfterResetMs);
  Drain(port);
  return {};
}

Outcome Handshake(SerialDevice& port, Clock& clock, const std::string& name) {
  const auto host = boot::HostHandshake();
  if (!port.Write(host.data(), host.size())) {
    if (port.Lost()) return Lost(name);
    return Fault(LoadFault::WriteFailed, "The loader's handshake could not be sent on " + name);
  }
  const auto expected = boot::ChipHandshake();
  const auto answer =
      ReadBy(port, clock, expected.size(), clock.NowMs() + WireMs(host.size()) + HandshakeAnswerMs);
  if (port.Lost()) return Lost(name);
  const std::size_t lfsr = boot::HandshakeBits;
  if (answer.size() < expected.size() ||
      !std::equal(expected.begin(), expected.begin() + lfsr, answer.begin())) {
    return Fault(LoadFault::NoChip,
                 "No Propeller chip found on " + name +
                     (answer.empty() ? ": nothing answered the loader's handshake"
                                     : ": the answer to the loader's handshake is not a chip's"));
  }
  int version = 0;
  for (int i = 0; i < boot::VersionBits; ++i) {
    const std::uint8_t bit = answer[lfsr + static_cast<std::size_t>(i)];
    if (bit != boot::BitByte(0) && bit != boot::BitByte(1)) {
      return Fault(LoadFault::NoChip,
                   "No Propeller chip found on " + name + ": its version bits are garbled");
    }
    version |= (bit & 1) << i;
  }
  if (version != boot::ChipVersion) {
    return Fault(LoadFault::WrongVersion, "The chip on " + name + " is of version " +
                                              std::to_string(version) +
                                              ", not a P8X32A (version 1); nothing was loaded");
  }
  return {};
}

// One acknowledgement: a pass, a failure with `refused`, or silence.
Outcome Acknowledged(SerialDevice& port, Clock& clock, const std::string& name, std::int64_t deadline,
                     LoadFault fault, const std::string& refused, const std::string& what) {
  const auto answer = AwaitAnswer(port, clock, deadline);
  if (port.Lost()) return Lost(name);
  if (!answer)
    return Fault(LoadFault::NoAcknowledgement, "No acknowledgement from the chip on " + name + " " + what);
  if (*answer != boot::Pass) return Fault(fault, refused);
  return {};
}

}  // namespace

std::int64_t WireMs(std::size_t bytes) {
  return static_cast<std::int64_t>((bytes * 11 * 1000 + 115199) / 115200);
}

boot::Command CommandFor(LoadTarget target) {
  switch (target) {
    case LoadTarget::Ram:
      return boot::Command::LoadRun;
    case LoadTarget::EepromRun:
      return boot::Command::ProgramEepromRun;
    case LoadTarget::EepromStop:
      return boot::Command::ProgramEepromStop;
  }
  return boot::Command::LoadRun;
}

Outcome LoadChip(SerialDevice& port, Clock& clock, const std::string& name,
                 std::span<const std::uint32_t> longs, boot::Command command, ResetLines reset,
                 const ProgressSink& progress) {
  auto tell = [&](LoadStage stage, std::size_t done = 0, std::size_t total = 0) {
    if (progress) progress({stage, done, total, {}});
  };
  const LoadLine line(port);
  tell(LoadStage::Reset);
  if (Outcome r = Reset(port, clock, reset); !r) return r;
  tell(LoadStage::Handshake);
  if (Outcome r = Handshake(port, clock, name); !r) return r;

  const auto load = boot::EncodeLoad(command, longs);
  // The command and the length first, then the longs in chunks.
  const std::size_t head = 2 * boot::LongBytes;
  const std::size_t chunk = ChunkLongs * boot::LongBytes;
  tell(LoadStage::Sending, 0, load.size());
  for (std::size_t at = 0; at < load.size();) {
    const std::size_t n = std::min(load.size() - at, at == 0 ? head : chunk);
    if (!port.Write(load.data() + at, n)) {
      if (port.Lost()) return Lost(name);
      return Fault(LoadFault::WriteFailed, "The port " + name + " did not take the image");
    }
    at += n;
    tell(LoadStage::Sending, at, load.size());
  }
  if (command == boot::Command::Shutdown) return {};

  // The writes return once the port holds the bytes; the wire still has them.
  tell(LoadStage::Checksum);
  const std::int64_t sent = clock.NowMs() + WireMs(load.size());
  if (Outcome r =
          Acknowledged(port, clock, name, sent + ChecksumMs, LoadFault::ChecksumRefused,
                       "The chip refused the image: hub RAM did not sum to the image's checksum, so it was "
                       "damaged on the way; nothing runs",
                       "after the image");
      !r) {
    return r;
  }
  if (boot::ProgramsEeprom(command)) {
    tell(LoadStage::Programming);
    if (Outcome r =
            Acknowledged(port, clock, name, clock.NowMs() + ProgrammedMs, LoadFault::EepromNotProgrammed,
                         "The EEPROM could not be programmed", "while programming the EEPROM");
        !r) {
      return r;
    }
    tell(LoadStage::Verifying);
    if (Outcome r = Acknowledged(port, clock, name, clock.NowMs() + VerifiedMs, LoadFault::EepromNotVerified,
                                 "The EEPROM failed to verify: it does not hold the image",
                                 "while verifying the EEPROM");
        !r) {
      return r;
    }
  }
  if (command != boot::Command::ProgramEepromStop) clock.SleepMs(BootSettleMs);
  tell(LoadStage::Done);
  return {};
}

namespace {

// Why the second stage was given up, for the fall-back's progress.
struct StageFault {
  std::string why;
};
using StageOutcome = Result<void, StageFault>;

// The next byte the loader answers by `deadline`, if any. Readys to hellos that were still on
// their way when the first Ready came are not answers.
std::optional<std::uint8_t> StageAnswer(SerialDevice& port, Clock& clock, std::int64_t deadline) {
  for (;;) {
    const auto got = ReadBy(port, clock, 1, deadline);
    if (got.empty()) return std::nullopt;
    if (got.front() != stage::Ready) return got.front();
  }
}

// One answer of the loader: `expected`, or a fault saying what came instead.
StageOutcome Expect(SerialDevice& port, Clock& clock, std::uint8_t expected, std::int64_t deadline,
                    const std::string& what) {
  const auto answer = StageAnswer(port, clock, deadline);
  if (!answer) return Failure{StageFault{"no answer " + what}};
  if (*answer != expected) {
    char text[8];
    std::snprintf(text, sizeof text, "$%02X", *answer);
    return Failure{StageFault{std::string("the answer ") + text + " " + what}};
  }
  return {};
}

// Ready from the loader: Hello until it comes, skipping what the line brings before.
StageOutcome AwaitReady(SerialDevice& port, Clock& clock) {
  const std::int64_t deadline = clock.NowMs() + ReadyMs;
  while (!port.Lost() && clock.NowMs() < deadline) {
    const std::uint8_t hello = stage::Hello;
    if (!port.Write(&hello, 1)) break;
    for (const std::uint8_t byte : ReadBy(port, clock, 64, clock.NowMs() + HelloEveryMs))
      if (byte == stage::Ready) return {};
  }
  return Failure{StageFault{"the second-stage loader did not answer at the fast rate"}};
}

}  // namespace

Outcome LoadChipFast(SerialDevice& port, Clock& clock, const std::string& name,
                     std::span<const std::uint32_t> image, std::span<const std::uint8_t> loader,
                     boot::Command command, ResetLines reset, const ProgressSink& progress) {
  auto tell = [&](LoadStage stage, std::size_t done = 0, std::size_t total = 0, std::string why = {}) {
    if (progress) progress({stage, done, total, std::move(why)});
  };
  // The header's clock: the loader runs at the clock the image runs at.
  const std::uint32_t frequency = image.empty() ? 0 : image[0];
  const auto mode = static_cast<std::uint8_t>(image.size() > 1 ? image[1] : 0);
  const auto fastest = stage::RateFor(frequency, mode);
  const LoadLine line(port);
  // The fastest rate both the chip's clock and the port can do, found before anything is sent.
  std::optional<std::uint32_t> rate;
  for (std::uint32_t r : stage::Rates) {
    if (!fastest || r > *fastest || !port.SetLineRate(static_cast<int>(r))) continue;
    rate = r;
    break;
  }
  (void)port.SetLineRate(StandardLineRate);
  std::vector<std::uint32_t> prepared;
  if (rate) {
    if (auto made = stage::PrepareLoader(loader, frequency, mode, *rate)) prepared = std::move(*made);
  }
  if (command == boot::Command::Shutdown || prepared.empty())
    return LoadChip(port, clock, name, image, command, reset, progress);

  tell(LoadStage::Reset);
  if (Outcome r = Reset(port, clock, reset); !r) return r;
  tell(LoadStage::Handshake);
  if (Outcome r = Handshake(port, clock, name); !r) return r;
  const auto load = boot::EncodeLoad(boot::Command::LoadRun, prepared);
  if (!port.Write(load.data(), load.size())) {
    if (port.Lost()) return Lost(name);
    return Fault(LoadFault::WriteFailed, "The port " + name + " did not take the image");
  }
  const std::int64_t sent = clock.NowMs() + stage::WireMs(load.size(), 115200);

  auto attempt = [&]() -> StageOutcome {
    const auto answer = AwaitAnswer(port, clock, sent + ChecksumMs);
    if (!answer || *answer != boot::Pass)
      return Failure{StageFault{"the chip did not take the second-stage loader"}};
    if (!port.SetLineRate(static_cast<int>(*rate)))
      return Failure{StageFault{"the port cannot be set to " + std::to_string(*rate) + " baud"}};
    if (StageOutcome r = AwaitReady(port, clock); !r) return r;
    const auto frame = stage::EncodeFrame(command, image);
    tell(LoadStage::Sending, 0, frame.size());
    for (std::size_t at = 0; at < frame.size();) {
      const std::size_t n = std::min(frame.size() - at, StageChunkBytes);
      if (!port.Write(frame.data() + at, n)) return Failure{StageFault{"the port did not take the image"}};
      at += n;
      tell(LoadStage::Sending, at, frame.size());
    }
    tell(LoadStage::Checksum);
    return Expect(port, clock, stage::Ok, clock.NowMs() + stage::WireMs(frame.size(), *rate) + StageAnswerMs,
                  "to the image");
  };
  if (StageOutcome r = attempt(); !r) {
    if (port.Lost()) return Lost(name);
    tell(LoadStage::FallBack, 0, 0, r.error().why);
    return LoadChip(port, clock, name, image, command, reset, progress);
  }
  if (boot::ProgramsEeprom(command)) {
    // The loader has the image; a fault from here on is the EEPROM's, which a load through the
    // ROM would meet again.
    tell(LoadStage::Programming);
    auto answer = StageAnswer(port, clock, clock.NowMs() + ProgrammedMs);
    if (!answer || *answer != stage::Programmed) {
      if (port.Lost()) return Lost(name);
      if (!answer)
        return Fault(LoadFault::NoAcknowledgement,
                     "No acknowledgement from the chip on " + name + " while programming the EEPROM");
      return Fault(LoadFault::EepromNotProgrammed, "The EEPROM could not be programmed");
    }
    tell(LoadStage::Verifying);
    answer = StageAnswer(port, clock, clock.NowMs() + VerifiedMs);
    if (!answer || *answer != stage::Verified) {
      if (port.Lost()) return Lost(name);
      if (!answer)
        return Fault(LoadFault::NoAcknowledgement,
                     "No acknowledgement from the chip on " + name + " while verifying the EEPROM");
      return Fault(LoadFault::EepromNotVerified, "The EEPROM failed to verify: it does not hold the image");
    }
  }
  if (command != boot::Command::ProgramEepromStop) clock.SleepMs(StageSettleMs);
  tell(LoadStage::Done);
  return {};
}

const Result<std::vector<std::uint8_t>, std::string>& SecondStageBinary() {
  static const Result<std::vector<std::uint8_t>, std::string> binary =
      []() -> Result<std::vector<std::uint8_t>, std::string> {
    const auto compiled = spinc::CompileText(pasm::LoaderSource(), std::string(pasm::LoaderFileName));
    if (!compiled) return Failure{compiled.error().Text()};
    return compiled->binary;
  }();
  return binary;
}

Outcome LoadImageIntoChip(Session& s, const std::string& path, LoadTarget target,
                          const ProgressSink& progress) {
  const FileContents file = ReadRegularFile(path, LargestImageFile);
  if (!file) return Fault(LoadFault::BadImage, file.error().Message(path));
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(file->data()), file->size());
  Outcome result = LoadBytesIntoChip(s, bytes, boot::ImageKindOf(path), path, target, progress);
  if (result) s.shell.lastChipImage = path;
  return result;
}

Outcome LoadBytesIntoChip(Session& s, std::span<const std::uint8_t> bytes, boot::ImageKind kind,
                          const std::string& name, LoadTarget target, const ProgressSink& progress) {
  const boot::ImageCheck image = boot::CheckImage(bytes, kind);
  if (!image) return Fault(LoadFault::BadImage, name + ": " + image.error());

  if (!s.debugger.client.Connected()) OpenLink(s);
  const std::string port = PortDevicePath(s.state);
  if (!s.debugger.client.Connected() || !s.services.clock) {
    return Fault(LoadFault::NoPort,
                 std::string(ComPortNotFoundText) + ": " + (port.empty() ? "no port chosen" : port));
  }
  // The ROM speaks at 115200; a kernel at a faster rate is reset with the chip.
  s.debugger.client.ForgetRate();
  // In CDC mode the adapter's RTS is not a line of the board.
  const ResetLines reset = s.ui.Checked(CmdCdcMode) ? ResetLines::Dtr : s.shell.chipReset;
  SerialDevice& device = *s.debugger.client.Device();
  const auto& loader = SecondStageBinary();
  Outcome result =
      s.shell.loadWay == LoadWay::SecondStage && loader
          ? LoadChipFast(device, *s.services.clock, port, image->longs, *loader, CommandFor(target), reset,
                         progress)
          : LoadChip(device, *s.services.clock, port, image->longs, CommandFor(target), reset, progress);
  if (!result && result.error().fault == LoadFault::PortLost) MarkLinkLost(s);
  return result;
}

}  // namespace virk
