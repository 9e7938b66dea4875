// The kernel finding its cog in a program that boots: cog 0 (PASM standing in for the Spin code
// that does it, or Spin bytecodes) starts cogs, and the kernel takes the one with room for it.
#include "sim/kernel.h"

#include <gtest/gtest.h>

#include "sim_test_support.h"
#include "spin_image.h"
#include "support/wire_frames.h"

namespace virk::sim::test {
namespace {

using virk::test::Bytes;
using virk::test::Frame;

constexpr std::uint32_t Driver = 0x100;    // a cog image that uses its first longs itself
constexpr std::uint32_t Debugged = 0x800;  // twelve zero longs, then the code to debug
constexpr std::uint32_t CogNew = 8;

void PutLong(LoadedProgram& program, std::uint32_t address, std::uint32_t value) {
  for (std::uint32_t k = 0; k < 4; ++k)
    program.hub[address + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Cog 0 starts the driver, then the cog to debug with PAR $0040, then idles.
LoadedProgram Booting() {
  LoadedProgram program;
  program.start = ProgramStart::Boot;
  // The driver drives pin 5 high after 40000 clocks, then counts in 22.
  const std::uint32_t driver[] = {
      Word(MOV, WR, 20, reg::Cnt),
      Word(ADD, WR, 20, 21),
      Word(WAITCNT, WR | IMM, 20, 0),
      Word(MOV, WR | IMM, reg::Dira, 1u << 5),
      Word(MOV, WR | IMM, reg::Outa, 1u << 5),
      Word(ADD, WR | IMM, 22, 1),
      Word(JMPRET, IMM, 0, 5),
  };
  for (std::uint32_t i = 0; i < std::size(driver); ++i) PutLong(program, Driver + 4 * i, driver[i]);
  PutLong(program, Driver + 4 * 21, 40000);
  PutLong(program, Debugged + 4 * 12, Word(ADD, WR | IMM, 30, 1));
  PutLong(program, Debugged + 4 * 13, Word(JMPRET, IMM, 0, 12));
  return program;
}

void StartCogZero(Propeller& chip) {
  const std::uint32_t code[] = {
      Word(HUBOP, IMM, 5, 2),   // COGINIT driver
      Word(HUBOP, IMM, 6, 2),   // COGINIT the cog to debug
      Word(JMPRET, IMM, 0, 2),  //
      0,                        //
      0,                        //
      (Driver >> 2) << 4 | CogNew,
      (0x40u >> 2) << 18 | (Debugged >> 2) << 4 | CogNew,
  };
  chip.StartCog(0, code, 0, 0);
}

struct Booted {
  explicit Booted(std::optional<int> debugCog = std::nullopt) : program(Booting()) {
    chip.LoadHub(program.hub);
    kernel = std::make_unique<DebugKernel>(chip, program, debugCog);
  }
  void Run(std::uint64_t clocks) {
    chip.RunUntil(chip.Now() + clocks);
    kernel->Service();
  }
  std::uint32_t Answer() {
    const Bytes out = kernel->TakeOutput();
    if (out.size() != 4) return 0xFFFFFFFFu;
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<std::uint32_t>(out[3]) << 24;
  }
  LoadedProgram program;
  Propeller chip;
  std::unique_ptr<DebugKernel> kernel;
};

TEST(KernelBoot, TheFirstCogStartedWithRoomForTheKernelIsDebugged) {
  Booted b;
  b.kernel->Receive(Frame(KernelLetter::Info, 0));  // before the program started it: kept
  EXPECT_TRUE(b.kernel->TakeOutput().empty());
  StartCogZero(b.chip);
  b.Run(3 * CogLoadClocks);
  ASSERT_TRUE(b.kernel->Found());
  EXPECT_EQ(b.kernel->CogId(), 2);
  EXPECT_EQ(b.Answer(), Debugged);  // the "i" sent early, answered now
  Cog& cog = b.chip.CogAt(2);
  EXPECT_EQ(cog.pc, UserProgramStart);
  EXPECT_EQ(cog.ram[0], KernelWords()[0]);
  EXPECT_EQ(cog.Peek(reg::Par), 0x40u);
  EXPECT_TRUE(b.chip.Held(2));
  EXPECT_EQ(b.chip.Mode(1), CogMode::Pasm);  // the driver runs on
  EXPECT_EQ(cog.ram[30], 0u);

  b.kernel->Receive(Frame(KernelLetter::Run, 12));
  b.Run(1000);
  EXPECT_GT(cog.ram[30], 100u);
  // The pin report shows what any cog drives.
  b.Run(40000);
  EXPECT_GT(b.chip.CogAt(1).ram[22], 0u);
  b.kernel->PinTick(1000);
  EXPECT_EQ(b.kernel->TakeOutput(), (Bytes{0x06, 0x00, 0, 0, 1u << 5, 0, 0, 0}));

  // "p" starts the cog again from its hub image as it is now.
  PutLong(b.program, Debugged + 4 * 12, Word(ADD, WR | IMM, 30, 2));
  for (std::uint32_t k = 0; k < 4; ++k) {
    (void)b.chip.HubWrite(Debugged + 48 + k, HubWidth::Byte, b.program.hub[Debugged + 48 + k]);
  }
  b.kernel->Receive(Frame(KernelLetter::Stop, 0));
  EXPECT_EQ(cog.ram[30], 0u);
  EXPECT_EQ(cog.ram[12], Word(ADD, WR | IMM, 30, 2));
  EXPECT_EQ(cog.ram[0], KernelWords()[0]);
  EXPECT_EQ(cog.Peek(reg::Par), 0x40u);
}

// The simulator's kernel sums a run of blocks as VIRK sums its mirror, wrapping past the last
// one; told to have no extensions it answers none of their letters, as an older kernel does,
// and the original ones as before.
TEST(KernelBoot, SumsARunOfBlocksOrIgnoresTheExtensions) {
  for (const bool extensions : {true, false}) {
    SCOPED_TRACE(extensions);
    Booted b;
    b.kernel->SetExtensions(extensions);
    StartCogZero(b.chip);
    b.Run(3 * CogLoadClocks);
    ASSERT_TRUE(b.kernel->Found());
    Cog& cog = b.chip.CogAt(2);
    const struct { int first, blocks; } runs[] = {{0, CogSumBlocks}, {0, 1}, {5, 3}, {30, 4}};
    for (const auto& run : runs) {
      SCOPED_TRACE(run.first);
      b.kernel->Receive(Frame(KernelLetter::CogSums, CogSumsArgument(run.first, run.blocks)));
      std::array<std::uint32_t, CogLongs> longs{};
      for (std::uint32_t a = 0; a < CogLongs; ++a) longs[a] = cog.Peek(a);
      const Bytes out = b.kernel->TakeOutput();
      ASSERT_EQ(out.size(), extensions ? 4u * static_cast<std::size_t>(run.blocks) : 0u);
      for (std::size_t i = 0; 4 * i < out.size(); ++i) {
        const std::uint32_t sum = out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 |
                                  static_cast<std::uint32_t>(out[4 * i + 3]) << 24;
        EXPECT_EQ(sum, CogBlockSum(longs, (run.first + static_cast<int>(i)) % CogSumBlocks)) << i;
      }
    }
    b.kernel->Receive(Frame(KernelLetter::Probe, ProbeArgument));
    EXPECT_EQ(b.kernel->TakeOutput().size(), extensions ? 8u : 0u);
    b.kernel->Receive(Frame(KernelLetter::CogLongs, CogReadArgument(12, 2)));
    EXPECT_EQ(b.kernel->TakeOutput().size(), extensions ? 8u : 0u);
    b.kernel->Receive(Frame(KernelLetter::Info, 0));
    EXPECT_EQ(b.Answer(), Debugged);
  }
}

TEST(KernelBoot, DebugCogOptionChoosesAnother) {
  Booted b(1);
  StartCogZero(b.chip);
  b.Run(3 * CogLoadClocks);
  ASSERT_TRUE(b.kernel->Found());
  EXPECT_EQ(b.kernel->CogId(), 1);
  b.kernel->Receive(Frame(KernelLetter::Info, 0));
  EXPECT_EQ(b.Answer(), Driver);
  EXPECT_EQ(b.chip.Mode(2), CogMode::Pasm);  // the other one runs undebugged
  EXPECT_FALSE(b.chip.Held(2));
}

TEST(KernelBoot, NoCogYetMeansNoAnswer) {
  Booted b;
  b.kernel->Receive(Frame(KernelLetter::Dump, 0));
  b.Run(10000);
  EXPECT_FALSE(b.kernel->Found());
  EXPECT_TRUE(b.kernel->TakeOutput().empty());
}

// Spin that starts the kernel's cog, waits a little and reboots: the chip boots again and the
// kernel finds the cog anew.
TEST(KernelBoot, RebootBootsAgain) {
  const HandImage image = MakeHandImage({{{
                                            0x34, 0xC7, 8, 0x38, 0x40, 0x2C,           // COGNEW(@kernel, $40)
                                            0x39, 0x4E, 0x20, 0x3F, 0x91, 0xEC, 0x23,  // WAITCNT(20000 + CNT)
                                            0x38, 0x80, 0x35, 0x20,  // REBOOT: CLKSET($80, 0)
                                        }}},
                                        16);
  auto loaded = LoadSpinImage(image.bytes, SpinImageKind::Binary, {});
  ASSERT_TRUE(loaded) << loaded.error();
  ASSERT_EQ(loaded->start, ProgramStart::Boot);
  Propeller chip;
  DebugKernel kernel(chip, *loaded);
  chip.RunUntil(3 * CogLoadClocks);
  kernel.Service();
  ASSERT_TRUE(kernel.Found());
  EXPECT_EQ(kernel.CogId(), 1);
  EXPECT_EQ(chip.Mode(0), CogMode::Spin);

  chip.RunUntil(chip.Now() + 30000);
  kernel.Service();
  const auto notes = kernel.TakeNotes();
  EXPECT_NE(std::find_if(notes.begin(), notes.end(),
                         [](const std::string& n) { return n.find("boots again") != std::string::npos; }),
            notes.end());
  EXPECT_FALSE(kernel.Found());
  chip.RunUntil(chip.Now() + 3 * CogLoadClocks);
  kernel.Service();
  EXPECT_TRUE(kernel.Found());
  EXPECT_EQ(kernel.CogId(), 1);
  kernel.Receive(Frame(KernelLetter::Info, 0));
  const Bytes answer = kernel.TakeOutput();
  ASSERT_EQ(answer.size(), 4u);
  EXPECT_EQ(answer[0] | answer[1] << 8, image.dat);
}

}  // namespace
}  // namespace virk::sim::test
