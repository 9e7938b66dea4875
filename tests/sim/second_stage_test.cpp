// VIRK's second-stage loader (kernel/virk_loader.spin) as the chip runs it: compiled by VIRK's own
// Spin compiler, booted from hub RAM, spoken to through the pins at 1 Mbaud, 8N1, with the board's
// EEPROM on P28 and P29.
#include "link/second_stage.h"

#include <cstdint>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "asm/loader_source.h"
#include "link/boot_loader.h"
#include "sim/i2c_eeprom.h"
#include "sim/propeller.h"
#include "sim/uart.h"
#include "spinc/compiler.h"

namespace virk::sim {
namespace {

constexpr std::uint32_t Clock = 80'000'000;
constexpr std::uint32_t Rate = 1'000'000;

// A chip that has booted the loader, as the ROM leaves it after loading it.
class LoaderChip {
 public:
  explicit LoaderChip(EepromFault fault = EepromFault::None, std::vector<std::uint8_t> eeprom = {})
      : eeprom_(chip_, std::move(eeprom), fault),
        uart_(chip_, Rate, 1, [this](std::uint32_t pins, std::uint64_t now) { eeprom_.OnPins(pins, now); }) {
    const auto compiled = spinc::CompileText(pasm::LoaderSource(), std::string(pasm::LoaderFileName));
    EXPECT_TRUE(compiled) << compiled.error().Text();
    if (!compiled) return;
    const auto longs = stage::PrepareLoader(compiled->binary, Clock, 0x6F, Rate);
    EXPECT_TRUE(longs) << longs.error();
    if (!longs) return;
    std::vector<std::uint8_t> sent;
    for (std::uint32_t value : *longs)
      for (int i = 0; i < 4; ++i) sent.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    chip_.LoadHub(boot::HubAfterLoad(sent));
    chip_.SetClock(Clock, 0x6F);
    chip_.Boot(0);
    // Up once the interpreter has started the loader's PASM in its own cog: what comes before
    // that finds no receiver.
    (void)Exchange({}, 5);
  }

  // Sends `bytes` and runs for `ms` of simulated time; returns what the loader answered.
  std::vector<std::uint8_t> Exchange(const std::vector<std::uint8_t>& bytes, int ms) {
    uart_.Send(bytes);
    (void)uart_.RunUntil(chip_.Now() + static_cast<std::uint64_t>(Clock / 1000) * ms);
    return uart_.TakeReceived();
  }

  std::vector<std::uint8_t> Hub() const {
    std::vector<std::uint8_t> hub(boot::HubRamBytes);
    for (std::uint32_t i = 0; i < hub.size(); ++i) hub[i] = chip_.PeekHub(i);
    return hub;
  }
  Propeller& Chip() { return chip_; }
  const I2cEeprom& Eeprom() const { return eeprom_; }

