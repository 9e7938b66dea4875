#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "sim/propeller.h"

namespace virk::sim {

// The programming connector's serial line: the chip receives on P31 and sends on P30.
inline constexpr int ReceivePin = 31;
inline constexpr int TransmitPin = 30;
inline constexpr std::uint32_t LineBaud = 115200;

// A serial line at the pins, 8 data bits, no parity, 2 stop bits (or 1 toward the chip). Bytes
// for the chip become levels on the receive pin at the line's bit times in simulated time; levels
// the chip drives on the transmit pin become bytes again, sampled in the middle of each bit as a
// UART does.
class PinUart {
 public:
  // `alsoWatch` hears the pins' changes too (another device at the pins).
  explicit PinUart(Propeller& chip, std::uint32_t baud = LineBaud, int stopBits = 2,
                   Propeller::PinWatcher alsoWatch = {});
  PinUart(const PinUart&) = delete;
  PinUart& operator=(const PinUart&) = delete;
  ~PinUart();

  // The line's rate from the next byte on, each way.
  void SetBaud(std::uint32_t baud) { baud_ = baud > 0 ? baud : LineBaud; }
  [[nodiscard]] std::uint32_t Baud() const { return baud_; }
  // Bytes for the chip; they go out one after the other from now on, or, before the chip's side
  // of the line is up (no cog drives the transmit pin yet: the program is still booting), from
  // the moment it is.
  void Send(std::span<const std::uint8_t> bytes);
  // Runs the chip up to `until`, changing the receive pin at its bit times on the way.
  RunStop RunUntil(std::uint64_t until);
  // The next time the receive pin may change, while bytes for the chip are on their way.
  [[nodiscard]] std::optional<std::uint64_t> NextEdge() const;
  // Bytes the chip sent, complete with their stop bits.
  std::vector<std::uint8_t> TakeReceived();
  // Bytes whose stop bit came low (a break or a wrong bit time); they are dropped.
  std::uint64_t FramingErrors() const { return framingErrors_; }

 private:
  std::uint64_t BitClocks() const;
  void StartSending();
  void ApplyEdge();
  void OnPins(std::uint32_t pins, std::uint64_t now);
  void SampleUpTo(std::uint64_t time);

  Propeller& chip_;
  std::uint32_t baud_;
  int frameBits_;  // toward the chip: the start bit, 8 data bits and the stop bits

  // Toward the chip: the byte on the line, its bit in progress and when the next bit begins.
  std::deque<std::uint8_t> outgoing_;
  int sendBit_ = -1;  // -1: the line idles
  std::uint64_t sendEdge_ = 0;
  std::uint64_t sendBitClocks_ = 0;

  // From the chip.
  bool lineLevel_ = true;
  int receiveBit_ = -1;  // -1: waiting for a start bit
  std::uint64_t receiveStart_ = 0;
  std::uint64_t receiveBitClocks_ = 0;
  std::uint32_t receiveShift_ = 0;
  std::vector<std::uint8_t> received_;
  std::uint64_t receivedEnd_ = 0;  // the end of the last byte's second stop bit
  std::uint64_t framingErrors_ = 0;
};

}  // namespace virk::sim
