// The kernel's exchanges over the serial device: each waits for its answer as
// long as the answer may take and no longer.
#include "debugger/kernel_client.h"

#include <algorithm>

namespace virk {

namespace {

// The longest each answer may take; an answer that is complete ends the wait sooner.
constexpr int DumpWaitMs = 250;
constexpr int HubWaitMs = 150;
constexpr int InfoWaitMs = 50;
constexpr int DumpBytes = 4 * CogLongs;
constexpr int InfoBytes = 4;
// A kernel that answers the probe does so within a few bytes' time; one that stays
// silent costs no more than this, once a load.
constexpr int ProbeWaitMs = 20;
// The extensions' reads: the wire time of the answer at 115200 and a margin for the
// adapter's latency.
constexpr int ReadWaitBaseMs = 40;
// A line that has brought nothing for this long after junk has ended it; no more
// rounds than this are spent on a line that never stops.
constexpr int QuietMs = 2;
constexpr int JunkRounds = 64;
constexpr int ReadWaitMs(int bytes) { return ReadWaitBaseMs + bytes / 10; }
// What the kernel spends reading the cog for its sums, with room for a slow host.
constexpr int SumWaitMs = 20;
// The rate's answers: one long, at most a few bytes' time away on any line.
constexpr int RateWaitMs = 30;
// Past the kernel's own wait for a confirmation: it has given up the rate by then.
constexpr int RateGivenUpMs = RateConfirmMs + 10;
// A byte that a kernel at a faster rate hears as a broken frame (five bit times low at 115200
// are ten or more of its bits, stop bit included), and that one at 115200 takes for noise.
constexpr std::uint8_t BreakingByte = 0xF0;
constexpr int BrokenFrameMs = 5;
// 511 full longs and most of the last one: enough to call it a dump.
constexpr int DumpAcceptBytes = 2044;
// An answer still coming when its time is up is a slow line's (a simulated board on a
// loaded host, an adapter that holds bytes back), not a short one: it is waited for
// while each byte follows the last within StillComingMs, for at most LateBounds times
// the answer's own time more. Taken whole, no tail of it is left to be read as a report.
constexpr int StillComingMs = 50;
constexpr int LateBounds = 3;

}  // namespace

void KernelClient::SetFault(LinkFault fault) {
  const LinkFault before = fault_;
  fault_ = fault;
  if (fault == LinkFault::None && before == LinkFault::None) return;
  if (observer_) observer_->LinkFaultChanged(before, fault);
}

void KernelClient::Attach(std::unique_ptr<SerialDevice> device) {
  device_ = std::move(device);
  features_ = {};
  lineRate_ = StandardLineRate;
  SetFault(LinkFault::None);
}

void KernelClient::Detach() {
  device_.reset();
  features_ = {};
  lineRate_ = StandardLineRate;
  SetFault(LinkFault::None);
}

void KernelClient::MarkLost() {
  device_.reset();
  features_ = {};
  lineRate_ = StandardLineRate;
  if (observer_) observer_->LinkLost();
  SetFault(LinkFault::Lost);
}

bool KernelClient::RefusedForLoss() {
  if (fault_ != LinkFault::Lost) return false;
  SetFault(LinkFault::Lost);
  return true;
}

void KernelClient::DropIfLost() {
  if (device_ && device_->Lost()) MarkLost();
}

int KernelClient::BytesWaiting() {
  if (!device_) return 0;
  const int count = device_->BytesWaiting();
  DropIfLost();
  return device_ ? count : 0;
}

bool KernelClient::Write(const std::uint8_t* data, std::size_t count) {
  if (!device_) return false;
  const bool written = device_->Write(data, count);
  if (written && fault_ == LinkFault::NotResponding) SetFault(LinkFault::None);
  if (!written && device_->WriteTimedOut()) SetFault(LinkFault::NotResponding);
  DropIfLost();
  return written;
}

void KernelClient::Read(std::uint8_t* buffer, std::size_t count) {
  if (!device_) return;
  (void)device_->Read(buffer, count);
  DropIfLost();
}

bool KernelClient::WaitForInput(int ms) {
  if (!device_) return false;
  Clock* clock = services_.clock;
  const std::int64_t end = clock ? clock->NowMs() + ms : 0;
  if (device_->WaitForInput(ms)) return true;
  if (const std::int64_t rest = clock ? end - clock->NowMs() : 0; rest > 0)
    clock->SleepMs(static_cast<int>(rest));
  return false;
}

void KernelClient::Flush() {
  const int waiting = BytesWaiting();
  if (waiting > 0) Read(io_.data(), static_cast<std::size_t>(std::min(waiting, IoBufferBytes)));
}

// Blocks on the port until `answerBytes` are waiting, or `boundMs` have passed and
// the answer is no longer coming (see StillComingMs), and returns what is waiting
// then. Every answer has a known length, so a complete one ends the wait at once;
// bytes that still come after it are dropped by the next exchange's flush instead of
// being taken for its answer.
int KernelClient::AwaitAnswer(int answerBytes, int boundMs) {
  Clock* clock = services_.clock;
  if (!clock) return BytesWaiting();
  const std::int64_t end = clock->NowMs() + boundMs;
  const std::int64_t lastEnd = end + static_cast<std::int64_t>(LateBounds) * boundMs;
  std::int64_t lastArrival = clock->NowMs();
  int waiting = BytesWaiting();
  while (device_ && waiting < answerBytes) {
    const std::int64_t now = clock->NowMs();
    const std::int64_t until = now < end ? end : std::min(lastEnd, lastArrival + StillComingMs);
    const std::int64_t left = until - now;
    if (left <= 0) break;
    // An incomplete answer waits on to its time, and past it while it still comes. A
    // clock that does not run ends it too.
    if (!WaitForInput(static_cast<int>(left)) && clock->NowMs() < until) break;
    const int came = BytesWaiting();
    if (came > waiting) lastArrival = clock->NowMs();
    waiting = came;
  }
  return BytesWaiting();
}

LinkResult<void> KernelClient::Send(KernelLetter letter, std::uint32_t argument) {
  if (!device_) return Failure(LinkError{});
  if (letter == KernelLetter::Break || letter == KernelLetter::Write) written_.set(argument & (CogLongs - 1));
  const KernelCommand frame = EncodeKernelCommand(letter, argument);
  std::copy(frame.begin(), frame.end(), io_.begin());
  (void)Write(io_.data(), frame.size());
  return {};
}

LinkResult<void> KernelClient::SendControl(ControlByte value) {
  if (!device_) return Failure(LinkError{});
  io_[0] = static_cast<std::uint8_t>(value);
  (void)Write(io_.data(), 1);
  return {};
}

LinkResult<void> KernelClient::LoadLong(std::uint32_t value) {
  (void)Send(KernelLetter::Low, value & 0xFFFFu);
  return Send(KernelLetter::High, (value >> 16) & 0xFFFFu);
}

LinkResult<void> KernelClient::StepWord(int address, std::uint32_t word) {
  (void)LoadLong(word);
  return Send(KernelLetter::StepWord, static_cast<std::uint32_t>(address));
}

LinkResult<void> KernelClient::WriteLong(int address, std::uint32_t value) {
  (void)LoadLong(value);
  return Send(KernelLetter::Write, static_cast<std::uint32_t>(address));
}

// One request and its answer: the flush, the command, the wait, then the read of
// readBytes into the io buffer (all that came, for 0). Short of acceptBytes is a
// short answer; a device that goes on the way is no link.
LinkResult<void> KernelClient::Exchange(const Answer& answer, KernelLetter letter, std::uint32_t argument) {
  if (!device_) return Failure(LinkError{});
  // Junk of an earlier answer may still be coming: it is dropped until the line is
  // quiet. A line without junk costs no wait.
  for (int round = 0; round < JunkRounds && device_ && BytesWaiting() > 0; ++round) {
    Flush();
    (void)WaitForInput(QuietMs);
  }
  (void)Send(letter, argument);
  const int waiting = AwaitAnswer(answer.bytes, answer.boundMs);
  if (!device_) return Failure(LinkError{});
  if (waiting < answer.acceptBytes) {
    // A faster line that loses bytes is not kept.
    FallBack();
    return Failure(LinkError{LinkErrorKind::ShortAnswer, waiting});
  }
  Read(io_.data(),
       static_cast<std::size_t>(answer.readBytes > 0 ? answer.readBytes : std::min(waiting, IoBufferBytes)));
  if (!device_) return Failure(LinkError{});
  return {};
}

LinkResult<CogWords> KernelClient::Dump() {
  const bool fast = lineRate_ != StandardLineRate;
  // Bytes after the first 2048 are dropped with the read.
  if (LinkResult<void> done = Exchange({DumpBytes, DumpWaitMs, DumpAcceptBytes, 0}, KernelLetter::Dump, 0);
      !done) {
    // A faster line that lost bytes has fallen back: the dump is taken again at 115200.
    if (fast && device_ && lineRate_ == StandardLineRate) return Dump();
    return Failure(done.error());
  }
  CogWords words{};
  for (std::size_t a = 0; a < words.size(); ++a) words[a] = LittleEndianLong(&io_[4 * a]);
  // A faster line may change a byte and keep the length: the kernel's sums tell. One that
  // does not add up is taken again at the standard rate.
  if (lineRate_ != StandardLineRate && !DumpAddsUp(words)) {
    FallBack();
    return Dump();
  }
  written_.reset();
  return words;
}

bool KernelClient::DumpAddsUp(const CogWords& words) {
  if (!features_.Has(KernelFeature::CogSums)) return true;
  const LinkResult<std::array<std::uint32_t, CogSumBlocks>> sums = CogSums();
  if (!sums) return false;
  for (int block = 0; block < CogSumBlocks; ++block)
    if (CogBlockSum(words, block) != (*sums)[static_cast<std::size_t>(block)]) return false;
  return true;
}

std::optional<std::uint32_t> KernelClient::RateExchange(std::uint32_t argument, int boundMs) {
  if (!Exchange({4, boundMs, 4, 4}, KernelLetter::Rate, argument)) return std::nullopt;
  return LittleEndianLong(io_.data());
}

int KernelClient::NegotiateRate(int most) {
  if (!device_ || !features_.Has(KernelFeature::Rates) || lineRate_ != StandardLineRate) return lineRate_;
  for (std::size_t i = 0; i < LineRates.size() && device_; ++i) {
    const int rate = LineRates[i];
    const auto index = static_cast<std::uint32_t>(i);
    if (most > 0 && rate > most) continue;
    const std::optional<std::uint32_t> answer = RateExchange(index, RateWaitMs);
    if (answer == RateAnswer(RateRefused, index)) continue;  // too fast for the kernel's clock
    if (answer != RateAnswer(RateTaken, index)) return lineRate_;
    if (!device_->SetLineRate(rate)) {
      // The adapter cannot: the kernel waits for a confirmation in vain and gives the rate up.
      if (services_.clock) services_.clock->SleepMs(RateGivenUpMs);
      Flush();
      continue;
    }
    lineRate_ = rate;
    if (RateExchange(index | RateConfirmBit, RateWaitMs) == RateAnswer(RateConfirmed, index)) return rate;
    FallBack();
    return lineRate_;
  }
  return lineRate_;
}

void KernelClient::FallBack() {
  if (!device_ || lineRate_ == StandardLineRate) return;
  lineRate_ = StandardLineRate;
  (void)device_->SetLineRate(StandardLineRate);
  io_[0] = BreakingByte;
  (void)Write(io_.data(), 1);
  if (services_.clock) services_.clock->SleepMs(BrokenFrameMs);
  Flush();
}

void KernelClient::ForgetRate() {
  if (!device_ || lineRate_ == StandardLineRate) return;
  lineRate_ = StandardLineRate;
  (void)device_->SetLineRate(StandardLineRate);
}

LinkResult<HubBlockData> KernelClient::ReadHub(std::uint32_t address) {
  if (LinkResult<void> done =
          Exchange({HubBlockBytes, HubWaitMs, HubBlockBytes, HubBlockBytes}, KernelLetter::HubBlock, address);
      !done)
    return Failure(done.error());
  HubBlockData block{};
  std::copy_n(io_.begin(), HubBlockBytes, block.begin());
  return block;
}

LinkResult<std::uint32_t> KernelClient::Info() {
  if (LinkResult<void> done = Exchange({InfoBytes, InfoWaitMs, InfoBytes, InfoBytes}, KernelLetter::Info, 0);
      !done)
    return Failure(done.error());
  return LittleEndianLong(io_.data());
}

KernelFeatures KernelClient::Probe() {
  features_ = {};
  if (LinkResult<void> done = Exchange({ProbeAnswerBytes, ProbeWaitMs, ProbeAnswerBytes, ProbeAnswerBytes},
                                       KernelLetter::Probe, ProbeArgument);
      !done)
    return features_;
  if (LittleEndianLong(io_.data()) != ProbeSignature) return features_;
  const std::uint32_t second = LittleEndianLong(&io_[4]);
  features_.version = static_cast<int>(second & 0xFFFFu);
  features_.bits = second >> 16;
  return features_;
}

LinkResult<std::vector<std::uint32_t>> KernelClient::ReadCog(int address, int count) {
  count = std::clamp(count, 1, MaxCogLongsRead);
  const int bytes = 4 * count;
  if (LinkResult<void> done = Exchange({bytes, ReadWaitMs(bytes), bytes, bytes}, KernelLetter::CogLongs,
                                       CogReadArgument(address, count));
      !done)
    return Failure(done.error());
  std::vector<std::uint32_t> longs(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < longs.size(); ++i) longs[i] = LittleEndianLong(&io_[4 * i]);
  return longs;
}

LinkResult<std::vector<std::uint8_t>> KernelClient::ReadHubBytes(std::uint32_t address, int count) {
  count = std::clamp(count, 1, IoBufferBytes);
  if (!device_) return Failure(LinkError{});
  (void)Send(KernelLetter::Low, static_cast<std::uint32_t>(count));
  if (LinkResult<void> done =
          Exchange({count, ReadWaitMs(count), count, count}, KernelLetter::HubBytes, address);
      !done)
    return Failure(done.error());
  return std::vector<std::uint8_t>(io_.begin(), io_.begin() + count);
}

LinkResult<std::array<std::uint32_t, CogSumBlocks>> KernelClient::CogSums() {
  const int bytes = 4 * CogSumBlocks;
  // The kernel reads the whole cog for them: a dump's time on the chip, a tenth of its bytes.
  if (LinkResult<void> done =
          Exchange({bytes, ReadWaitMs(bytes) + SumWaitMs, bytes, bytes}, KernelLetter::CogSums, 0);
      !done)
    return Failure(done.error());
  std::array<std::uint32_t, CogSumBlocks> sums{};
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = LittleEndianLong(&io_[4 * i]);
  return sums;
}

LinkResult<std::vector<std::uint32_t>> KernelClient::CogSumRun(int first, int blocks) {
  blocks = std::clamp(blocks, 1, CogSumBlocks);
  const int bytes = 4 * blocks;
  // The kernel reads those blocks only: their share of the whole cog's time.
  const int waitMs = ReadWaitMs(bytes) + (SumWaitMs * blocks + CogSumBlocks - 1) / CogSumBlocks;
  if (LinkResult<void> done =
          Exchange({bytes, waitMs, bytes, bytes}, KernelLetter::CogSums, CogSumsArgument(first, blocks));
      !done)
    return Failure(done.error());
  std::vector<std::uint32_t> sums(static_cast<std::size_t>(blocks));
  for (std::size_t i = 0; i < sums.size(); ++i) sums[i] = LittleEndianLong(&io_[4 * i]);
  return sums;
}

std::uint32_t KernelClient::ReadLong() {
  std::uint8_t* bytes = io_.data();
  bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0;
  Read(bytes, 4);
  return LittleEndianLong(bytes);
}

Report KernelClient::ReadReport() {
  if (!device_ || BytesWaiting() <= 3) return {};
  Report report = DecodeReport(ReadLong());
  if (!device_) return {};  // the device went away during the read
  if (report.kind == ReportKind::Pin) report.ina = ReadLong();
  return report;
}

}  // namespace virk
