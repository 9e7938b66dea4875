// The open debug kernel (kernel/virk_debug.spin) running as PASM on the simulated chip: the image
// virk-cli build makes, booted by our Spin interpreter, spoken to bit by bit through the serial
// line at the pins over virk-target's pseudo-terminal.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "link/protocol.h"
#include "sim/board.h"
#include "sim/headless.h"
#include "sim/program.h"
#include "target_process.h"

namespace virk::sim::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t BreakWord = 0x5CFC1200;
constexpr std::uint32_t HubScratch = 0x7000;

// Steps through the instruction groups, then loops for ever.
constexpr const char* Steps = R"(
PUB start
DAT
              org       0
              long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
entry         mov       x, #5                   ' 12
              add       x, #3                   ' 13  x = 8
              and       x, #$C                  ' 14  x = 8
              wrlong    x, hubp                 ' 15  hub long = 8
              rdlong    y, hubp                 ' 16  y = 8
              cmp       x, #9 wc, wz            ' 17  C = 1, Z = 0
              muxc      z, #1                   ' 18  z = 1: C came through the step
              mov       par, #$55               ' 19  the shadow registers
              mov       cnt, #$77               ' 20
              mov       ina, #$99               ' 21
loop          add       n, #1                   ' 22
              jmp       #loop                   ' 23
hubp          long      $7000                   ' 24
x             long      0                       ' 25
y             long      0                       ' 26
z             long      0                       ' 27
n             long      0                       ' 28
)";

// Toggles P0 every 25 ms.
constexpr const char* Blink = R"(
CON
  _clkmode = xtal1 + pll16x
  _xinfreq = 5_000_000
PUB start
DAT
              org       0
              long      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0
entry         mov       dira, #1
              mov       t, cnt
              add       t, delay
:loop         waitcnt   t, delay
              xor       outa, #1
              jmp       #:loop
delay         long      2_000_000
t             res       1
)";

pasm::Program AssembleText(const char* text) {
  auto result = pasm::Assemble(text, "test.spin");
  if (!result) ADD_FAILURE() << result.error().Text();
  return *result;
}

pasm::DebugImage BuildImage(const char* text) {
  auto built = pasm::BuildDebugImage(AssembleText(text));
  if (!built) ADD_FAILURE() << built.error();
  return *built;
}

std::uint32_t Long(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

// The kernel's labels, assembled on their own.
std::uint32_t KernelCogAddress(const std::string& name) {
  auto p = AssembleText(std::string(pasm::KernelSource()).c_str());
  for (const auto& s : p.symbols) {
    if (s.name == name) return s.cogAddress;
  }
  ADD_FAILURE() << "no label " << name;
  return 0;
}

Bytes BreakReport(std::uint32_t address, int c, int z) {
  const std::uint32_t f = address << 2 | static_cast<std::uint32_t>(c) << 1 | static_cast<std::uint32_t>(z);
  return {ReportMark, BreakMark, static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(f >> 8)};
}

TEST(OpenKernelImage, HeaderChecksumAndBootInOurInterpreter) {
  const auto image = BuildImage(Steps);
  const Bytes& b = image.bytes;
  ASSERT_GE(b.size(), 16u);
  EXPECT_EQ(Long(b, 0), 80'000'000u);
  EXPECT_EQ(b[4], 0x6F);
  const std::uint32_t pbase = b[6] | b[7] << 8, vbase = b[8] | b[9] << 8, dbase = b[10] | b[11] << 8;
  const std::uint32_t pcurr = b[12] | b[13] << 8, dcurr = b[14] | b[15] << 8;
  EXPECT_EQ(pbase, 0x10u);
  EXPECT_EQ(vbase, b.size()) << "the file ends where the variables begin";
  EXPECT_EQ(dbase, vbase + 8);
  EXPECT_EQ(dcurr, dbase + 4);
  EXPECT_EQ(pcurr, image.bootAddress);
  EXPECT_EQ(b[0x10] | b[0x11] << 8, vbase - pbase) << "object length";
  EXPECT_EQ(b[0x12], 2) << "one method, as in the source";
  EXPECT_EQ(b[0x14] | b[0x15] << 8, pcurr - pbase) << "method 1 is the boot method";
  unsigned sum = 0xEC;  // the booter's stack frame
  for (std::uint8_t v : b) sum += v;
  EXPECT_EQ(sum & 0xFF, 0u) << "checksum";
  EXPECT_EQ(image.codeAddress, 0x18u) << "the source's DAT keeps its place after the method table";

  auto loaded = LoadSpinImage(b, SpinImageKind::Binary, {.cogImage = CogImage::Optional});
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_TRUE(StartsOpenKernel(*loaded));
  const auto hub = RunBooted(*loaded, 5);
  const auto hubLong = [&](std::uint32_t a) { return Long(hub, a); };
  // The stub sits in the placeholders, its pointers set, and the cog waits in it (mailbox 0).
  const std::uint32_t mailbox = image.kernelAddress + 4 * (KernelCogAddress("mailbox"));
  EXPECT_EQ(hubLong(image.codeAddress), Long(b, image.kernelAddress)) << "stub word 0";
  EXPECT_EQ(hubLong(image.codeAddress + 4 * 7), mailbox);
  EXPECT_EQ(hubLong(image.codeAddress + 4 * 6), mailbox + 4);
  EXPECT_EQ(hubLong(mailbox), 0u);
  EXPECT_EQ(hubLong(mailbox + 8), 2u) << "cog 0 boots, the monitor takes cog 1, the program cog 2";
  EXPECT_EQ(hubLong(HubScratch), 0u) << "the program waits for the debugger";
}

TEST(OpenKernelImage, SourcesItCannotCarryAreRefusedWithTheReason) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {"PUB start\nDAT\n org 0\n long 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n", "twelve longs of 0"},
      {"PUB start\nDAT\n org 0\n long 0, 0\n", "twelve longs of 0"},
      {"DAT\n org 0\n long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n", "PUB method"},
  };
  for (const auto& c : cases) {
    const auto built = pasm::BuildDebugImage(AssembleText(c.text));
    ASSERT_FALSE(built) << c.text;
    EXPECT_NE(built.error().find(c.reason), std::string::npos) << built.error();
  }
}