 private:
  Propeller chip_;
  I2cEeprom eeprom_;
  PinUart uart_;
};

// A program that waits for ever and leaves hub RAM as it is, as the chip's own loader takes it.
std::vector<std::uint32_t> Image() {
  const auto compiled = spinc::CompileText("PUB main\n  repeat\n", "idle.spin");
  EXPECT_TRUE(compiled) << compiled.error().Text();
  if (!compiled) return {};
  const auto image = boot::CheckImage(compiled->binary, boot::ImageKind::Binary);
  EXPECT_TRUE(image) << image.error();
  return image ? image->longs : std::vector<std::uint32_t>{};
}

TEST(SecondStage, AnswersHelloThenLoadsHubRamAsTheRomWouldAndBootsIt) {
  LoaderChip chip;
  // A byte that is no hello is passed over; each hello is answered.
  EXPECT_EQ(chip.Exchange({stage::Hello}, 1), std::vector<std::uint8_t>{stage::Ready});
  EXPECT_EQ(chip.Exchange({0x00, stage::Hello}, 1), std::vector<std::uint8_t>{stage::Ready});
  const auto image = Image();
  EXPECT_EQ(chip.Exchange(stage::EncodeFrame(boot::Command::LoadRun, image), 10),
            std::vector<std::uint8_t>{stage::Ok});
  std::vector<std::uint8_t> sent;
  for (std::uint32_t value : image)
    for (int i = 0; i < 4; ++i) sent.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  EXPECT_EQ(chip.Hub(), boot::HubAfterLoad(sent));
  // It boots what it loaded in its own cog: the Spin interpreter on hub RAM.
  EXPECT_EQ(chip.Chip().Mode(0), CogMode::Spin);
  EXPECT_FALSE(chip.Eeprom().Written());
}

TEST(SecondStage, RefusesABadFrameOrSumAndWaitsForTheHostAgain) {
  const auto image = Image();
  struct Case {
    const char* what;
    std::size_t at;  // the frame's byte changed, counted from Begin
    std::uint8_t value;
    std::uint8_t answer;
  };
  const auto frame = stage::EncodeFrame(boot::Command::LoadRun, image);
  for (const Case& c :
       {Case{"a bit of a long on the way", 40, static_cast<std::uint8_t>(frame[40] ^ 0x10), stage::BadSum},
        Case{"a sum on the way", frame.size() - 1, static_cast<std::uint8_t>(frame.back() + 1),
             stage::BadSum},
        Case{"command 4", 1, 4, stage::BadFrame}, Case{"command 0", 1, 0, stage::BadFrame},
        Case{"a length beyond hub RAM", 7, 0x20, stage::BadFrame}}) {
    SCOPED_TRACE(c.what);
    LoaderChip chip;
    ASSERT_EQ(chip.Exchange({stage::Hello}, 1), std::vector<std::uint8_t>{stage::Ready});
    auto bad = frame;
    bad[c.at] = c.value;
    // A refused header is answered at once; the rest of the frame is not a frame.
    const std::size_t sendable = c.answer == stage::BadFrame ? 9 : bad.size();
    bad.resize(sendable);
    EXPECT_EQ(chip.Exchange(bad, 10), std::vector<std::uint8_t>{c.answer});
    EXPECT_EQ(chip.Chip().Mode(0), CogMode::Pasm);
    EXPECT_EQ(chip.Exchange({stage::Hello}, 1), std::vector<std::uint8_t>{stage::Ready});
  }
}

TEST(SecondStage, ProgramsAndVerifiesTheEepromOrNamesItsFault) {
  const auto image = Image();
  struct Case {
    EepromFault fault;
    boot::Command command;
    std::vector<std::uint8_t> answers;
    CogMode after;
  };
  for (const Case& c : {Case{EepromFault::None,
                             boot::Command::ProgramEepromRun,
                             {stage::Ok, stage::Programmed, stage::Verified},
                             CogMode::Spin},
                        Case{EepromFault::None,
                             boot::Command::ProgramEepromStop,
                             {stage::Ok, stage::Programmed, stage::Verified},
                             CogMode::Off},
                        Case{EepromFault::Program,
                             boot::Command::ProgramEepromRun,
                             {stage::Ok, stage::BadProgram},
                             CogMode::Pasm},
                        Case{EepromFault::Verify,
                             boot::Command::ProgramEepromRun,
                             {stage::Ok, stage::Programmed, stage::BadVerify},
                             CogMode::Pasm}}) {
    SCOPED_TRACE(static_cast<int>(c.fault) * 10 + static_cast<int>(c.command));
    LoaderChip chip(c.fault, std::vector<std::uint8_t>(I2cEeprom::Bytes, 0x55));
    ASSERT_EQ(chip.Exchange({stage::Hello}, 1), std::vector<std::uint8_t>{stage::Ready});
    // 512 pages of 64 bytes at about 320 kHz, each a write cycle of 3 ms, then 32 KB read back.
    EXPECT_EQ(chip.Exchange(stage::EncodeFrame(c.command, image), 5000), c.answers);
    EXPECT_EQ(chip.Chip().Mode(0), c.after);
    if (c.fault == EepromFault::None) {
      EXPECT_EQ(chip.Eeprom().Contents(), chip.Hub());
    }
  }
}

}  // namespace
}  // namespace virk::sim
