// Going back under the simulator's own kernel: whole-chip states kept at the stops and while the
// cog runs, and the run from them played again.
#include "sim/history.h"

#include <fstream>
#include <iterator>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "sim/board.h"
#include "sim_test_support.h"
#include "support/wire_frames.h"

namespace virk::sim::test {
namespace {

using virk::test::Bytes;
using virk::test::Frame;

constexpr std::uint32_t Driver = 0x100;
constexpr std::uint32_t Debugged = 0x800;
constexpr std::uint32_t Shared = 0x7000;  // the debugged cog's count; the driver adds to it too
constexpr std::uint32_t CogNew = 8;
constexpr std::uint32_t IfNz = 0b0101;

void PutLong(LoadedProgram& program, std::uint32_t address, std::uint32_t value) {
  for (std::uint32_t k = 0; k < 4; ++k)
    program.hub[address + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Cog 0 starts a driver that reads the shared long, keeps its own count beside it and toggles a
// pin, then the cog to debug: it counts in register 30 to five and over again, writing the count
// to the shared long.
LoadedProgram Program() {
  LoadedProgram program;
  program.start = ProgramStart::Boot;
  const std::uint32_t driver[] = {
      Word(RDLONG, WR, 20, 21),                 // 0
      Word(ADD, WR | IMM, 22, 3),               // 1
      Word(WRLONG, 0, 22, 23),                  // 2
      Word(MOV, WR | IMM, reg::Dira, 1u << 5),  // 3
      Word(XOR, WR | IMM, reg::Outa, 1u << 5),  // 4
      Word(JMPRET, IMM, 0, 0),                  // 5
  };
  for (std::uint32_t i = 0; i < std::size(driver); ++i) PutLong(program, Driver + 4 * i, driver[i]);
  PutLong(program, Driver + 4 * 21, Shared);
  PutLong(program, Driver + 4 * 23, Shared + 4);
  const std::uint32_t debugged[] = {
      Word(ADD, WR | IMM, 30, 1),      // 12
      Word(WRLONG, 0, 30, 31),         // 13
      Word(SUB, WZ | IMM, 30, 5),      // 14
      Word(JMPRET, IMM, 0, 12, IfNz),  // 15
      Word(MOV, WR | IMM, 30, 0),      // 16
      Word(JMPRET, IMM, 0, 12),        // 17
  };
  for (std::uint32_t i = 0; i < std::size(debugged); ++i)
    PutLong(program, Debugged + 4 * (12 + i), debugged[i]);
  PutLong(program, Debugged + 4 * 31, Shared);
  return program;
}

void StartCogZero(Propeller& chip) {
  const std::uint32_t code[] = {
      Word(HUBOP, IMM, 5, 2),      Word(HUBOP, IMM, 6, 2),        Word(JMPRET, IMM, 0, 2), 0, 0,
      (Driver >> 2) << 4 | CogNew, (Debugged >> 2) << 4 | CogNew,
  };
  chip.StartCog(0, code, 0, 0);
}

// All of the chip a program or the debugger can tell apart.
struct ChipState {
  std::vector<std::uint8_t> hub;
  std::vector<std::uint32_t> words;  // per cog: RAM, pc, flags, mode, held, wait
  std::vector<std::uint64_t> times;
  std::uint64_t now = 0;
  std::uint32_t pins = 0;
  bool operator==(const ChipState&) const = default;
};

ChipState StateOf(const Propeller& chip) {
  ChipState s;
  for (std::uint32_t a = 0; a < HubRamBytes; ++a) s.hub.push_back(chip.PeekHub(a));
  for (int id = 0; id < CogCount; ++id) {
    const Cog& c = chip.CogAt(id);
    s.words.insert(s.words.end(), c.ram.begin(), c.ram.end());
    s.words.insert(s.words.end(),
                   {c.pc, c.flags, static_cast<std::uint32_t>(chip.Mode(id)),
                    static_cast<std::uint32_t>(chip.Held(id)), static_cast<std::uint32_t>(c.Waiting())});
    s.times.push_back(c.time);
  }
  s.now = chip.Now();
  s.pins = chip.Pins();
  return s;
}

// The board's native wiring, open to the test: the chip, its kernel and the history beside it.
// Time goes on in slices of changing length, as a host's loop runs it.
struct Board {
  explicit Board(HistoryOptions options = {64, 256}) : program(Program()), history(chip, kernel, options) {
    chip.LoadHub(program.hub);
    kernel.OnChange([this](KernelLetter l, std::uint32_t a) { history.BeforeChange(l, a); });
    StartCogZero(chip);
    Run(20000);
  }
  void Run(std::uint64_t clocks) {
    const std::uint64_t end = chip.Now() + clocks;
    while (chip.Now() < end) {
      chip.RunUntil(std::min(end, chip.Now() + 1 + slice(random)));
      kernel.Service();
      history.AfterRun();
    }
  }
  // Sends a command that ends in a report and waits for it.
  void Await(const Bytes& command) {
    kernel.Receive(command);
    for (int i = 0; i < 10000; ++i) {
      kernel.Service();
      const Bytes out = kernel.TakeOutput();
      if (out.size() == 4 && out[0] == ReportMark) return;
      ASSERT_TRUE(out.empty());
      Run(50);
    }
    FAIL() << "no report";
  }
  Cog& Debugged() { return kernel.CogUnderDebug(); }

  LoadedProgram program;
  Propeller chip;
  DebugKernel kernel{chip, program};
  History history;
  std::mt19937 random{7};
  std::uniform_int_distribution<std::uint64_t> slice{0, 3000};
};

// A copy of the whole chip runs on as the chip did from there: Spin cogs (their interpreter's
// registers), PASM drivers and the mailboxes between them, in slices of other lengths.
TEST(History, ARestoredChipRunsOnAsTheChipDid) {
  std::ifstream in(VIRK_SOURCE_DIR "/../shared/spin-tests/s13_mailbox.binary", std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_FALSE(image.empty());
  const auto program = LoadSpinImage(image, SpinImageKind::Binary, {});
  ASSERT_TRUE(program) << program.error();
  Propeller chip;
  chip.LoadHub(program->hub);
  chip.SetClock(program->clockFrequency, program->clockMode);
  chip.Boot();
  (void)chip.RunUntil(80'000);
  ASSERT_TRUE(chip.Mode(0) == CogMode::Spin);
  const auto kept = chip.Snapshot();
  (void)chip.RunUntil(400'000);
  const ChipState straight = StateOf(chip);
  chip.Restore(*kept);
  EXPECT_EQ(chip.Now(), 80'000u);
  std::mt19937 random{3};
  while (chip.Now() < 400'000)
    (void)chip.RunUntil(std::min<std::uint64_t>(400'000, chip.Now() + 1 + random() % 5000));
  EXPECT_TRUE(StateOf(chip) == straight);
}

TEST(History, AStepBackAfterEachStepGivesTheStopBeforeIt) {
  Board b;
  ASSERT_TRUE(b.kernel.Found());
  std::uint32_t pc = 12;
  for (int i = 0; i < 14; ++i) {
    b.Run(700);  // the other cogs go on while the debugged one is held
    const ChipState before = StateOf(b.chip);
    b.Await(Frame(KernelLetter::Step, pc));
    const std::uint32_t next = b.Debugged().pc;
    b.Run(300);
    const auto back = b.history.StepBack();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pc, pc) << "step " << i;
    EXPECT_EQ(back->flags, before.words[CogLongs * 1 + CogLongs + 1]);
    EXPECT_TRUE(StateOf(b.chip) == before) << "step " << i;
    EXPECT_EQ(b.kernel.CurrentState(), DebugKernel::State::Halted);
    // The same step again goes where it went.
    b.Await(Frame(KernelLetter::Step, pc));
    pc = next;
  }
}

TEST(History, StepsBackThroughARunOneInstructionAtATime) {
  Board b;
  b.kernel.Receive(Frame(KernelLetter::Break, 16));  // after the fifth count
  b.Await(Frame(KernelLetter::Run, 12));
  ASSERT_EQ(b.Debugged().ram[30], 5u);
  b.Run(1000);
  // Back from the break at 16 through the loop: 15 (not taken), 14, 13, 12, then the round before.
  const std::uint32_t pcs[] = {15, 14, 13, 12, 15, 14, 13, 12};
  const std::uint32_t counts[] = {5, 5, 5, 4, 4, 4, 4, 3};
  for (std::size_t i = 0; i < std::size(pcs); ++i) {
    const auto back = b.history.StepBack();
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pc, pcs[i]) << i;
    EXPECT_EQ(b.Debugged().ram[30], counts[i]) << i;
    // What the cog wrote to the hub is gone again too.
    EXPECT_EQ(b.chip.PeekHubLong(Shared), pcs[i] == 13 ? counts[i] - 1 : counts[i]) << i;
  }
  // Forward again from the past: the run meets the break as before.
  b.Await(Frame(KernelLetter::Run, 12));
  EXPECT_EQ(b.Debugged().ram[30], 5u);
}

TEST(History, RunBackStopsAtTheAddressesGivenOrAtTheOldestState) {
  Board b({256, 128});
  b.Await(Frame(KernelLetter::Step, 12));  // a stop before the runs: the oldest place at 12
  b.kernel.Receive(Frame(KernelLetter::Break, 16));
  for (int round = 0; round < 3; ++round) {
    b.Await(Frame(KernelLetter::Run, 17));
    // Off the break as the debugger steps off one: the kernel carries out the saved word.
    const std::uint32_t saved = Word(MOV, WR | IMM, 30, 0);
    b.kernel.Receive(Frame(KernelLetter::Low, saved & 0xFFFF));
    b.kernel.Receive(Frame(KernelLetter::High, saved >> 16));
    b.Await(Frame(KernelLetter::StepWord, 16));
  }
  b.Await(Frame(KernelLetter::Run, 17));
  const std::uint32_t at[] = {14};
  for (int expected = 5; expected >= 1; --expected) {
    const auto back = b.history.RunBack(at);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->pc, 14u);
    EXPECT_FALSE(back->oldest);
    EXPECT_EQ(b.Debugged().ram[30], static_cast<std::uint32_t>(expected));
  }
  const auto oldest = b.history.RunBack({});
  ASSERT_TRUE(oldest) << oldest.error();
  EXPECT_TRUE(oldest->oldest);
  EXPECT_EQ(oldest->pc, 12u);
  EXPECT_EQ(b.Debugged().ram[30], 0u);
}

TEST(History, TheRingKeepsTheNewestAndRefusesToGoFurther) {
  Board b({4, 1u << 30});
  std::uint32_t pc = 12;
  for (int i = 0; i < 6; ++i) {
    b.Await(Frame(KernelLetter::Step, pc));
    pc = b.Debugged().pc;
  }
  EXPECT_LE(b.history.Count(), 4u);
  int back = 0;
  while (b.history.StepBack()) ++back;
  EXPECT_EQ(back, 3);
  // A refusal leaves the present as it was.
  const ChipState here = StateOf(b.chip);
  const auto refused = b.history.StepBack();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(StateOf(b.chip) == here);
}

TEST(History, OffKeepsNothingAndSaysSo) {
  Board b({0, 256});
  b.Await(Frame(KernelLetter::Step, 12));
  EXPECT_EQ(b.history.Count(), 0u);
  const auto back = b.history.StepBack();
  ASSERT_FALSE(back);
  EXPECT_NE(back.error().find("--history"), std::string::npos);
}

TEST(History, TheProgramsOwnKernelCannotGoBack) {
  LoadedProgram program = Program();
  program.kind = ProgramKind::SpinImage;
  BoardOptions options;
  options.kernel = KernelChoice::Pasm;
  options.history.limit = 16;
  auto board = sim::Board::Running(program, options);
  ASSERT_TRUE(board) << board.error();
  const auto back = (*board)->StepBack();
  ASSERT_FALSE(back);
  EXPECT_NE(back.error().find("--kernel pasm"), std::string::npos);
}

}  // namespace
}  // namespace virk::sim::test