TEST(OpenKernelImage, ASourceWithoutSpinMethodsGetsTheBootMethodsPlace) {
  TempDir dir;
  const std::string code =
      " org 0\n long 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\nentry jmp #entry\nhere long @here\n";
  for (const std::string& text : {"DAT\n" + code, code}) {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    auto assembled = pasm::AssembleForDebugImage(dir.Write("prog.spin", bytes));
    ASSERT_TRUE(assembled) << assembled.error().Text();
    EXPECT_EQ(assembled->datOffset, 8u) << text;
    EXPECT_EQ(assembled->cogImage[13], 8u + 4 * 13) << "@here where the image holds it";
    auto built = pasm::BuildDebugImage(*assembled);
    ASSERT_TRUE(built) << built.error();
    EXPECT_EQ(Long(built->bytes, built->codeAddress + 4 * 13), assembled->cogImage[13]);
  }
}

// The chip runs the program's kernel untouched (it watches no cog), yet the board names the cog
// the kernel started from its stub: the one whose id the kernel keeps after its mailbox.
TEST(OpenKernelBoard, NamesTheCogTheKernelStartedWithoutWatchingIt) {
  const auto image = BuildImage(Blink);
  LoadOptions load;
  load.cogImage = CogImage::Optional;
  const auto program = LoadSpinImage(image.bytes, SpinImageKind::Binary, load);
  ASSERT_TRUE(program) << program.error();
  BoardOptions options;
  options.kernel = KernelChoice::Pasm;
  auto board = Board::Running(*program, options);
  ASSERT_TRUE(board) << board.error();
  Board& b = **board;
  EXPECT_EQ(b.DebuggedCog(), -1) << "before the chip boots";
  const std::string_view hub(reinterpret_cast<const char*>(image.bytes.data()), image.bytes.size());
  const std::size_t signature = hub.find(OpenKernelSignature);
  ASSERT_NE(signature, std::string_view::npos);
  for (int ms = 1; ms <= 50; ++ms) {
    (void)b.RunUntil(static_cast<std::uint64_t>(ms) * 80'000);
    b.Service(ms);
  }
  const std::uint32_t kept = b.Chip().PeekHubLong(static_cast<std::uint32_t>(signature) - 4);
  ASSERT_LT(kept, 8u) << "the kernel started the program's cog";
  EXPECT_EQ(b.DebuggedCog(), static_cast<int>(kept));
  EXPECT_EQ(b.Chip().Watched(), -1);
  for (int id = 0; id < CogCount; ++id) EXPECT_FALSE(b.Chip().Held(id)) << id;
  // It waits in the stub, which is the kernel's: no wait of the program's.
  EXPECT_FALSE(b.DebuggedCogCounterWait());
}

class OpenKernel : public ::testing::Test {
 protected:
  void Start(const char* text, std::vector<std::string> options = {"--fast"}) {
    image_ = BuildImage(text);
    const auto file = dir_.Write("prog.binary", image_.bytes);
    options.push_back(file.string());
    target_ = std::make_unique<TargetProcess>(options);
    const std::string device = target_->ReadDevice();
    ASSERT_FALSE(device.empty()) << target_->Stderr();
    ASSERT_TRUE(target_->Open(device));
  }
  void TearDown() override {
    if (target_) {
      EXPECT_EQ(target_->Terminate(), 0);
    }
  }
  // A dump once the program's cog waits in the stub (the chip boots first).
  std::vector<std::uint32_t> FirstDump() {
    for (int i = 0; i < 50; ++i) {
      auto cog = target_->Dump();
      if (cog.size() == 512) return cog;
    }
    return {};
  }
  std::uint32_t Step(KernelLetter letter, std::uint32_t address) {
    target_->Command(letter, address);
    const auto report = target_->Read(4);
    EXPECT_EQ(report.size(), 4u);
    return report.size() == 4 ? Long(report, 0) : 0;
  }

  TempDir dir_;
  pasm::DebugImage image_;
  std::unique_ptr<TargetProcess> target_;
};

TEST_F(OpenKernel, AnswersInfoDumpAndHubBlock) {
  Start(Steps);
  const auto cog = FirstDump();
  ASSERT_EQ(cog.size(), 512u);
  const auto program = AssembleText(Steps).cogImage;
  // The stub's code; register 3 holds the instruction fed last.
  for (std::uint32_t a : {0u, 1u, 2u, 4u})
    EXPECT_EQ(cog[a], Long(image_.bytes, image_.kernelAddress + 4 * a)) << a;
  for (std::uint32_t a = 12; a < program.size(); ++a) EXPECT_EQ(cog[a], program[a]) << a;

  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(4), (Bytes{0x18, 0, 0, 0}));
  target_->Command(KernelLetter::HubBlock, image_.codeAddress + 4 * 12);
  const auto hub = target_->Read(512);
  ASSERT_EQ(hub.size(), 512u);
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(Long(hub, 4 * i), program[12 + i]) << i;
}

