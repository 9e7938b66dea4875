#pragma once

#include <cstdint>
#include <vector>

#include "sim/boot_rom.h"
#include "sim/propeller.h"

namespace virk::sim {

inline constexpr int SclPin = 28;
inline constexpr int SdaPin = 29;

// The board's boot EEPROM on P28 (SCL) and P29 (SDA), both pulled up: 32 KB at device address
// $A0, written in pages of 64 bytes, each page busy for a write cycle after its stop, during which
// the EEPROM does not acknowledge its address. A worn one (`fault`) refuses the data bytes
// (Program) or keeps them wrong (Verify).
class I2cEeprom {
 public:
  static constexpr std::uint32_t Bytes = 0x8000;
  static constexpr std::uint32_t PageBytes = 64;
  static constexpr int WriteCycleUs = 3000;

  I2cEeprom(Propeller& chip, std::vector<std::uint8_t> contents, EepromFault fault);

  // The pins' levels changed at `now`.
  void OnPins(std::uint32_t pins, std::uint64_t now);
  const std::vector<std::uint8_t>& Contents() const { return memory_; }
  // True once a page write has been carried out.
  bool Written() const { return written_; }

 private:
  enum class State : std::uint8_t { Idle, Receiving, AckOut, Sending, MasterAck };
  void Drive(bool low);
  void ByteReceived(std::uint64_t now);
  void Commit(std::uint64_t now);

  Propeller& chip_;
  std::vector<std::uint8_t> memory_;
  EepromFault fault_;
  bool scl_ = true;
  bool sda_ = true;
  State state_ = State::Idle;
  int bits_ = 0;
  std::uint32_t shift_ = 0;
  int index_ = 0;  // bytes of this transfer so far: the device address, the address, the data
  bool ack_ = false;
  bool reading_ = false;
  std::uint32_t address_ = 0;
  std::vector<std::uint8_t> page_;
  std::uint32_t pageStart_ = 0;
  std::uint64_t busyUntil_ = 0;
  bool written_ = false;
};

}  // namespace virk::sim
