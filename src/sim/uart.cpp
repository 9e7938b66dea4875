#include "sim/uart.h"

#include <algorithm>

namespace virk::sim {

namespace {

constexpr std::uint32_t ReceiveMask = 1u << ReceivePin;
constexpr std::uint32_t TransmitMask = 1u << TransmitPin;
// After the start bit and eight data bits.
constexpr int StopBit = 9;

}  // namespace

PinUart::PinUart(Propeller& chip, std::uint32_t baud, int stopBits, Propeller::PinWatcher alsoWatch)
    : chip_(chip), baud_(baud), frameBits_(StopBit + stopBits) {
  // The line idles high, from the chip's side as from ours: a transmit pin no cog drives reads
  // high through the adapter's pull-up.
  chip_.SetExternalInputs(chip_.ExternalInputs() | ReceiveMask | TransmitMask);
  lineLevel_ = (chip_.Pins() & TransmitMask) != 0;
  chip_.WatchPins([this, also = std::move(alsoWatch)](std::uint32_t pins, std::uint64_t now) {
    OnPins(pins, now);
    if (also) also(pins, now);
  });
}

PinUart::~PinUart() { chip_.WatchPins({}); }

std::uint64_t PinUart::BitClocks() const {
  return std::max<std::uint64_t>(1, (chip_.ClockFrequency() + baud_ / 2) / baud_);
}

void PinUart::Send(std::span<const std::uint8_t> bytes) {
  outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
  StartSending();
}

void PinUart::StartSending() {
  if (sendBit_ >= 0 || outgoing_.empty() || (chip_.DrivenPins() & TransmitMask) == 0) return;
  sendBit_ = 0;
  // A host answers a byte once it has it whole, stop bits and all; the simulated host would
  // otherwise answer within the chip's last stop bit.
  sendEdge_ = std::max({sendEdge_, chip_.Now(), receivedEnd_});
}

std::optional<std::uint64_t> PinUart::NextEdge() const {
  if (sendBit_ < 0) return std::nullopt;
  return sendEdge_;
}

// Puts bit `sendBit_` of the byte in front on the receive pin and moves on to the next bit.
void PinUart::ApplyEdge() {
  if (sendBit_ == 0) sendBitClocks_ = BitClocks();  // a byte keeps the bit time it began with
  const std::uint32_t frame = (std::uint32_t{outgoing_.front()} | 0x300u) << 1;
  const bool level = (frame >> sendBit_) & 1u;
  const std::uint32_t inputs = chip_.ExternalInputs();
  chip_.SetExternalInputs(level ? inputs | ReceiveMask : inputs & ~ReceiveMask);
  sendEdge_ += sendBitClocks_;
  if (++sendBit_ == frameBits_) {
    outgoing_.pop_front();
    sendBit_ = -1;
    StartSending();
  }
}

RunStop PinUart::RunUntil(std::uint64_t until) {
  for (;;) {
    if (sendBit_ >= 0 && sendEdge_ <= until) {
      if (sendEdge_ > chip_.Now()) {
        const RunStop stop = chip_.RunUntil(sendEdge_);
        if (stop != RunStop::Reached) return stop;
      }
      ApplyEdge();
      continue;
    }
    const RunStop stop = chip_.RunUntil(until);
    SampleUpTo(chip_.Now());
    StartSending();
    return stop;
  }
}

void PinUart::OnPins(std::uint32_t pins, std::uint64_t now) {
  const bool level = (pins & TransmitMask) != 0;
  if (level == lineLevel_) return;
  SampleUpTo(now);
  lineLevel_ = level;
  if (receiveBit_ < 0 && !level) {
    receiveBit_ = 0;
    receiveStart_ = now;
    receiveBitClocks_ = BitClocks();
    receiveShift_ = 0;
  }
}

// Takes the samples due before `time` (at the middle of each bit) with the level the line has had
// since its last change.
void PinUart::SampleUpTo(std::uint64_t time) {
  while (receiveBit_ >= 0) {
    const std::uint64_t sample =
        receiveStart_ + receiveBitClocks_ * static_cast<std::uint64_t>(receiveBit_) + receiveBitClocks_ / 2;
    if (sample > time) return;
    if (receiveBit_ == 0) {
      if (lineLevel_) {  // a glitch, not a start bit
        receiveBit_ = -1;
        return;
      }
    } else if (receiveBit_ < StopBit) {
      receiveShift_ |= std::uint32_t{lineLevel_} << (receiveBit_ - 1);
    } else {
      if (lineLevel_) {
        received_.push_back(static_cast<std::uint8_t>(receiveShift_));
        receivedEnd_ = receiveStart_ + receiveBitClocks_ * static_cast<std::uint64_t>(frameBits_);
      } else {
        ++framingErrors_;
      }
      // The second stop bit is not waited for: a receiver is ready for the next start bit now.
      receiveBit_ = -1;
      return;
    }
    ++receiveBit_;
  }
}

std::vector<std::uint8_t> PinUart::TakeReceived() { return std::exchange(received_, {}); }

}  // namespace virk::sim
