// VIRK's boot loader against the simulated board in its boot loader, over a pseudo-terminal.
#include "session/link/chip_loader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "core/commands.h"
#include "link/boot_loader.h"
#include "link/link_fixture.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/source/source_acquisition.h"
#include "sim/target_process.h"

namespace virk::test {
namespace {

using sim::test::TargetProcess;
using sim::test::TempDir;

std::vector<std::uint8_t> Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> SpinTest(const char* name) {
  return Slurp(std::filesystem::path(VIRK_SOURCE_DIR "/../shared/spin-tests") / name);
}

// The link fixture's session on the real ports and clock, with a board of its own.
class ChipLoaderTest : public LinkTest {
 protected:
  // A board in its boot loader; the session's port is its terminal.
  void StartBoard(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "--boot");
    target = std::make_unique<TargetProcess>(args);
    s.state.comPort = target->ReadDevice();
    ASSERT_FALSE(s.state.comPort.empty());
  }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    return dir.Write(name, bytes).string();
  }

  Result<void, LoadError> Load(const std::string& path, LoadTarget where = LoadTarget::Ram) {
    return LoadImageIntoChip(s, path, where, [this](const LoadProgress& p) { stages.push_back(p.stage); });
  }

  std::vector<LoadStage> stages;
  TempDir dir;
  std::unique_ptr<TargetProcess> target;
};

TEST_F(ChipLoaderTest, LoadsRamAndTheOpenKernelAnswersOnTheSamePort) {
  const std::string source = VIRK_SOURCE_DIR "/examples/blink.spin";
  const auto assembled = pasm::AssembleFile(source);
  ASSERT_TRUE(assembled);
  const auto image = pasm::BuildDebugImage(*assembled);
  ASSERT_TRUE(image) << image.error();
  // As fast as the host allows, so that a loaded host cannot make the kernel late.
  StartBoard({"--fast"});
  const auto loaded = Load(Write("blink.binary", image->bytes));
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_EQ(stages.front(), LoadStage::Reset);
  EXPECT_EQ(stages.back(), LoadStage::Done);
  EXPECT_EQ(s.shell.lastChipImage, dir.Path() / "blink.binary");

  // The kernel the image started answers the debugger on the link the load used.
  ASSERT_TRUE(s.debugger.client.Connected());
  s.state.sourcePath = source;
  ASSERT_TRUE(DumpCog(s)) << (errors.empty() ? "" : errors.back());
  EXPECT_EQ(s.debugger.mirror.cogImage[12], assembled->cogImage[12]);
  AskKernelInfo(s);
  char field[32];
  std::snprintf(field, sizeof field, "@$%X in MainRAM", image->codeAddress);
  EXPECT_EQ(s.ui.Status(StatusAddressField), field);
  EXPECT_TRUE(errors.empty()) << errors.front();
  EXPECT_NE(target->Stderr().find("loaded RAM and booted it"), std::string::npos);
}

// The menu command: the image the dialog names goes into RAM, then the load sequence lays
// the source over the cog the kernel dumps; a bad image is an "Error" box and nothing else.
TEST_F(ChipLoaderTest, LoadIntoChipCommandLoadsThenConnects) {
  const std::string source = VIRK_SOURCE_DIR "/examples/blink.spin";
  const auto assembled = pasm::AssembleFile(source);
  ASSERT_TRUE(assembled);
  const auto image = pasm::BuildDebugImage(*assembled);
  ASSERT_TRUE(image);
  StartBoard({"--fast"});
  s.state.sourcePath = source;

  auto damaged = image->bytes;
  damaged[30] ^= 0x08;
  windows.fileAnswers.push_back(Write("damaged.binary", damaged));
  CommandLoadIntoChip(s);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("checksum mismatch"), std::string::npos) << errors[0];
  EXPECT_EQ(s.ui.Status(StatusMessageField), "Load into chip failed");
  EXPECT_FALSE(s.debugger.client.Connected()) << "refused before the port was opened";

  windows.fileAnswers.push_back(Write("blink.binary", image->bytes));
  CommandLoadIntoChip(s);
  EXPECT_EQ(errors.size(), 1u) << errors.back();
  ASSERT_TRUE(s.debugger.client.Connected());
  EXPECT_EQ(s.debugger.mirror.cogImage[12], assembled->cogImage[12]);
  EXPECT_GT(s.listing.RowCount(), 0);
  EXPECT_EQ(s.shell.lastChipImage, (dir.Path() / "blink.binary").string());
}

TEST_F(ChipLoaderTest, ProgramsTheEepromWhichALaterResetBoots) {
  StartBoard();
  const auto loaded = Load(Write("arith.binary", SpinTest("s01_arith.binary")), LoadTarget::EepromStop);
  ASSERT_TRUE(loaded) << loaded.error().text;
  EXPECT_NE(std::find(stages.begin(), stages.end(), LoadStage::Programming), stages.end());
  EXPECT_NE(std::find(stages.begin(), stages.end(), LoadStage::Verifying), stages.end());
  EXPECT_NE(target->Stderr().find("programmed the EEPROM; the chip shut down"), std::string::npos);

  // A handshake that breaks off is a failed load: the board boots what its EEPROM holds.
  const auto host = boot::HostHandshake();
  ASSERT_TRUE(s.debugger.client.Device()->Write(host.data(), 20));
  clock.SleepMs(300);
  EXPECT_NE(target->Stderr().find("booted the EEPROM: Spin image, 1316 bytes"), std::string::npos);
}

