#include "sim/boot_rom.h"

#include <algorithm>
#include <cstdio>

namespace virk::sim {

namespace {

constexpr std::size_t LongBits = 32;

}  // namespace

BootRom::BootRom(std::int64_t now, BootRomTimes times, EepromFault fault)
    : times_(times), fault_(fault), replies_(boot::ChipHandshake()), last_(now) {}

std::vector<std::uint8_t> BootRom::Receive(std::span<const std::uint8_t> bytes, std::int64_t now) {
  std::vector<std::uint8_t> out;
  for (std::uint8_t byte : bytes) {
    if (phase_ == Phase::Done) break;
    last_ = now;
    switch (phase_) {
      case Phase::Handshake: {
        std::vector<int> bits;
        (void)boot::DecodeByte(byte, bits);
        for (int bit : bits) {
          if (bit != lfsr_.Next()) {
            Fail("the handshake did not match after " + std::to_string(handshakeBits_) + " bits");
            return out;
          }
          if (++handshakeBits_ == boot::HandshakeBits) {
            phase_ = Phase::Replies;
            break;
          }
        }
        break;
      }
      case Phase::Replies:
        // The chip answers each poll in its start bit, whatever the rest of the byte.
        out.push_back(replies_[replied_++]);
        if (replied_ == replies_.size()) phase_ = Phase::Command;
        break;
      case Phase::Command:
      case Phase::Length:
      case Phase::Image:
        (void)boot::DecodeByte(byte, bits_);
        TakeBits(now);
        break;
      case Phase::Acks:
        // A poll that comes before the answer is ready is not answered.
        if (acks_[acked_].ready > now) break;
        out.push_back(acks_[acked_].answer);
        if (acks_[acked_].answer == boot::Fail) {
          Finish();
          return out;
        }
        if (++acked_ == acks_.size()) Finish();
        break;
      case Phase::Done:
        break;
    }
  }
  return out;
}

void BootRom::TakeBits(std::int64_t now) {
  std::size_t used = 0;
  while (phase_ != Phase::Acks && phase_ != Phase::Done && bits_.size() - used >= LongBits) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < LongBits; ++i) value |= static_cast<std::uint32_t>(bits_[used + i]) << i;
    used += LongBits;
    if (phase_ == Phase::Command) {
      if (value > static_cast<std::uint32_t>(boot::Command::ProgramEepromRun)) {
        Fail("unknown command " + std::to_string(value));
        break;
      }
      command_ = static_cast<boot::Command>(value);
      if (command_ == boot::Command::Shutdown) {
        Finish();
        break;
      }
      phase_ = Phase::Length;
    } else if (phase_ == Phase::Length) {
      if (value == 0 || value > boot::ImageLongsMax) {
        Fail("image length of " + std::to_string(value) + " longs");
        break;
      }
      length_ = value;
      phase_ = Phase::Image;
    } else {
      for (int i = 0; i < 4; ++i) image_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
      if (image_.size() == 4u * length_) StartAcks(now);
    }
  }
  bits_.erase(bits_.begin(), bits_.begin() + static_cast<std::ptrdiff_t>(used));
}

void BootRom::StartAcks(std::int64_t now) {
  phase_ = Phase::Acks;
  hub_ = boot::HubAfterLoad(image_);
  const std::uint8_t sum = boot::HubChecksum(image_);
  if (sum != 0) {
    char text[64];
    std::snprintf(text, sizeof text, "checksum mismatch: hub RAM sums to $%02X", sum);
    failure_ = text;
    acks_.push_back({boot::Fail, now});
    return;
  }
  acks_.push_back({boot::Pass, now});
  if (!boot::ProgramsEeprom(command_)) return;
  const std::int64_t programmed = now + times_.eepromProgram;
  acks_.push_back({fault_ == EepromFault::Program ? boot::Fail : boot::Pass, programmed});
  if (fault_ == EepromFault::Program) {
    failure_ = "the EEPROM did not program";
    return;
  }
  acks_.push_back(
      {fault_ == EepromFault::Verify ? boot::Fail : boot::Pass, programmed + times_.eepromVerify});
  if (fault_ == EepromFault::Verify) failure_ = "the EEPROM did not verify";
}

void BootRom::Tick(std::int64_t now) {
  if (phase_ == Phase::Done) return;
  if (phase_ != Phase::Acks) {
    if (now - last_ > times_.silence) Fail("the host went quiet");
    return;
  }
  // A host that stops polling changes nothing: the chip goes on with what it found.
  if (now > std::max(last_, acks_.back().ready) + times_.silence) Finish();
}

void BootRom::Fail(std::string why) {
  failure_ = std::move(why);
  phase_ = Phase::Done;
  outcome_ = Outcome::Failed;
}

void BootRom::Finish() {
  phase_ = Phase::Done;
  if (!failure_.empty()) {
    outcome_ = Outcome::Failed;
  } else if (command_ == boot::Command::LoadRun || command_ == boot::Command::ProgramEepromRun) {
    outcome_ = Outcome::Run;
  } else {
    outcome_ = Outcome::Stopped;
  }
}

}  // namespace virk::sim
