#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/boot_loader.h"

namespace virk::sim {

// How long the ROM's loader waits, in milliseconds.
struct BootRomTimes {
  int silence = 100;         // a load that goes quiet this long is given up
  int eepromProgram = 1500;  // writing 32 KB in 64-byte pages
  int eepromVerify = 750;    // reading them back at 400 kHz
};

// A worn EEPROM, to show what the host makes of it.
enum class EepromFault : std::uint8_t { None, Program, Verify };

// The ROM's boot loader from the calibration pulse on, byte by byte: it checks the
// host's LFSR bits, answers the polls with its own and its version, takes the command
// and the image, sums hub RAM and answers the polls for the checksum and, for the
// EEPROM commands, for programming and verifying. Time is the caller's, in ms.
class BootRom {
 public:
  enum class Outcome : std::uint8_t {
    Loading,
    Run,      // the image is in hub RAM and boots
    Stopped,  // shut down: command 0, or the EEPROM programmed by command 2
    Failed,   // no image: the host was not one, went quiet, or the image failed
  };

  // The calibration pulse came at `now`.
  explicit BootRom(std::int64_t now, BootRomTimes times = {}, EepromFault fault = EepromFault::None);

  // Bytes from the host; returns the chip's answers.
  [[nodiscard]] std::vector<std::uint8_t> Receive(std::span<const std::uint8_t> bytes, std::int64_t now);
  // Ends the load when the host stays away too long.
  void Tick(std::int64_t now);

  Outcome LoadOutcome() const { return outcome_; }
  // Why a load failed, for the user.
  const std::string& FailureReason() const { return failure_; }
  boot::Command Command() const { return command_; }
  // How many of the host's LFSR bits matched so far.
  int HandshakeBits() const { return handshakeBits_; }
  // Hub RAM after the load (32 KB with the stack marks); what the EEPROM holds after
  // an EEPROM command.
  const std::vector<std::uint8_t>& Hub() const { return hub_; }

 private:
  enum class Phase : std::uint8_t { Handshake, Replies, Command, Length, Image, Acks, Done };
  // What the polls are answered with, in turn, and when each is ready.
  struct Ack {
    std::uint8_t answer;
    std::int64_t ready;
  };

  void TakeBits(std::int64_t now);
  void StartAcks(std::int64_t now);
  void Fail(std::string why);
  void Finish();

  BootRomTimes times_;
  EepromFault fault_;
  Phase phase_ = Phase::Handshake;
  Outcome outcome_ = Outcome::Loading;
  std::string failure_;
  boot::Lfsr lfsr_;
  std::vector<std::uint8_t> replies_;
  std::size_t replied_ = 0;
  int handshakeBits_ = 0;
  std::vector<int> bits_;
  boot::Command command_ = boot::Command::Shutdown;
  std::uint32_t length_ = 0;
  std::vector<std::uint8_t> image_;
  std::vector<std::uint8_t> hub_;
  std::vector<Ack> acks_;
  std::size_t acked_ = 0;
  std::int64_t last_ = 0;
};

}  // namespace virk::sim
