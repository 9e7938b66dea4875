// The kernel end to end: virk-target spawned, spoken to over its pseudo-terminal.
#include <thread>

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include "sim/sim_test_support.h"
#include "sim/spin_image.h"
#include "sim/target_process.h"

namespace virk::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t BreakWord = 0x5CFC1200;

// DAT of the test program: 12 kernel longs (as an assembler would leave them) and then
//   12  MOV 30, #0 WZ     Z = 1
//   13  CMP 30, #1 WC     C = 1
//   14  ADD 30, #1
//   15  ADD 30, #1
//   16  JMP #14           endless
std::vector<std::uint32_t> Program() {
  std::vector<std::uint32_t> dat(12, 0xDEADBEEF);
  dat.push_back(Word(MOV, WZ | WR | IMM, 30, 0));
  dat.push_back(Word(SUB, WC | IMM, 30, 1));
  dat.push_back(Word(ADD, WR | IMM, 30, 1));
  dat.push_back(Word(ADD, WR | IMM, 30, 1));
  dat.push_back(Word(JMPRET, IMM, 0, 14));
  return dat;
}

class TargetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto file = dir_.Write("prog.binary", MakeSpinImage(Program()));
    target_ = std::make_unique<TargetProcess>(
        std::vector<std::string>{"--fast", "--cog-offset", "0x18", file.string()});
    device_ = target_->ReadDevice();
    ASSERT_FALSE(device_.empty()) << target_->Stderr();
    ASSERT_TRUE(target_->Open(device_));
  }
  void TearDown() override { EXPECT_EQ(target_->Terminate(), 0); }

  TempDir dir_;
  std::unique_ptr<TargetProcess> target_;
  std::string device_;
};

TEST_F(TargetTest, DumpShowsTheProgramAsLoaded) {
  const auto cog = target_->Dump();
  ASSERT_EQ(cog.size(), 512u);
  // The image leaves no twelve zero longs for the kernel: the simulator's own kernel needs none,
  // and the program's words stay in 0 to 11 too.
  const auto program = Program();
  for (std::uint32_t a = 0; a < program.size(); ++a) EXPECT_EQ(cog[a], program[a]) << a;
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4), (Bytes{0x18, 0, 0, 0}));
  target_->Command(KernelLetter::HubBlock, 0x18 + 48);
  const auto hub = target_->Read(512);
  ASSERT_EQ(hub.size(), 512u);
  EXPECT_EQ(hub[0] | hub[1] << 8 | hub[2] << 16 | static_cast<std::uint32_t>(hub[3]) << 24, program[12]);
}

TEST_F(TargetTest, BreakpointRunStepAndSubstitutedWord) {
  target_->Command(KernelLetter::Break, 15);
  target_->Command(KernelLetter::Run, 12);
  // Address after the break (16), C = 1, Z = 1.
  EXPECT_EQ(target_->Read(4), (Bytes{0x06, 0x7F, 16 << 2 | 3, 0}));
  auto cog = target_->Dump();
  ASSERT_EQ(cog.size(), 512u);
  EXPECT_EQ(cog[15], BreakWord);
  EXPECT_EQ(cog[30], 1u);

  // "s" carries out one instruction and reports address 8.
  target_->Command(KernelLetter::Step, 14);
  EXPECT_EQ(target_->Read(4), (Bytes{0x06, 0x7F, 8 << 2 | 3, 0}));
  EXPECT_EQ(target_->Dump()[30], 2u);

  // "e" carries out the word given by "l" and "h" in place of the breakpoint at 15.
  const std::uint32_t word = Word(ADD, WR | IMM, 30, 40);
  target_->Command(KernelLetter::Low, word & 0xFFFF);
  target_->Command(KernelLetter::High, word >> 16);
  target_->Command(KernelLetter::StepWord, 15);
  EXPECT_EQ(target_->Read(4), (Bytes{0x06, 0x7F, 8 << 2 | 3, 0}));
  cog = target_->Dump();
  EXPECT_EQ(cog[30], 42u);
  EXPECT_EQ(cog[15], BreakWord);

  // "w" writes a long; "p" puts everything back as loaded.
  target_->Command(KernelLetter::Write, 13);
  EXPECT_EQ(target_->Dump()[13], word);
  target_->Command(KernelLetter::Stop);
  cog = target_->Dump();
  const auto program = Program();
  for (std::uint32_t a = 12; a < program.size(); ++a) EXPECT_EQ(cog[a], program[a]) << a;
  EXPECT_EQ(cog[30], 0u);
}

