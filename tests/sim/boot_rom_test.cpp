#include "sim/boot_rom.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "link/boot_loader.h"
#include "sim/spin_image.h"

namespace virk::sim {
namespace {

using boot::Command;
using Outcome = BootRom::Outcome;

std::vector<std::uint32_t> Longs(std::vector<std::uint8_t> bytes) {
  bytes.resize((bytes.size() + 3) / 4 * 4, 0);
  std::vector<std::uint32_t> longs(bytes.size() / 4);
  for (std::size_t i = 0; i < longs.size(); ++i) {
    longs[i] = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16 |
               static_cast<std::uint32_t>(bytes[4 * i + 3]) << 24;
  }
  return longs;
}

// The host's side in one go: reset already done, calibration on, the handshake, the load.
struct Session {
  BootRom rom;
  std::vector<std::uint8_t> answers;
  std::int64_t now = 0;

  explicit Session(EepromFault fault = EepromFault::None) : rom(0, BootRomTimes{}, fault) {}
  void Send(const std::vector<std::uint8_t>& bytes) {
    const auto out = rom.Receive(bytes, now);
    answers.insert(answers.end(), out.begin(), out.end());
  }
  void Handshake() {
    const auto host = boot::HostHandshake();
    Send(std::vector<std::uint8_t>(host.begin() + 1, host.end()));  // the calibration made the ROM
  }
  // Polls every 10 ms until an answer comes or `ms` pass.
  std::optional<std::uint8_t> Poll(int ms) {
    for (int waited = 0; waited <= ms; waited += 10, now += 10) {
      rom.Tick(now);
      const std::size_t before = answers.size();
      Send({boot::Poll});
      if (answers.size() > before) return answers.back();
    }
    return std::nullopt;
  }
};

TEST(BootRom, AnswersTheHandshakeWithItsLfsrBitsAndVersion) {
  Session s;
  s.Handshake();
  EXPECT_EQ(s.answers, boot::ChipHandshake(1));
  EXPECT_EQ(s.rom.HandshakeBits(), 250);
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Loading);
}

TEST(BootRom, AWrongHandshakeIsNoHostAndGetsNoAnswer) {
  Session s;
  auto host = boot::HostHandshake();
  host[100] ^= 1;  // one bit of the LFSR wrong
  s.Send(std::vector<std::uint8_t>(host.begin() + 1, host.end()));
  EXPECT_TRUE(s.answers.empty());
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Failed);
  EXPECT_EQ(s.rom.HandshakeBits(), 99);
}

TEST(BootRom, LoadsRamChecksTheSumAndRuns) {
  Session s;
  s.Handshake();
  const auto image = test::MakeSpinImage({0xA0BC0E01, 0x5C7C0000});
  s.Send(boot::EncodeLoad(Command::LoadRun, Longs(image)));
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Loading);
  EXPECT_EQ(s.Poll(100), boot::Pass);
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Run);
  ASSERT_EQ(s.rom.Hub().size(), 0x8000u);
  EXPECT_EQ(std::vector<std::uint8_t>(s.rom.Hub().begin(), s.rom.Hub().begin() + 16),
            std::vector<std::uint8_t>(image.begin(), image.begin() + 16));
  const std::uint32_t dbase = image[10] | image[11] << 8;
  EXPECT_EQ(s.rom.Hub()[dbase - 2], 0xF9);  // the stack marks
}

TEST(BootRom, ACorruptImageFailsTheChecksum) {
  Session s;
  s.Handshake();
  auto image = test::MakeSpinImage({1, 2, 3});
  image[20] ^= 0x10;
  s.Send(boot::EncodeLoad(Command::LoadRun, Longs(image)));
  EXPECT_EQ(s.Poll(100), boot::Fail);
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Failed);
  EXPECT_NE(s.rom.FailureReason().find("checksum"), std::string::npos);
}

TEST(BootRom, EepromCommandsAnswerProgrammedThenVerified) {
  struct Case {
    Command command;
    EepromFault fault;
    std::vector<std::uint8_t> acks;
    Outcome outcome;
  };
  const Case cases[] = {
      {Command::ProgramEepromRun, EepromFault::None, {boot::Pass, boot::Pass, boot::Pass}, Outcome::Run},
      {Command::ProgramEepromStop, EepromFault::None, {boot::Pass, boot::Pass, boot::Pass}, Outcome::Stopped},
      {Command::ProgramEepromRun, EepromFault::Program, {boot::Pass, boot::Fail}, Outcome::Failed},
      {Command::ProgramEepromRun, EepromFault::Verify, {boot::Pass, boot::Pass, boot::Fail}, Outcome::Failed},
  };
  for (const Case& c : cases) {
    Session s(c.fault);
    s.Handshake();
    s.Send(boot::EncodeLoad(c.command, Longs(test::MakeSpinImage({7}))));
    std::vector<std::uint8_t> acks;
    while (auto ack = s.Poll(3000)) {
      acks.push_back(*ack);
      if (s.rom.LoadOutcome() != Outcome::Loading) break;
    }
    EXPECT_EQ(acks, c.acks) << static_cast<int>(c.command) << " " << static_cast<int>(c.fault);
    EXPECT_EQ(s.rom.LoadOutcome(), c.outcome);
    // Programming takes the ROM its time: the last ack comes well after the first.
    if (c.fault == EepromFault::None) {
      EXPECT_GE(s.now, 2000);
    }
  }
}

TEST(BootRom, SilenceInTheMiddleEndsTheLoad) {
  Session s;
  s.Handshake();
  const auto load = boot::EncodeLoad(Command::LoadRun, Longs(test::MakeSpinImage({1})));
  s.Send(std::vector<std::uint8_t>(load.begin(), load.begin() + 30));
  s.rom.Tick(100);
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Loading);
  s.rom.Tick(101);
  EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Failed);
}

TEST(BootRom, RefusesWhatNoChipTakes) {
  for (const auto& [first, why] : {std::pair{boot::EncodeLoad(static_cast<Command>(9), {}), "command"},
                                   std::pair{std::vector<std::uint8_t>{}, "length"}}) {
    Session s;
    s.Handshake();
    std::vector<std::uint8_t> bytes = first;
    if (bytes.empty()) {
      boot::EncodeLong(1, bytes);
      boot::EncodeLong(0x2001, bytes);  // more longs than hub RAM holds
    }
    s.Send(bytes);
    EXPECT_EQ(s.rom.LoadOutcome(), Outcome::Failed) << why;
    EXPECT_NE(s.rom.FailureReason().find(why), std::string::npos) << s.rom.FailureReason();
  }
}

}  // namespace
}  // namespace virk::sim
