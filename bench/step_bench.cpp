// The step round trip, from the step command to the listing updated after the
// break report, against virk-target on a line paced like a real 115200-baud one
// and on the unpaced simulator, with and without the three viewers open; and one
// load of the largest corpus source. The loop is the one virk-cli runs: ticks, and
// the break poll as soon as the report has come.
//
// Each step also reports the wire time of the bytes it moved both ways (11 bit
// times a byte at the rate in force) and its time as a ratio of that. Targets: a paced step at most
// 1.05 times its wire time, an unpaced step under 5 ms, the load under 40 ms. The open kernel on
// the paced line: a step at 115200 within 10 ms, with the three viewers open within 30 ms; at
// the rate the kernel and VIRK agree on, a full dump within 25 ms and a run to a breakpoint
// (run, report, what changed) within 30 ms, and a step there no slower than at 115200. A kernel
// without the extensions (virk-target --kernel plain): a step as it always was, at its wire time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/commands.h"
#include "e2e_support.h"
#include "exec_programs.h"
#include "platform/headless/headless.h"
#include "platform/serial/termios_serial.h"
#include "session/exec/exec.h"
#include "session/link/link.h"
#include "session/session.h"
#include "session/shell/shell.h"
#include "session/source/source_acquisition.h"
#include "session/viewers/viewer_commands.h"

namespace virk {
namespace {

constexpr double WireMsPerByte(int rate) { return 11 * 1000.0 / rate; }
constexpr int StepLimitMs = 5000;

// The real ports, counting every byte that crosses them.
class CountingPorts final : public SerialPortFactory {
 public:
  std::int64_t bytes = 0;

  SerialOpenResult Open(const std::string& path, LinkMode mode) override {
    SerialOpenResult result = real_.Open(path, mode);
    if (result) return std::make_unique<Counted>(std::move(*result), bytes);
    return result;
  }

 private:
  class Counted final : public SerialDevice {
   public:
    Counted(std::unique_ptr<SerialDevice> inner, std::int64_t& bytes)
        : inner_(std::move(inner)), bytes_(bytes) {}
    int BytesWaiting() override { return inner_->BytesWaiting(); }
    bool Write(const std::uint8_t* data, std::size_t count) override {
      bytes_ += static_cast<std::int64_t>(count);
      return inner_->Write(data, count);
    }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
      const std::size_t got = inner_->Read(buffer, count);
      bytes_ += static_cast<std::int64_t>(got);
      return got;
    }
    bool Lost() const override { return inner_->Lost(); }
    bool WaitForInput(int ms) override { return inner_->WaitForInput(ms); }
    int ReadyDescriptor() const override { return inner_->ReadyDescriptor(); }
    bool SetLineRate(int baud) override { return inner_->SetLineRate(baud); }

   private:
    std::unique_ptr<SerialDevice> inner_;
    std::int64_t& bytes_;
  };
  TermiosSerialPortFactory real_;
};

enum class Line { Paced, Unpaced };
enum class Viewers { Closed, Open };
// The line at 115200, or at the fastest rate the kernel and the device agree on.
enum class Rate { Standard, Negotiated };
// The program's kernel as virk-target picks it, or one that ignores the probe.
enum class Kernel { Chosen, Plain };

struct Board {
  e2e::TempDir dir;
  std::unique_ptr<e2e::Target> target;
  SystemClock clock;
  HeadlessWindows windows;
  CountingPorts ports;
  Session s;

