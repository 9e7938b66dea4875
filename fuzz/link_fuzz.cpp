// Whatever the kernel side sends, in whatever pieces: the exchanges and the report
// reading take it without reading past IoBuffer or hanging. The line is played by
// the kernel double in memory over the fuzzer's bytes (no pty: each run must be fast
// and repeatable).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "link/report.h"
#include "platform/headless/headless.h"
#include "session/link/link.h"
#include "session/session.h"
#include "support/kernel_double.h"
#include "support/no_sleep_clock.h"

namespace {

using namespace virk;

// The first byte of each piece says how many bytes the piece holds, 23 at a time
// (up to 5865 at once); a piece arrives when the debugger finds nothing waiting.
void SendPieces(test::KernelDouble& kernel, const std::uint8_t* data, std::size_t size) {
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t length = data[pos++] * std::size_t{23};
    const std::size_t piece = std::min(length, size - pos);
    kernel.SendPiece(std::span(data + pos, piece));
    pos += piece;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::NoSleepClock clock;
  HeadlessWindows windows;
  Session s;
  s.services.clock = &clock;
  s.services.windows = &windows;
  // The kernel answers nothing itself: every byte the debugger reads is the fuzzer's.
  test::KernelDouble kernel;
  kernel.SetSilent(true);
  kernel.SetLostWhenDrained(size % 7 == 3);
  SendPieces(kernel, data, size);
  s.debugger.client.Attach(kernel.Device());
  for (int round = 0; round < 64 && s.debugger.client.Connected(); ++round) {
    switch (round % 4) {
      case 0:
        (void)DumpCog(s);
        break;
      case 1:
        AskKernelInfo(s);
        break;
      case 2:
        (void)ReadHubBlockOnWire(s, static_cast<std::uint32_t>(round));
        break;
      default:
        for (int i = 0; i < 8; ++i) {
          const Report r = s.debugger.client.ReadReport();
          if (r.kind == ReportKind::Break && (r.brk.address < 0 || r.brk.address > 511)) std::abort();
        }
    }
  }
  return 0;
}