// The block sums agree with the kernel's own dump, block by block, as VIRK sums its mirror: all
// 32, or a run of them that may wrap past the last block. The probe names them among the features.
TEST_F(OpenKernel, BlockSumsAgreeWithTheDump) {
  {
    Start(Steps);
    const auto cog = FirstDump();
    ASSERT_EQ(cog.size(), 512u);
    target_->Command(KernelLetter::Probe, ProbeArgument);
    const auto probe = target_->Read(ProbeAnswerBytes);
    ASSERT_EQ(probe.size(), 8u);
    EXPECT_EQ(Long(probe, 4) >> 16, static_cast<std::uint32_t>(KernelFeature::Reads) |
                                        static_cast<std::uint32_t>(KernelFeature::CogSums) |
                                        static_cast<std::uint32_t>(KernelFeature::Rates) |
                                        static_cast<std::uint32_t>(KernelFeature::SumRuns));
    const struct { int first, blocks; } runs[] = {{0, CogSumBlocks}, {0, 1}, {5, 3}, {31, 1}, {30, 4}};
    for (const auto& run : runs) {
      SCOPED_TRACE(run.first);
      target_->Command(KernelLetter::CogSums, CogSumsArgument(run.first, run.blocks));
      const auto sums = target_->Read(4 * static_cast<std::size_t>(run.blocks));
      ASSERT_EQ(sums.size(), 4u * static_cast<std::size_t>(run.blocks));
      for (int i = 0; i < run.blocks; ++i)
        EXPECT_EQ(Long(sums, 4 * static_cast<std::uint32_t>(i)),
                  CogBlockSum(cog, (run.first + i) % CogSumBlocks))
            << i;
      EXPECT_TRUE(target_->Read(1, 50).empty()) << "no more than the run";
    }
  }
}

