// What the viewers add to a break: RefreshCogViewer over 512 rows, RenderHubViewer,
// DrawPins, and all three with their Qt windows open and repainted.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/viewers/viewer_commands.h"

#ifdef VIRK_BENCH_QT
#include <QApplication>
#include <QWidget>

#include "platform/qt/pin_viewer_window.h"
#include "platform/qt/viewer_contents.h"
#endif

namespace {

using namespace virk;

// A session with a listing that labels every address and the three viewers open
// on headless windows.
struct BenchSession {
  Session s;
  HeadlessWindows windows;

  BenchSession() {
    s.services.windows = &windows;
    windows.Open(MainWindow);
    s.listing.AppendRow("", "        org     0");
    for (int a = 0; a < 496; ++a) {
      s.listing.AppendRow("", (a % 3 ? "        " : "label" + std::to_string(a) + "  ") + "mov     a, b");
      s.lineMap.SetRow(a, a + 1);
    }
  }
  // Every long changes, so every value cell is recoloured each time.
  void Break(std::uint32_t n) {
    for (auto& v : s.debugger.mirror.cogImage) v += n;
    s.debugger.mirror.cogImage[40] = BreakInstruction;
    for (auto& b : s.debugger.mirror.hubBlock) b = static_cast<std::uint8_t>(b + n);
  }
};

void BM_RefreshCogViewer(benchmark::State& state) {
  BenchSession b;
  CommandCogViewer(b.s);
  std::uint32_t n = 0;
  for (auto _ : state) {
    b.Break(++n);
    RefreshCogViewer(b.s);
    benchmark::DoNotOptimize(b.s.viewers.cog.Rows().data());
  }
}
BENCHMARK(BM_RefreshCogViewer)->Unit(benchmark::kMicrosecond);

void BM_RenderHubViewer(benchmark::State& state) {
  BenchSession b;
  CommandHubViewer(b.s);
  b.s.viewers.hub.SetFormat(*HubFormatAt(static_cast<int>(state.range(0))));
  std::uint32_t n = 0;
  for (auto _ : state) {
    b.Break(++n);
    RenderHubViewer(b.s);
    benchmark::DoNotOptimize(b.s.viewers.hub.Lines().data());
  }
}
BENCHMARK(BM_RenderHubViewer)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void BM_DrawPins(benchmark::State& state) {
  BenchSession b;
  CommandPinViewer(b.s);
  std::uint32_t n = 0;
  for (auto _ : state) {
    b.s.debugger.mirror.cogImage[DiraAddress] = n * 0x9E3779B9u;
    DrawPins(b.s, ++n);
    benchmark::DoNotOptimize(b.s.viewers.pins.Picture().shapes.data());
  }
}
BENCHMARK(BM_DrawPins)->Unit(benchmark::kMicrosecond);

#ifdef VIRK_BENCH_QT

QApplication& App() {
  if (!qApp) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "viewers_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
  }
  return *static_cast<QApplication*>(QCoreApplication::instance());
}

void BM_PaintPinPicture(benchmark::State& state) {
  App();
  const PinPicture picture = PinPictureFor(0x0F0F0F0F, 0x00FF00FF, PinPictureWidth, PinPictureHeight);
  for (auto _ : state) benchmark::DoNotOptimize(qt::PaintPinPicture(picture).constBits());
}
BENCHMARK(BM_PaintPinPicture)->Unit(benchmark::kMicrosecond);

// A break with all three windows open: the three refreshes, then each window
// painted at once (repaint does not wait for the event loop).
void BM_BreakWithAllViewersQt(benchmark::State& state) {
  App();
  BenchSession b;
  QWidget frames[3];
  const QSize sizes[3] = {{290, 316}, {289, 205}, {244, 156}};
  for (int w = 0; w < 3; ++w) {
    frames[w].resize(sizes[w]);
    qt::BuildViewerContents(b.s, w + 1, &frames[w]);
  }
  CommandCogViewer(b.s);
  CommandHubViewer(b.s);
  CommandPinViewer(b.s);
  for (QWidget& f : frames) f.show();
  QCoreApplication::processEvents();
  std::uint32_t n = 0;
  for (auto _ : state) {
    b.Break(++n);
    RefreshCogViewer(b.s);
    RenderHubViewer(b.s);
    DrawPins(b.s, b.s.debugger.mirror.cogImage[InaAddress]);
    for (QWidget& f : frames) f.repaint();
  }
}
BENCHMARK(BM_BreakWithAllViewersQt)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