TEST_F(TargetTest, ControlByteZeroStopsAnEndlessLoop) {
  target_->Command(KernelLetter::Run, 12);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  target_->Send({0x00});
  const auto first = target_->Dump();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto second = target_->Dump();
  ASSERT_EQ(first.size(), 512u);
  ASSERT_EQ(second.size(), 512u);
  EXPECT_GT(first[30], 1000u);
  EXPECT_EQ(first[30], second[30]);
  // Bytes that mean nothing to the kernel are dropped; the next command still works.
  target_->Send({0x42, 0x05, 0x33, 0x99});
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4), (Bytes{0x18, 0, 0, 0}));
}

// Under --fast too: while the kernel holds the cog the chip's clock goes on in real time, so CNT
// in a dump moves and a WAITCNT stepped long after its time waits for the count to come round.
TEST_F(TargetTest, SystemCounterRunsOnWhileTheCogIsHeld) {
  target_->Command(KernelLetter::Break, 15);
  target_->Command(KernelLetter::Run, 12);
  ASSERT_EQ(target_->Read(4).size(), 4u);
  const auto start = std::chrono::steady_clock::now();
  const std::uint32_t first = target_->Dump().at(reg::Cnt);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const std::uint32_t second = target_->Dump().at(reg::Cnt);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double counted = static_cast<std::uint32_t>(second - first) / 80e6;
  EXPECT_GE(counted, 0.25);
  EXPECT_LE(counted, seconds + 0.05);
}

TEST_F(TargetTest, PeerCanCloseAndReopenTheTerminal) {
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4).size(), 4u);
  target_->Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(target_->Open(device_));
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4), (Bytes{0x18, 0, 0, 0}));
}

TEST(Target, PinReportsWhileRunning) {
  TempDir dir;
  // 12 MOV DIRA, #1; 13 XOR OUTA, #1; 14 JMP #13 in real time: pin 0 toggles all the time.
  std::vector<std::uint32_t> dat(12, 0);
  dat.push_back(Word(MOV, WR | IMM, 0x1F6, 1));
  dat.push_back(Word(XOR, WR | IMM, 0x1F4, 1));
  dat.push_back(Word(JMPRET, IMM, 0, 13));
  TargetProcess target({"--cog-offset", "0x18", dir.Write("pins.binary", MakeSpinImage(dat)).string()});
  ASSERT_TRUE(target.Open(target.ReadDevice()));
  target.Command(KernelLetter::Run, 12);
  const auto start = std::chrono::steady_clock::now();
  const auto reports = target.Read(16, 3000);
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(reports.size(), 16u);
  EXPECT_EQ(reports[0], 0x06);
  EXPECT_EQ(reports[1], 0x00);
  EXPECT_EQ(reports[8], 0x06);
  EXPECT_EQ(reports[9], 0x00);
  EXPECT_LE(reports[4] | reports[12], 1);          // only pin 0 moves
  EXPECT_GE(took, std::chrono::milliseconds(90));  // at most one report every 100 ms
  EXPECT_EQ(target.Terminate(), 0);
}

TEST(Target, DebugCogOptionRunsTheProgramInThatCog) {
  TempDir dir;
  std::vector<std::uint32_t> dat(12, 0);
  dat.push_back(Word(HUBOP, WR | IMM, 30, 1));  // 12 COGID 30
  dat.push_back(Word(JMPRET, IMM, 0, 13));      // 13 JMP #13
  TargetProcess target({"--fast", "--debug-cog", "3", "--cog-offset", "0x18",
                        dir.Write("id.binary", MakeSpinImage(dat)).string()});
  ASSERT_TRUE(target.Open(target.ReadDevice()));
  target.Command(KernelLetter::Break, 13);
  target.Command(KernelLetter::Run, 12);
  EXPECT_EQ(target.Read(4).size(), 4u);
  EXPECT_EQ(target.Dump().at(30), 3u);
  EXPECT_EQ(target.Terminate(), 0);
}