TEST_F(OpenKernel, StepsEachInstructionGroupAndCarriesTheFlags) {
  Start(Steps);
  ASSERT_EQ(FirstDump().size(), 512u);
  const struct {
    std::uint32_t address;
    std::uint32_t report;  // C and Z after the step
    std::uint32_t reg, value;
  } steps[] = {
      {12, 0x7F06 | 8u << 18, 25, 5},             // mov
      {13, 0x7F06 | 8u << 18, 25, 8},             // add
      {14, 0x7F06 | 8u << 18, 25, 8},             // and
      {15, 0x7F06 | 8u << 18, 25, 8},             // wrlong (the hub long is read below)
      {16, 0x7F06 | 8u << 18, 26, 8},             // rdlong
      {17, 0x7F06 | 8u << 18 | 2u << 16, 27, 0},  // cmp wc, wz: C = 1
      {18, 0x7F06 | 8u << 18 | 2u << 16, 27, 1},  // muxc takes C over
  };
  for (const auto& s : steps) {
    EXPECT_EQ(Step(KernelLetter::Step, s.address), s.report) << "step at " << s.address;
    const auto cog = target_->Dump();
    ASSERT_EQ(cog.size(), 512u);
    EXPECT_EQ(cog[s.reg], s.value) << "after the step at " << s.address;
  }
  target_->Command(KernelLetter::HubBlock, HubScratch);
  EXPECT_EQ(Long(target_->Read(512), 0), 8u);

  // "e": a word of VIRK's own in place of the one at the address; the word 0 does nothing.
  const std::uint32_t add = AssembleText(Steps).cogImage[13];  // add x, #3
  target_->Command(KernelLetter::Low, add & 0xFFFFu);
  target_->Command(KernelLetter::High, add >> 16);
  EXPECT_EQ(Step(KernelLetter::StepWord, 17), 0x7F06u | 8u << 18 | 2u << 16) << "add writes no flags";
  target_->Command(KernelLetter::Low, 0);
  target_->Command(KernelLetter::High, 0);
  EXPECT_EQ(Step(KernelLetter::StepWord, 17), 0x7F06u | 8u << 18 | 2u << 16);
  EXPECT_EQ(target_->Dump()[25], 11u);
}

TEST_F(OpenKernel, DumpShowsLivePARCntAndIna) {
  Start(Steps);
  ASSERT_EQ(FirstDump().size(), 512u);
  for (std::uint32_t a : {19u, 20u, 21u}) (void)Step(KernelLetter::Step, a);  // write the shadows
  const auto first = target_->Dump();
  const auto second = target_->Dump();
  ASSERT_EQ(first.size(), 512u);
  ASSERT_EQ(second.size(), 512u);
  EXPECT_EQ(first[0x1F0], 0u) << "PAR as started, not the shadow's $55";
  EXPECT_NE(first[0x1F1], 0x77u);
  EXPECT_NE(first[0x1F1], second[0x1F1]) << "CNT goes on";
  EXPECT_EQ(first[0x1F2] & 0xC0000000u, 0xC0000000u) << "INA: the idle line on P31 and P30, not $99";
}

TEST_F(OpenKernel, BreakpointsWritesAndRunToABreak) {
  Start(Steps);
  ASSERT_EQ(FirstDump().size(), 512u);
  target_->Command(KernelLetter::Break, 17);
  target_->Command(KernelLetter::Low, 0x5678);
  target_->Command(KernelLetter::High, 0x1234);
  target_->Command(KernelLetter::Write, 28);
  target_->Command(KernelLetter::Write, 5);  // the stub's own longs stay as they are
  auto cog = target_->Dump();
  ASSERT_EQ(cog.size(), 512u);
  EXPECT_EQ(cog[17], BreakWord);
  EXPECT_EQ(cog[28], 0x12345678u);
  EXPECT_EQ(cog[5], 0u);

  target_->Command(KernelLetter::Run, 12);
  EXPECT_EQ(target_->Read(4), BreakReport(18, 0, 0)) << "the address after the break";
  cog = target_->Dump();
  ASSERT_EQ(cog.size(), 512u);
  EXPECT_EQ(cog[25], 8u) << "12 to 16 ran";
  EXPECT_EQ(cog[9] & 0x1FFu, 18u) << "the return address in register 9";
  // The user's word back, stepped off the breakpoint: flags come from the program.
  const std::uint32_t cmp = AssembleText(Steps).cogImage[17];  // cmp x, #9 wc, wz
  target_->Command(KernelLetter::Low, cmp & 0xFFFFu);
  target_->Command(KernelLetter::High, cmp >> 16);
  EXPECT_EQ(Step(KernelLetter::StepWord, 17), 0x7F06u | 8u << 18 | 2u << 16);
}

