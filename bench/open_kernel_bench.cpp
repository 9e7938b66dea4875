// The open debug kernel on the simulated chip: how much host time a millisecond of the board
// takes while the debugged cog waits in the stub, and a whole cog dump (196 ms on the line).
// Below 1 ms per board millisecond virk-target keeps up with real time.
#include <benchmark/benchmark.h>

#include "asm/assembler.h"
#include "asm/debug_image.h"
#include "sim/program.h"
#include "sim/propeller.h"
#include "sim/uart.h"

namespace {

using namespace virk;

sim::LoadedProgram Blink() {
  auto assembled = pasm::AssembleFile(VIRK_SOURCE_DIR "/examples/blink.spin");
  auto image = pasm::BuildDebugImage(*assembled);
  return *sim::LoadSpinImage(image->bytes, sim::SpinImageKind::Binary, {.cogImage = sim::CogImage::Optional});
}

struct Board {
  sim::Propeller chip;
  sim::PinUart uart{chip};
  explicit Board(const sim::LoadedProgram& program) {
    chip.LoadHub(program.hub);
    chip.Boot();
    (void)uart.RunUntil(chip.Now() + 80'000 * 20);  // booted, the cog in the stub
  }
};

void BM_OpenKernelWaitingMillisecond(benchmark::State& state) {
  Board board(Blink());
  for (auto _ : state) (void)board.uart.RunUntil(board.chip.Now() + 80'000);
}
BENCHMARK(BM_OpenKernelWaitingMillisecond)->Unit(benchmark::kMicrosecond);

void BM_OpenKernelDump(benchmark::State& state) {
  Board board(Blink());
  const std::vector<std::uint8_t> dump = {0x05, 0xE4, 0x00, 0x00};
  for (auto _ : state) {
    board.uart.Send(dump);
    std::size_t got = 0;
    while (got < 2048) {
      (void)board.uart.RunUntil(board.chip.Now() + 80'000);
      got += board.uart.TakeReceived().size();
    }
  }
}
BENCHMARK(BM_OpenKernelDump)->Unit(benchmark::kMillisecond);

}  // namespace