// A booted program: Spin in cog 0 does COGNEW(@kernel, $40), where kernel is twelve zero longs
// before the code to debug. The kernel takes that cog; a debugger that asked early gets its answer.
TEST(Target, BootedProgramStartsTheDebuggedCog) {
  TempDir dir;
  const std::vector<std::uint8_t> spin = {0x34, 0xC7, 8, 0x38, 0x40, 0x2C,  // COGNEW(@kernel, $40)
                                          0x04, 0x7E};                      // REPEAT
  HandImage image = MakeHandImage({{spin}}, 16);
  const std::uint32_t code[] = {Word(HUBOP, WR | IMM, 30, 1), Word(MOV, WR, 31, reg::Par),
                                Word(JMPRET, IMM, 0, 14)};
  for (std::uint32_t i = 0; i < std::size(code); ++i) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      image.bytes[image.dat + 4 * (12 + i) + k] = static_cast<std::uint8_t>(code[i] >> (8 * k));
    }
  }
  unsigned sum = 0xEC;  // the checksum byte makes the booted image sum to zero again
  image.bytes[5] = 0;
  for (std::uint8_t b : image.bytes) sum += b;
  image.bytes[5] = static_cast<std::uint8_t>(0x100 - (sum & 0xFF));

  TargetProcess target({"--fast", dir.Write("boot.binary", image.bytes).string()});
  ASSERT_TRUE(target.Open(target.ReadDevice()));
  target.Command(KernelLetter::Info);
  const auto answer = target.Read(4);
  ASSERT_EQ(answer.size(), 4u) << target.Stderr();
  EXPECT_EQ(answer[0] | answer[1] << 8, image.dat);
  target.Command(KernelLetter::Break, 14);
  target.Command(KernelLetter::Run, 12);
  EXPECT_EQ(target.Read(4).size(), 4u);
  const auto cog = target.Dump();
  ASSERT_EQ(cog.size(), 512u);
  EXPECT_EQ(cog[30], 1u);  // the first free cog beside the Spin cog
  EXPECT_EQ(cog[31], 0x40u);
  EXPECT_EQ(target.Terminate(), 0);
}

TEST(Target, LinkIsMadeAndRemoved) {
  TempDir dir;
  std::vector<std::uint8_t> cog(2048, 0);
  const auto link = dir.Path() / "propeller";
  {
    TargetProcess target({"--link", link.string(), dir.Write("a.cog", cog).string()});
    const std::string device = target.ReadDevice();
    ASSERT_FALSE(device.empty());
    EXPECT_EQ(std::filesystem::read_symlink(link), device);
    EXPECT_EQ(target.Terminate(), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

TEST(Target, BadProgramsExitWithCode2AndAMessage) {
  TempDir dir;
  auto image = MakeSpinImage(Program());
  auto corrupt = image;
  corrupt[20] ^= 1;
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{dir.Write("short.binary", Bytes(image.begin(), image.begin() + 10)).string()}, "truncated"},
      {{dir.Write("cut.binary", Bytes(image.begin(), image.end() - 8)).string()}, "truncated"},
      {{dir.Write("bad.binary", corrupt).string()}, "checksum"},
      {{"--cog-offset", "0x9000", dir.Write("ok.binary", image).string()}, "cog offset"},
      {{dir.Write("odd.cog", Bytes(100, 0)).string()}, "2048"},
      {{(dir.Path() / "missing.binary").string()}, "missing.binary"},
      {{"--par", "x1", "a"}, "--par"},
      {{"--debug-cog", "8", "a"}, "0 to 7"},
  };
  for (const auto& c : cases) {
    TargetProcess target(c.args);
    EXPECT_EQ(target.Wait(), 2) << c.message;
    EXPECT_NE(target.Stderr().find(c.message), std::string::npos) << c.message;
  }
}

}  // namespace
}  // namespace virk::sim::test