TEST_F(OpenKernel, StopEndsAnEndlessLoopAndRestoresTheProgram) {
  Start(Steps);
  const auto loaded = FirstDump();
  ASSERT_EQ(loaded.size(), 512u);
  target_->Command(KernelLetter::Break, 13);
  target_->Command(KernelLetter::Run, 22);  // the endless loop
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(target_->Read(1, 100).empty()) << "no break in the loop";
  // A dump while the cog runs gets no answer: only the stub can read its RAM.
  target_->Command(KernelLetter::Dump);
  EXPECT_TRUE(target_->Read(1, 300).empty());

  target_->Send({static_cast<std::uint8_t>(ControlByte::Stop)});
  target_->Command(KernelLetter::Stop);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto cog = target_->Dump();
  ASSERT_EQ(cog.size(), 512u);
  EXPECT_EQ(cog[13], loaded[13]) << "no breakpoint after a stop";
  EXPECT_EQ(cog[28], 0u) << "the loop's count is gone: the cog started again";
  EXPECT_GT(target_->Dump()[0x1F1], 0u);
  EXPECT_EQ(Step(KernelLetter::Step, 12), 0x7F06u | 8u << 18);
}

TEST_F(OpenKernel, JunkIsDroppedAndFramesAfterItAreAnswered) {
  Start(Steps);
  ASSERT_EQ(FirstDump().size(), 512u);
  // Stray bytes, a frame start before a byte that is no letter, a letter the kernel does not
  // know, then the real frame.
  target_->Send({0x42, 0xFF, 0x07, FrameStart, 0x41, FrameStart, 0x80 | 'z', 0x00, 0x00});
  target_->Command(KernelLetter::Info);
  EXPECT_EQ(target_->Read(8, 300), (Bytes{0x18, 0, 0, 0}));
  // Control byte 1 with the cog waiting changes nothing.
  target_->Send({static_cast<std::uint8_t>(ControlByte::Attention)});
  EXPECT_EQ(Step(KernelLetter::Step, 12), 0x7F06u | 8u << 18);
}