TEST_F(ChipLoaderTest, AnEepromThatFailsToVerifyIsNamed) {
  StartBoard({"--eeprom-fault", "verify"});
  const auto loaded = Load(Write("arith.binary", SpinTest("s01_arith.binary")), LoadTarget::EepromRun);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().fault, LoadFault::EepromNotVerified);
  EXPECT_NE(loaded.error().text.find("EEPROM failed to verify"), std::string::npos);
}

TEST_F(ChipLoaderTest, TheChipRefusesAnImageDamagedOnTheWay) {
  StartBoard();
  OpenLink(s);
  ASSERT_TRUE(s.debugger.client.Connected());
  const auto image = boot::CheckImage(SpinTest("s01_arith.binary"), boot::ImageKind::Binary);
  ASSERT_TRUE(image);
  std::vector<std::uint32_t> longs = image->longs;
  longs[40] ^= 0x00010000;  // one bit on the way
  const auto loaded = LoadChip(*s.debugger.client.Device(), clock, s.state.comPort, longs,
                               boot::Command::LoadRun, ResetLines::Dtr);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().fault, LoadFault::ChecksumRefused);
  EXPECT_NE(loaded.error().text.find("refused the image"), std::string::npos);
  EXPECT_NE(target->Stderr().find("the load failed: checksum mismatch"), std::string::npos);
}

TEST_F(ChipLoaderTest, ABadImageIsRefusedBeforeThePortIsTouched) {
  // No port at all: a refusal that opened one would say so instead.
  s.services.serial = nullptr;
  auto damaged = SpinTest("s01_arith.binary");
  damaged[100] ^= 0x40;
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {Write("damaged.binary", damaged), "checksum mismatch"},
      {Write("short.eeprom", damaged), "truncated .eeprom"},
      {(dir.Path() / "missing.binary").string(), "missing.binary"},
  };
  for (const Case& c : cases) {
    const auto loaded = Load(c.path);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().fault, LoadFault::BadImage) << c.path;
    EXPECT_NE(loaded.error().text.find(c.reason), std::string::npos) << loaded.error().text;
  }
  EXPECT_TRUE(stages.empty());
  EXPECT_TRUE(errors.empty());
}

TEST_F(ChipLoaderTest, ASilentPortIsNoChipFoundNamingThePort) {
  // A terminal nobody answers on.
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  s.state.comPort = ptsname(master);
  const auto loaded = Load(Write("arith.binary", SpinTest("s01_arith.binary")));
  close(master);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().fault, LoadFault::NoChip);
  EXPECT_NE(loaded.error().text.find("No Propeller chip found on " + s.state.comPort), std::string::npos)
      << loaded.error().text;
}

// A peer that answers the handshake, then at once the three passes a load to the EEPROM wants,
// and nothing after: none of them answers a poll, so nothing was loaded.
TEST_F(ChipLoaderTest, AnswersSentBeforeThePollsAreNotAcknowledgements) {
  for (const LoadTarget where : {LoadTarget::Ram, LoadTarget::EepromRun}) {
    SCOPED_TRACE(where == LoadTarget::Ram ? "RAM" : "EEPROM");
    peer.SetSilent(true);
    s.state.comPort = peer.SlavePath();
    stages.clear();
    const auto loaded = LoadImageIntoChip(s, Write("arith.binary", SpinTest("s01_arith.binary")), where,
                                          [this](const LoadProgress& p) {
                                            stages.push_back(p.stage);
                                            if (p.stage != LoadStage::Handshake) return;
                                            auto answer = boot::ChipHandshake();
                                            answer.insert(answer.end(), 3, boot::Pass);
                                            peer.Send(answer);
                                            ASSERT_TRUE(peer.WaitSent());
                                          });
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().fault, LoadFault::NoAcknowledgement) << loaded.error().text;
    EXPECT_NE(loaded.error().text.find("No acknowledgement from the chip"), std::string::npos);
    EXPECT_EQ(stages.back(), LoadStage::Checksum);
  }
}

TEST_F(ChipLoaderTest, APortThatVanishesMidLoadIsLost) {
  StartBoard();
  const auto loaded = LoadImageIntoChip(s, Write("arith.binary", SpinTest("s01_arith.binary")),
                                        LoadTarget::Ram, [this](const LoadProgress& p) {
                                          if (p.stage == LoadStage::Sending && p.done > 0 && target)
                                            (void)target->Terminate();
                                        });
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().fault, LoadFault::PortLost) << loaded.error().text;
  EXPECT_NE(loaded.error().text.find(ComPortLostText), std::string::npos);
  EXPECT_FALSE(s.debugger.client.Connected());
  EXPECT_EQ(s.debugger.client.Fault(), LinkFault::Lost);
}

}  // namespace
}  // namespace virk::test
