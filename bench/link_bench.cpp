// How long a cog dump takes over a pseudo-terminal whose peer paces its 2048-byte
// answer like a real 115200-baud 8N2 line (about 196 ms): the answer alone, and the
// whole DumpCog, whose wait ends with the answer.
#include <chrono>

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "platform/serial/termios_serial.h"
#include "session/link/link.h"
#include "session/session.h"
#include "support/kernel_double.h"

namespace {

using namespace virk;

struct Bench {
  Bench() {
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.services.serial = &ports;
    s.state.comPort = peer.SlavePath();
    peer.SetPaced(true);
    OpenLink(s);
  }
  SystemClock clock;
  HeadlessWindows windows;
  TermiosSerialPortFactory ports;
  Session s;
  test::KernelDouble peer{test::KernelLine::Pty};
};

// The whole DumpCog: flush, "d", the wait for the answer, the read and the copy.
void BM_DumpCogPacedLine(benchmark::State& state) {
  Bench b;
  if (!b.s.debugger.client.Connected()) return state.SkipWithError("no link");
  for (auto _ : state) {
    if (!DumpCog(b.s)) return state.SkipWithError("dump refused");
  }
}
BENCHMARK(BM_DumpCogPacedLine)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// From the "d" frame until all 2048 bytes are waiting: the line time of the answer.
void BM_DumpAnswerArrival(benchmark::State& state) {
  Bench b;
  if (!b.s.debugger.client.Connected()) return state.SkipWithError("no link");
  for (auto _ : state) {
    b.s.debugger.client.Flush();
    const auto start = std::chrono::steady_clock::now();
    (void)b.s.debugger.client.Send(KernelLetter::Dump, 0);
    while (b.s.debugger.client.BytesWaiting() < 2048 && b.s.debugger.client.WaitForInput(250)) {
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
}
BENCHMARK(BM_DumpAnswerArrival)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

}  // namespace