  // Starts virk-target on the program (a file name of dir, or an absolute path)
  // and loads the source; false with the reason given to the benchmark.
  bool Start(benchmark::State& state, Line line, const std::string& program, const std::string& source,
             Rate rate = Rate::Standard, Kernel kernel = Kernel::Chosen) {
    std::vector<std::string> args = {program};
    if (line == Line::Paced) args.insert(args.begin(), "--pace");
    if (kernel == Kernel::Plain) args.insert(args.begin(), {"--kernel", "plain"});
    target = std::make_unique<e2e::Target>(args);
    if (!target->Started()) {
      state.SkipWithError(target->Error().c_str());
      return false;
    }
    windows.Open(MainWindow);
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.services.serial = &ports;
    if (!ChoosePort(s.state, target->Device())) return false;
    s.state.sourcePath = source;
    s.shell.lineRate = rate == Rate::Standard ? StandardLineRate : 0;
    LoadSequence(s);
    if (!s.debugger.client.Connected()) {
      state.SkipWithError("no link to virk-target");
      return false;
    }
    return true;
  }
};

// Arguments: the line (0 paced, 1 unpaced), the viewers (0 closed, 1 open), the
// command (0 step, 1 step over the CALL at $012, 2 run from the start to a breakpoint at $00F),
// the rate (0 115200, 1 negotiated), the kernel (0 the program's, 1 one without the extensions).
void BM_Step(benchmark::State& state) {
  const auto line = static_cast<Line>(state.range(0));
  const auto viewers = static_cast<Viewers>(state.range(1));
  const bool over = state.range(2) == 1;
  const bool run = state.range(2) == 2;
  Board board;
  const auto file = board.dir.Write("prog.spin", e2e::SteppingProgram);
  if (!board.Start(state, line, file.string(), file.string(), static_cast<Rate>(state.range(3)),
                   static_cast<Kernel>(state.range(4))))
    return;
  Session& s = board.s;
  if (viewers == Viewers::Open) {
    CommandCogViewer(s);
    CommandHubViewer(s);
    CommandPinViewer(s);
  }
  double totalMs = 0;
  std::int64_t totalBytes = 0;
  for (auto _ : state) {
    s.debugger.mirror.programCounter = over ? e2e::stepping::Call : e2e::stepping::Entry;
    board.ports.bytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    if (run)
      RunToAddress(s, e2e::stepping::MovTime, "Break");
    else if (over)
      CommandStepOver(s);
    else
      CommandStep(s);
    RunUntilStopped(s, StepLimitMs);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
    if (!s.debugger.execution.IsStopped() || (!run && s.ui.Status(StatusMessageField) != "Break")) {
      state.SkipWithError("the step did not end in a break");
      return;
    }
    state.SetIterationTime(ms / 1000.0);
    totalMs += ms;
    totalBytes += board.ports.bytes;
  }
  const double iterations = static_cast<double>(state.iterations());
  const int rate = s.debugger.client.LineRate();
  const double wireMs = static_cast<double>(totalBytes) * WireMsPerByte(rate) / iterations;
  state.counters["rate"] = rate;
  state.counters["bytes"] = static_cast<double>(totalBytes) / iterations;
  state.counters["wire_ms"] = wireMs;
  state.counters["ratio"] = totalMs / iterations / wireMs;
}

BENCHMARK(BM_Step)
    ->ArgNames({"unpaced", "viewers", "cmd", "fast", "plain"})
    ->Args({0, 0, 0, 0, 0})
    ->Args({0, 1, 0, 0, 0})
    ->Args({0, 0, 1, 0, 0})
    ->Args({0, 0, 2, 0, 0})
    ->Args({0, 0, 0, 1, 0})
    ->Args({0, 1, 0, 1, 0})
    ->Args({0, 0, 2, 1, 0})
    ->Args({0, 0, 0, 1, 1})
    ->Iterations(20)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Step)
    ->ArgNames({"unpaced", "viewers", "cmd", "fast", "plain"})
    ->Args({1, 0, 0, 0, 0})
    ->Args({1, 1, 0, 0, 0})
    ->Args({1, 0, 1, 0, 0})
    ->Iterations(200)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A full dump on the paced line: at 115200 (0) or at the negotiated rate (1), checked there by the
// block sums.
void BM_Dump(benchmark::State& state) {
  const auto rate = static_cast<Rate>(state.range(0));
  Board board;
  const auto file = board.dir.Write("prog.spin", e2e::SteppingProgram);
  if (!board.Start(state, Line::Paced, file.string(), file.string(), rate)) return;
  std::int64_t totalBytes = 0;
  for (auto _ : state) {
    board.ports.bytes = 0;
    const auto begin = std::chrono::steady_clock::now();
    if (!DumpCog(board.s)) return state.SkipWithError("no dump");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    totalBytes += board.ports.bytes;
  }
  state.counters["rate"] = board.s.debugger.client.LineRate();
  state.counters["bytes"] = static_cast<double>(totalBytes) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Dump)->ArgNames({"fast"})->Arg(0)->Arg(1)->Iterations(10)->UseManualTime()->Unit(
    benchmark::kMillisecond);

// The largest source of the corpus, by size.
std::string LargestCorpusSource() {
  std::string largest;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(VIRK_CORPUS_DIR, ec)) {
    if (entry.path().extension() != ".spin" || entry.file_size(ec) <= size) continue;
    size = entry.file_size(ec);
    largest = entry.path().string();
  }
  return largest;
}

// One LoadSequence of the largest corpus source on the unpaced simulator running it.
void BM_LoadLargestCorpusSource(benchmark::State& state) {
  const std::string source = LargestCorpusSource();
  if (source.empty()) return state.SkipWithError("no corpus at " VIRK_CORPUS_DIR);
  Board board;
  if (!board.Start(state, Line::Unpaced, source, source)) return;
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    LoadSequence(board.s);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
  }
  state.SetLabel(std::filesystem::path(source).filename().string());
  if (board.s.ui.Status(StatusAddressField).rfind("@$", 0) != 0)
    state.SkipWithError("the load got no answer");
}
BENCHMARK(BM_LoadLargestCorpusSource)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace virk
