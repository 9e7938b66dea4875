/*
 * Plays the EEPROM's side of the I2C bus from pin changes alone. OnPins compares the levels with
 * the last ones and moves a state machine: bits are read when SCL rises, and SDA is changed when
 * SCL falls. ByteReceived takes the device address, the two address bytes and then data, which
 * waits in page_ until a stop or a new start has Commit write it to memory_.
 */
#include "sim/i2c_eeprom.h"

namespace virk::sim {

namespace {

constexpr std::uint32_t SclMask = 1u << SclPin;
constexpr std::uint32_t SdaMask = 1u << SdaPin;
constexpr std::uint32_t DeviceAddress = 0xA0;

}  // namespace

I2cEeprom::I2cEeprom(Propeller& chip, std::vector<std::uint8_t> contents, EepromFault fault)
    : chip_(chip), memory_(std::move(contents)), fault_(fault) {
  // Shorter contents are filled up with $FF, the erased value; longer ones are cut.
  memory_.resize(Bytes, 0xFF);
  chip_.SetExternalInputs(chip_.ExternalInputs() | SclMask | SdaMask);
}

// Only SDA's bit changes, since other devices share the external inputs. Not low means released to
// the pull-up.
void I2cEeprom::Drive(bool low) {
  const std::uint32_t inputs = chip_.ExternalInputs();
  chip_.SetExternalInputs(low ? inputs & ~SdaMask : inputs | SdaMask);
}

void I2cEeprom::OnPins(std::uint32_t pins, std::uint64_t now) {
  const bool scl = (pins & SclMask) != 0;
  const bool sda = (pins & SdaMask) != 0;
  const bool sclRose = scl && !scl_;
  const bool sclFell = !scl && scl_;
  const bool sdaRose = sda && !sda_;
  const bool sdaFell = !sda && sda_;
  scl_ = scl;
  sda_ = sda;
  if (scl && !sclRose) {
    // SDA moving while SCL is high: a start or a stop.
    if (sdaFell) {
      // From the fourth byte on there may be data to write. A start leaves address_ alone, so a
      // read can follow the write that set its address.
      if (state_ == State::Receiving && index_ >= 3) Commit(now);
      Drive(false);
      state_ = State::Receiving;
      bits_ = 0;
      shift_ = 0;
      index_ = 0;
    } else if (sdaRose) {
      if (state_ == State::Receiving && index_ >= 3) Commit(now);
      Drive(false);
      state_ = State::Idle;
    }
    return;
  }
  if (sclRose) {
    if (state_ == State::Receiving) {
      shift_ = shift_ << 1 | (sda ? 1u : 0u);
      ++bits_;
    } else if (state_ == State::MasterAck) {
      ack_ = !sda;
    }
    return;
  }
  if (!sclFell) return;
  switch (state_) {
    case State::Receiving:
      // The byte is taken on the fall after its eighth bit, so that the acknowledge is on SDA
      // before the ninth clock rises. The fall right after a start finds no bits and does nothing.
      if (bits_ == 8) ByteReceived(now);
      break;
    case State::AckOut:
      Drive(false);
      bits_ = 0;
      shift_ = 0;
      if (reading_) {
        state_ = State::Sending;
        Drive((memory_[address_] & 0x80u) == 0);
      } else {
        state_ = State::Receiving;
      }
      break;
    case State::Sending:
      // Bit 7 went out on entering this state. For $A5, bits_ becomes 1 and the shift brings bit
      // 6, a 0, into place, so SDA is pulled low.
      if (++bits_ < 8) {
        Drive(((memory_[address_] << bits_) & 0x80u) == 0);
      } else {
        Drive(false);
        state_ = State::MasterAck;
      }
      break;
    case State::MasterAck:
      if (!ack_) {
        state_ = State::Idle;
        break;
      }
      address_ = (address_ + 1) % Bytes;
      bits_ = 0;
      state_ = State::Sending;
      Drive((memory_[address_] & 0x80u) == 0);
      break;
    case State::Idle:
      break;
  }
}

void I2cEeprom::ByteReceived(std::uint64_t now) {
  const auto byte = static_cast<std::uint8_t>(shift_);
  bool acknowledge = true;
  if (index_ == 0) {
    // Busy writing a page, the EEPROM answers nobody.
    acknowledge = (byte & 0xFEu) == DeviceAddress && now >= busyUntil_;
    reading_ = (byte & 1u) != 0;
    page_.clear();
  } else if (index_ == 1) {
    address_ = (address_ & 0xFFu) | (std::uint32_t{byte} & 0x7Fu) << 8;
  } else if (index_ == 2) {
    address_ = (address_ & 0x7F00u) | byte;
    pageStart_ = address_;
  } else {
    acknowledge = fault_ != EepromFault::Program;
    if (acknowledge) page_.push_back(byte);
  }
  ++index_;
  // SDA stays high as the refusal, and everything up to the next start is ignored.
  if (!acknowledge) {
    state_ = State::Idle;
    return;
  }
  Drive(true);
  state_ = State::AckOut;
}

void I2cEeprom::Commit(std::uint64_t now) {
  if (page_.empty()) return;
  // Within a page the address wraps; a worn cell keeps a bit wrong.
  const std::uint32_t base = pageStart_ & ~(PageBytes - 1);
  for (std::size_t i = 0; i < page_.size(); ++i) {
    const std::uint32_t at = base + (pageStart_ + static_cast<std::uint32_t>(i)) % PageBytes;
    memory_[at] = fault_ == EepromFault::Verify ? static_cast<std::uint8_t>(page_[i] ^ 0x01u) : page_[i];
  }
  page_.clear();
  written_ = true;
  // At 80 MHz this is 80 * 3000 = 240,000 clocks, during which ByteReceived refuses the device
  // address.
  busyUntil_ = now + static_cast<std::uint64_t>(chip_.ClockFrequency()) / 1'000'000 * WriteCycleUs;
}

}  // namespace virk::sim
