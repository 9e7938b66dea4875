// Emulated cog instructions per second, as virk-target --fast runs them (a real cog: 20 million at
// 80 MHz), and how much faster than the chip a program of Spin and PASM cogs runs.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "link/protocol.h"
#include "sim/board.h"
#include "sim/pin_recorder.h"
#include "sim/propeller.h"

namespace {

constexpr std::uint32_t Word(std::uint32_t op, std::uint32_t bits, std::uint32_t d, std::uint32_t s) {
  return op << 26 | bits | 0xFu << 18 | d << 9 | s;
}
constexpr std::uint32_t WR = 1u << 23, IMM = 1u << 22, WZ = 1u << 25, WC = 1u << 24;
constexpr std::uint32_t RDLONG = 0b000010, WRLONG = 0b000010, ROL = 0b001001, MOVS = 0b010100, JMP = 0b010111,
                        XOR = 0b011011, MUXC = 0b011100, ADD = 0b100000, MOV = 0b101000, CMPS = 0b110000,
                        DJNZ = 0b111001;
constexpr double Clock = 80e6;

// Counting: each address's instructions and clocks (the listing's profile column), off as the
// board starts.
enum class Counting { Off, On };

void RunCog(benchmark::State& state, std::initializer_list<std::uint32_t> code,
            Counting counting = Counting::Off) {
  virk::sim::Propeller chip;
  std::array<std::uint32_t, 496> image{};
  std::copy(code.begin(), code.end(), image.begin() + 12);
  image[100] = 0x100;  // hub pointer for the mixed program
  chip.StartCog(1, image, 0, 0);
  chip.CogAt(1).pc = 12;
  chip.CogAt(1).SetProfiling(counting == Counting::On);
  std::uint64_t instructions = 0;
  for (auto _ : state) instructions += chip.CogAt(1).RunUntil(chip.CogAt(1).time + (1u << 22));
  state.counters["instructions/s"] =
      benchmark::Counter(static_cast<double>(instructions), benchmark::Counter::kIsRate);
}

// 12 ADD 20,#1; 13 DJNZ 21,#12 (with 21 large, it jumps for a long time)
void BM_AddDjnzLoop(benchmark::State& state) {
  RunCog(state, {Word(ADD, WR | IMM, 20, 1), Word(DJNZ, WR | IMM, 21, 12)});
}
BENCHMARK(BM_AddDjnzLoop);

// Arithmetic with flags, logic, a shift, a conditional move, a hub read and the loop jump, on
// registers clear of the code.
void MixedProgram(benchmark::State& state, Counting counting) {
  RunCog(state,
         {
             Word(ADD, WR | WZ | WC, 40, 41),                       // ADD 40, 41 WZ, WC
             Word(XOR, WR | IMM, 41, 0x55),                         // XOR 41, #$55
             Word(ROL, WR | IMM | WC, 42, 3),                       // ROL 42, #3 WC
             Word(MUXC, WR | IMM, 43, 1),                           // MUXC 43, #1
             Word(CMPS, WC, 40, 42),                                // CMPS 40, 42 WC
             (Word(MOV, WR, 44, 40) & ~(0xFu << 18)) | 0xCu << 18,  // IF_C MOV 44, 40
             Word(RDLONG, WR, 45, 100),                             // RDLONG 45, 100
             Word(MOVS, WR | IMM, 46, 7),                           // MOVS 46, #7
             Word(DJNZ, WR | IMM, 47, 12),                          // DJNZ 47, #12
         },
         counting);
}
void BM_MixedProgram(benchmark::State& state) { MixedProgram(state, Counting::Off); }
BENCHMARK(BM_MixedProgram);
void BM_MixedProgramCounted(benchmark::State& state) { MixedProgram(state, Counting::On); }
BENCHMARK(BM_MixedProgramCounted);

// A program of Spin code and `count` drivers, booted as the chip boots it: the top object's method
// starts `driver` `count` times with COGNEW, each with a mailbox of two longs in DAT for PAR, and
// then writes CNT into the first two mailboxes for ever. Reports how many seconds of an 80 MHz chip
// one second of the host emulates.
void SpinAndDrivers(benchmark::State& state, const std::vector<std::uint32_t>& driver, int count) {
  // The object: its header long, one method long, DAT (the mailboxes, the driver), then the
  // method's bytecodes.
  constexpr std::uint32_t Pbase = 0x10, Dat = 8, Mailbox0 = Dat, Mailbox1 = Dat + 8;
  const auto drivers = static_cast<std::uint32_t>(count);
  const std::uint32_t driverAt = Dat + 8 * drivers;
  std::vector<std::uint8_t> spin;
  for (std::uint32_t i = 0; i < drivers; ++i) {
    const auto box = static_cast<std::uint8_t>(Dat + 8 * i);
    const std::uint8_t start[] = {0x34, 0xC7, static_cast<std::uint8_t>(driverAt), 0xC7, box, 0x2C};
    spin.insert(spin.end(), std::begin(start), std::end(start));  // COGNEW(@driver, @mailbox)
  }
  const std::uint8_t loop[] = {
      0x3F, 0x91, 0xC5, Mailbox0,  // mailbox0 := CNT
      0x3F, 0x91, 0xC5, Mailbox1,  // mailbox1 := CNT
      0x04, 0x76,                  // and again
  };
  spin.insert(spin.end(), std::begin(loop), std::end(loop));
  std::vector<std::uint8_t> hub(Pbase + driverAt, 0);
  for (std::uint32_t v : driver) {
    for (int k = 0; k < 4; ++k) hub.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  const auto code = static_cast<std::uint32_t>(hub.size() - Pbase);
  hub.insert(hub.end(), spin.begin(), spin.end());
  hub.resize((hub.size() + 3) & ~std::size_t{3}, 0);
  const auto length = static_cast<std::uint32_t>(hub.size() - Pbase);
  auto put = [&](std::uint32_t at, std::uint32_t v, int bytes) {
    for (int k = 0; k < bytes; ++k)
      hub[at + static_cast<std::uint32_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
  };
  const std::uint32_t vbase = Pbase + length;
  const std::uint32_t dbase = vbase + 8;
  put(0, static_cast<std::uint32_t>(Clock), 4);
  hub[4] = 0x6F;
  put(6, Pbase, 2);
  put(8, vbase, 2);
  put(10, dbase, 2);
  put(12, Pbase + code, 2);
  put(14, dbase + 4, 2);
  put(Pbase, length | 2u << 16, 4);  // length, one method, no objects
  put(Pbase + 4, code, 4);           // the method's code, no locals

  virk::sim::Propeller chip;
  chip.LoadHub(hub);
  chip.Boot();
  for (auto _ : state) chip.RunUntil(chip.Now() + (1u << 22));
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(chip.Now()) / Clock, benchmark::Counter::kIsRate);
  for (int id = 1; id <= count; ++id) {
    if (chip.Mode(id) != virk::sim::CogMode::Pasm)
      state.SkipWithError("the Spin code did not start every driver");
  }
}

void SpinAndTwoDrivers(benchmark::State& state, std::vector<std::uint32_t> driver) {
  SpinAndDrivers(state, driver, 2);
}

constexpr std::uint32_t Par = 0x1F0;
constexpr std::uint32_t IfZ = 0xAu << 18;

// Drivers that only compute.
BENCHMARK_CAPTURE(SpinAndTwoDrivers, computing,
                  {Word(ADD, WR | IMM, 20, 1), Word(XOR, WR | IMM, 21, 3), Word(JMP, IMM, 0, 0)});
// Drivers that take a command from their mailbox, work on it and put the result beside it.
BENCHMARK_CAPTURE(SpinAndTwoDrivers, mailbox,
                  {
                      Word(RDLONG, WR | WZ, 20, Par),  // the command
                      Word(ADD, WR, 21, 20),           // work on it
                      Word(ROL, WR | IMM, 21, 3),      //
                      Word(XOR, WR, 21, 22),           //
                      Word(ADD, WR | IMM, 22, 1),      //
                      Word(MOV, WR, 23, Par),          //
                      Word(ADD, WR | IMM, 23, 4),      //
                      Word(WRLONG, 0, 21, 23),         // the result beside the command
                      Word(JMP, IMM, 0, 0),            //
                  });
// Drivers that wait for a command that does not come: RDLONG PAR WZ, IfZ JMP.
BENCHMARK_CAPTURE(SpinAndTwoDrivers, polling,
                  {Word(RDLONG, WR | WZ, 20, Par), (Word(JMP, IMM, 0, 0) & ~(0xFu << 18)) | IfZ,
                   Word(JMP, IMM, 0, 0)});

constexpr std::uint32_t Ina = 0x1F2;
constexpr std::uint32_t AND = 0b011000, ROR = 0b001000, TEST = AND;

// Runs `chip` for the benchmark's iterations and reports it against real time.
void RunChip(benchmark::State& state, virk::sim::Propeller& chip) {
  for (auto _ : state) chip.RunUntil(chip.Now() + (1u << 22));
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(chip.Now()) / Clock, benchmark::Counter::kIsRate);
}

// Eight cogs that do little but go to the hub: each reads, bumps and writes back a long of its
// own and reads one they all share.
void BM_HubHeavyEightCogs(benchmark::State& state) {
  virk::sim::Propeller chip;
  for (int id = 0; id < 8; ++id) {
    std::vector<std::uint32_t> image = {
        Word(RDLONG, WR, 20, 30),    // 0
        Word(ADD, WR | IMM, 20, 1),  // 1
        Word(WRLONG, 0, 20, 30),     // 2
        Word(RDLONG, WR, 21, 31),    // 3
        Word(JMP, IMM, 0, 0),        // 4
    };
    image.resize(32, 0);
    image[30] = 0x1000 + 0x100 * static_cast<std::uint32_t>(id);
    image[31] = 0x2000;
    chip.StartCog(id, image, 0, 0);
  }
  RunChip(state, chip);
}
BENCHMARK(BM_HubHeavyEightCogs);

// Seven drivers shaped as a hash's rounds beside the Spin code: each reads sixteen longs from its
// mailbox on, works twenty instructions on each and writes a result beside its mailbox, so that
// from each hub access the code runs far before the next one.
void BM_ShaStyleSevenCogsAndSpin(benchmark::State& state) {
  std::vector<std::uint32_t> driver = {
      Word(MOV, WR, 40, Par),       // 0
      Word(MOV, WR, 48, Par),       // 1
      Word(ADD, WR | IMM, 48, 4),   // 2
      Word(MOV, WR | IMM, 41, 16),  // 3
      Word(RDLONG, WR, 42, 40),     // 4 round
  };
  for (int i = 0; i < 5; ++i) {
    driver.push_back(Word(ROR, WR | IMM, 43, 6));
    driver.push_back(Word(XOR, WR, 43, 44));
    driver.push_back(Word(ADD, WR, 44, 42));
    driver.push_back(Word(AND, WR, 45, 43));
  }
  const auto round = 4u;
  driver.push_back(Word(WRLONG, 0, 43, 48));
  driver.push_back(Word(ADD, WR | IMM, 40, 4));
  driver.push_back(Word(DJNZ, WR | IMM, 41, round));
  driver.push_back(Word(JMP, IMM, 0, 0));
  SpinAndDrivers(state, driver, 7);
}
BENCHMARK(BM_ShaStyleSevenCogsAndSpin);

// A float library's cog and a serial driver's cog, both polling their hub mailboxes for commands
// that do not come; the serial cog also looks at its receive pin.
void BM_FloatAndSerialPolling(benchmark::State& state) {
  virk::sim::Propeller chip;
  std::vector<std::uint32_t> math = {
      Word(RDLONG, WR | WZ, 20, Par),                // 0
      (Word(JMP, IMM, 0, 0) & ~(0xFu << 18)) | IfZ,  // 1
      Word(JMP, IMM, 0, 0),                          // 2
  };
  std::vector<std::uint32_t> serial = {
      Word(TEST, WZ, 30, Ina),                       // 0 the receive pin
      Word(RDLONG, WR | WZ, 20, Par),                // 1 a byte to send
      (Word(JMP, IMM, 0, 0) & ~(0xFu << 18)) | IfZ,  // 2
      Word(JMP, IMM, 0, 0),                          // 3
  };
  serial.resize(31, 0);
  serial[30] = 1u << 31;
  chip.StartCog(1, math, 0x1000, 0);
  chip.StartCog(2, serial, 0x1010, 0);
  RunChip(state, chip);
}
BENCHMARK(BM_FloatAndSerialPolling);

// The debugged cog running under the simulator's own kernel, as virk-target --fast runs it, with
// the past kept for a step back (range(0): the states kept; 0 keeps none). Reports the
// instructions per second and the memory the kept states take per second of the chip's time.
void BM_BoardRunning(benchmark::State& state) {
  virk::sim::LoadedProgram program;
  const std::uint32_t code[] = {
      Word(ADD, WR | WZ | WC, 40, 41), Word(XOR, WR | IMM, 41, 0x55), Word(RDLONG, WR, 45, 100),
      Word(WRLONG, 0, 40, 100),        Word(DJNZ, WR | IMM, 47, 12),
  };
  std::copy(std::begin(code), std::end(code), program.cog.begin() + 12);
  program.cog[100] = 0x100;
  virk::sim::BoardOptions options;
  options.history.limit = static_cast<std::size_t>(state.range(0));
  auto board = std::move(*virk::sim::Board::Running(program, options));
  const auto run = virk::EncodeKernelCommand(virk::KernelLetter::Run, 12);
  board->Receive(run, 0);
  const std::uint64_t start = board->Now();
  for (auto _ : state) {
    (void)board->RunUntil(board->Now() + (1u << 20));  // virk-target's slice under --fast
    board->Service(0);
  }
  const double clocks = static_cast<double>(board->Now() - start);
  // About five instructions in 24 clocks: four of 4 clocks and a hub access that meets its slot.
  state.counters["instructions/s"] = benchmark::Counter(clocks * 5 / 24, benchmark::Counter::kIsRate);
  const auto kept = board->Past();
  const double perState =
      kept.states > 0 ? static_cast<double>(kept.bytes) / static_cast<double>(kept.states) : 0;
  state.counters["state_KB"] = perState / 1e3;
  // States kept per second of the chip while the cog runs, and the memory they take then.
  const double perSecond = Clock / static_cast<double>(options.history.interval);
  state.counters["MB/chip_s"] = kept.states > 0 ? perState * perSecond / 1e6 : 0;
}
BENCHMARK(BM_BoardRunning)->Arg(0)->Arg(64);

// A step back after the debugged cog ran freely and was stopped: the chip runs again from the
// newest state kept before the stop, one instruction of the cog at a time, up to 2^21 clocks.
void BM_StepBackAfterARun(benchmark::State& state) {
  virk::sim::LoadedProgram program;
  const std::uint32_t code[] = {
      Word(ADD, WR | WZ | WC, 40, 41), Word(XOR, WR | IMM, 41, 0x55), Word(RDLONG, WR, 45, 100),
      Word(WRLONG, 0, 40, 100),        Word(DJNZ, WR | IMM, 47, 12),
  };
  std::copy(std::begin(code), std::end(code), program.cog.begin() + 12);
  program.cog[100] = 0x100;
  virk::sim::BoardOptions options;
  options.history.limit = 256;
  auto board = std::move(*virk::sim::Board::Running(program, options));
  board->Receive(virk::EncodeKernelCommand(virk::KernelLetter::Run, 12), 0);
  // Stopped three quarters of the way through an interval: the longest replays come at once.
  const std::uint64_t stopAt = board->Now() + 7 * options.history.interval / 4;
  while (board->Now() < stopAt) {
    (void)board->RunUntil(std::min(stopAt, board->Now() + (1u << 20)));
    board->Service(0);
  }
  const std::uint8_t stop = static_cast<std::uint8_t>(virk::ControlByte::Stop);
  board->Receive(std::span(&stop, 1), 0);
  for (auto _ : state) {
    if (!board->StepBack()) state.SkipWithError("the step back failed");
  }
}
BENCHMARK(BM_StepBackAfterARun)->Unit(benchmark::kMillisecond)->Iterations(20);
// A cog that toggles P16 every `half` clocks beside the hash-style hub traffic of a second cog,
// with the pin record off (0) or on (1), as virk-target --record-pins runs it. Reports the speed
// against the chip and the record's growth in bytes per second of the chip's time.
void BM_BlinkRecorded(benchmark::State& state) {
  const auto half = static_cast<std::uint32_t>(state.range(0));
  const bool record = state.range(1) != 0;
  constexpr std::uint32_t Dira = 0x1F6, Outa = 0x1F4, Cnt = 0x1F1, WAITCNT = 0b111110;
  virk::sim::Propeller chip;
  auto recorder = std::make_unique<virk::sim::PinRecorder>(1'000'000);
  if (record) chip.RecordPins(recorder.get());
  std::vector<std::uint32_t> blink;
  if (half <= 8) {
    // XOR OUTA and the jump back: a change every 8 clocks, the most a cog makes.
    blink = {Word(MOV, WR, Dira, 20), Word(XOR, WR, Outa, 20), Word(JMP, IMM, 0, 1)};
  } else {
    blink = {Word(MOV, WR, Dira, 20),   Word(MOV, WR, 22, Cnt),  Word(ADD, WR, 22, 21),
             Word(WAITCNT, WR, 22, 21), Word(XOR, WR, Outa, 20), Word(JMP, IMM, 0, 3)};
  }
  blink.resize(23, 0);
  blink[20] = 1u << 16;
  blink[21] = half;
  chip.StartCog(1, blink, 0, 0);
  std::vector<std::uint32_t> worker = {Word(RDLONG, WR, 20, 30),      Word(ADD, WR | IMM, 20, 1),
                                       Word(WRLONG, 0, 20, 30),       Word(ADD, WR | WZ | WC, 40, 41),
                                       Word(XOR, WR | IMM, 41, 0x55), Word(JMP, IMM, 0, 0)};
  worker.resize(31, 0);
  worker[30] = 0x1000;
  chip.StartCog(2, worker, 0, 0);
  std::uint64_t changes = 0;
  for (auto _ : state) {
    chip.RunUntil(chip.Now() + (1u << 22));
    changes = recorder->Size() + recorder->Dropped();
  }
  state.counters["x_realtime"] =
      benchmark::Counter(static_cast<double>(chip.Now()) / Clock, benchmark::Counter::kIsRate);
  state.counters["record_bytes_per_chip_s"] =
      static_cast<double>(changes * sizeof(virk::PinChange)) / (static_cast<double>(chip.Now()) / Clock);
}
// Every 8 clocks (10 million changes a second of the chip), 1 kHz and 1 Hz.
BENCHMARK(BM_BlinkRecorded)
    ->Args({8, 0})
    ->Args({8, 1})
    ->Args({40'000, 0})
    ->Args({40'000, 1})
    ->Args({40'000'000, 0})
    ->Args({40'000'000, 1});

}  // namespace
