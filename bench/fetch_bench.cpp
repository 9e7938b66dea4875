// The fetch from the IDE under Xvfb with openbox: VIRK's real windows, the X11
// desktop and the stand-in IDE, against virk-target paced like a 115200-baud line.
// Fetch: FetchFromIde alone, whose fixed waits add up to 715 ms. GetAsmCode: the
// menu command from its start to the listing painted, with the load sequence.
// The counters say how much of each was fixed sleeps.

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/commands.h"
#include "desktop_fixture.h"
#include "platform/headless/headless.h"
#include "platform/qt/main_frame.h"
#include "session/source/source_acquisition.h"
#include "virk_in_process.h"

namespace {

using namespace virk;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

class CountingClock final : public Clock {
 public:
  SystemClock real;
  std::int64_t slept = 0;
  void SleepMs(int ms) override {
    slept += ms;
    real.SleepMs(ms);
  }
  std::int64_t NowMs() override { return real.NowMs(); }
};

// One desktop for all runs: set up on first use, torn down at exit.
struct Bench {
  test::XServer server;
  fs::path dir;
  std::unique_ptr<test::ChildProcess> target, ide;
  CountingClock clock;
  std::unique_ptr<test::VirkInProcess> virk;
  std::string error;

  Bench() {
    error = server.Start(test::WindowManager::Openbox);
    if (!error.empty()) return;
    dir = fs::temp_directory_path() / ("virk-fetch-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    fs::current_path(dir);
    fs::copy_file(VIRK_SOURCE_DIR "/examples/blink.spin", "demo.spin", fs::copy_options::overwrite_existing);
    const std::string port = (dir / "propeller").string();
    target = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{VIRK_BINARY_DIR "/apps/virk-target/virk-target", "--pace", "--link", port,
                                 "demo.spin"},
        std::vector<std::string>{}, "", dir.string());
    ide = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{VIRK_BINARY_DIR "/tests/x11/virk-fake-ide", "--source", "demo.spin", "--log",
                                 (dir / "ide.log").string()},
        server.Environment(), "", dir.string());
    if (!test::WaitFor(
            [&] { return fs::exists(port) && test::ReadFile("ide.log").find("ready") != std::string::npos; },
            30s)) {
      error = "virk-target or the stand-in IDE did not start";
      return;
    }
    test::WriteSettings(port, 1);
    virk = std::make_unique<test::VirkInProcess>(server.Display(), clock);
    virk->Start();
    test::WaitFor(
        [] {
          QCoreApplication::processEvents();
          return false;
        },
        1s);
  }
  ~Bench() {
    virk.reset();
    ide.reset();
    target.reset();
    if (!dir.empty()) fs::remove_all(dir);
  }
};

Bench& TheBench() {
  static Bench bench;
  return bench;
}

template <typename Run>
void Measure(benchmark::State& state, Run run) {
  Bench& b = TheBench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return;
  }
  std::int64_t slept = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::int64_t before = b.clock.slept;
    run(b);
    slept += b.clock.slept - before;
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["sleeps_ms"] =
      benchmark::Counter(static_cast<double>(slept), benchmark::Counter::kAvgIterations);
  state.counters["rows"] = b.virk->s.listing.RowCount();
  if (b.virk->s.state.sourcePath != "asmsource.spin") state.SkipWithError("nothing was fetched");
}

void BM_Fetch(benchmark::State& state) {
  Measure(state, [](Bench& b) { (void)FetchFromIde(b.virk->s); });
}

void BM_GetAsmCode(benchmark::State& state) {
  Measure(state, [](Bench& b) {
    b.virk->front->Windows().Command(CmdGetAsmCode);
    // Shown: the listing's paint has run.
    b.virk->front->Windows().Main()->repaint();
    QCoreApplication::processEvents();
  });
}

BENCHMARK(BM_Fetch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_GetAsmCode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