TEST_F(OpenKernel, PinReportsWhileRunningAtMostEveryTenthOfASecond) {
  Start(Blink, {});  // in real time
  const auto before = FirstDump();
  ASSERT_EQ(before.size(), 512u);
  target_->Command(KernelLetter::Run, 12);
  // The kernel counts its tenth of a second on CNT: a loaded host that lags and then catches up
  // crowds the reports in wall time, so the bound is the chip's time from before the run to after.
  auto bytes = target_->Read(8 * 3, 10'000);
  const auto more = target_->Read(8 * 100, 650);
  bytes.insert(bytes.end(), more.begin(), more.end());
  // Control byte 1 (a load) puts the running cog back into the stub for the dump after it.
  target_->Send({static_cast<std::uint8_t>(ControlByte::Attention)});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  const auto last = target_->Read(4096, 50);
  bytes.insert(bytes.end(), last.begin(), last.end());
  const auto after = target_->Dump();
  ASSERT_EQ(after.size(), 512u);
  const std::uint32_t clocks = after[0x1F1] - before[0x1F1];
  ASSERT_EQ(bytes.size() % 8, 0u);
  const std::size_t reports = bytes.size() / 8;
  EXPECT_GE(reports, 3u);
  EXPECT_LE(reports, static_cast<std::size_t>(clocks / 8'000'000 + 1)) << clocks << " clocks";
  for (std::size_t i = 0; i < bytes.size(); i += 8) {
    EXPECT_EQ(bytes[i], ReportMark);
    EXPECT_EQ(bytes[i + 1], PinMark);
    EXPECT_EQ(Long(bytes, i + 4) & 0xC0000000u, 0xC0000000u) << "the idle line";
  }
}

// The program's kernel on a board in simulated time only: the host answers the moment a byte
// is whole, the quickest any host can, so that the kernel's timing is what is tested.
class KernelOnBoard {
 public:
  explicit KernelOnBoard(const char* text) {
    image_ = BuildImage(text);
    auto loaded = LoadSpinImage(image_.bytes, SpinImageKind::Binary, {.cogImage = CogImage::Optional});
    EXPECT_TRUE(loaded) << loaded.error();
    program_ = std::move(*loaded);
    BoardOptions options;
    options.kernel = KernelChoice::Pasm;
    auto board = Board::Running(program_, options);
    EXPECT_TRUE(board) << board.error();
    board_ = std::move(*board);
  }
  // The host's end of the line at `baud`.
  void SetRate(std::uint32_t baud) { board_->SetLineRate(baud); }
  // Sends `bytes` and runs the chip until `count` bytes came back or `ms` passed.
  Bytes Exchange(const Bytes& bytes, std::size_t count, int ms = 20) {
    board_->Receive(bytes, 0);
    Bytes got;
    const std::uint64_t end = board_->Now() + static_cast<std::uint64_t>(ms) * 80'000;
    while (got.size() < count && board_->Now() < end) {
      (void)board_->RunUntil(board_->Now() + 200);
      board_->Service(0);
      const Bytes more = board_->TakeOutput();
      got.insert(got.end(), more.begin(), more.end());
    }
    return got;
  }
  Bytes Command(KernelLetter letter, std::uint32_t argument, std::size_t count, int ms = 20) {
    const KernelCommand frame = EncodeKernelCommand(letter, argument);
    return Exchange({frame.begin(), frame.end()}, count, ms);
  }

 private:
  pasm::DebugImage image_;
  LoadedProgram program_;
  std::unique_ptr<Board> board_;
};

Bytes AnswerBytes(std::uint32_t answer) {
  return {static_cast<std::uint8_t>(answer), static_cast<std::uint8_t>(answer >> 8),
          static_cast<std::uint8_t>(answer >> 16), static_cast<std::uint8_t>(answer >> 24)};
}

// At 80 MHz the kernel times 460800 and refuses the faster rates of the list; it goes over to
// the one it takes, confirms it there and answers a dump there; a host that stays at 115200
// (an adapter that could not) is noise to it, and it is back at 115200 by itself.
TEST(OpenKernelRate, TakesTheRateItCanTimeConfirmsItAndFallsBack) {
  KernelOnBoard board(Steps);
  ASSERT_EQ(board.Command(KernelLetter::Dump, 0, 2048, 200).size(), 2048u) << "the program is up";
  for (std::uint32_t index = 0; index < 3; ++index)
    EXPECT_EQ(board.Command(KernelLetter::Rate, index, 4), AnswerBytes(RateAnswer(RateRefused, index)))
        << index;
  EXPECT_EQ(board.Command(KernelLetter::Rate, 5, 4), AnswerBytes(RateAnswer(RateRefused, 5)));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    EXPECT_EQ(board.Command(KernelLetter::Rate, 3, 4), AnswerBytes(RateAnswer(RateTaken, 3)));
    board.SetRate(460'800);
    EXPECT_EQ(board.Command(KernelLetter::Rate, 3 | RateConfirmBit, 4),
              AnswerBytes(RateAnswer(RateConfirmed, 3)));
    EXPECT_EQ(board.Command(KernelLetter::Dump, 0, 2048, 100).size(), 2048u) << "a dump at the new rate";
    // The host goes back without a word: its bytes break the kernel's frames.
    board.SetRate(115'200);
    (void)board.Exchange({0xF0}, 1, 2);
    EXPECT_EQ(board.Command(KernelLetter::Dump, 0, 2048, 300).size(), 2048u) << "at 115200 again";
  }

  // Taken, but never confirmed: after its wait the kernel is at 115200.
  EXPECT_EQ(board.Command(KernelLetter::Rate, 4, 4), AnswerBytes(RateAnswer(RateTaken, 4)));
  EXPECT_TRUE(board.Exchange({}, 1, RateConfirmMs + 5).empty());
  EXPECT_EQ(board.Command(KernelLetter::Info, 0, 4).size(), 4u);
}

}  // namespace
}  // namespace virk::sim::test
