#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "session/exec/exec.h"
#include "session/session.h"
#include "support/kernel_double.h"
#include "support/pasm_words.h"
#include "support/wire_frames.h"

namespace virk::test {

// Counts the sleeps instead of sleeping.
class FakeClock final : public Clock {
 public:
  std::vector<int> sleeps;
  std::int64_t now = 0;
  void SleepMs(int ms) override {
    sleeps.push_back(ms);
    now += ms;
  }
  std::int64_t NowMs() override { return now; }
};

// Windows with nothing on screen; counts the pending-event pumps of the watch pause.
class FakeWindows final : public WindowSystem {
 public:
  std::array<bool, WindowCount> open{true};
  std::vector<std::string> errors;
  int pumped = 0;
  std::vector<int> pumpTimes;  // clock time of each pump
  FakeClock* clock = nullptr;

  void Open(int w) override { open[static_cast<std::size_t>(w)] = true; }
  void Close(int w) override { open[static_cast<std::size_t>(w)] = false; }
  bool IsOpen(int w) override { return w >= 0 && w < WindowCount && open[static_cast<std::size_t>(w)]; }
  int ActiveWindow() override { return MainWindow; }
  void Activate(int) override {}
  void Minimise(int) override {}
  void Restore(int) override {}
  void SetTopmost(int, OnTop) override {}
  WindowGeometry Geometry(int) override { return {}; }
  void Move(int, int, int) override {}
  void Resize(int, int, int) override {}
  void SetTitle(int, const std::string&) override {}
  void ErrorBox(const std::string& text) override { errors.push_back(text); }
  std::optional<std::string> InputDialog(const std::string&, const std::string&,
                                         const std::string&) override {
    return std::nullopt;
  }
  std::string OpenFileDialog(const std::string&, const std::string&, const std::string&) override {
    return {};
  }
  void TakeOnePendingEvent() override {
    ++pumped;
    if (clock) pumpTimes.push_back(static_cast<int>(clock->now));
  }
};

// Records the rows the listing was asked to scroll to.
class ScrollRecorder final : public ListingModel::Observer {
 public:
  std::vector<int> rows;
  void ScrollRequested(int row) override { rows.push_back(row); }
};

struct RowSpec {
  int address;  // -1: a line without an address
  std::uint32_t word;
  std::string source;
};

// A session over the kernel double, for byte-exact checks of what execution control
// sends: a listing whose row 0 is the org line and whose other rows are given, as the
// parser would leave them after a load. The real line and kernel are covered by the
// end-to-end tests against virk-target.
class ExecTest : public ::testing::Test {
 protected:
  Session s;
  FakeClock clock;
  FakeWindows windows;
  KernelDouble double_;
  KernelDouble* kernel = nullptr;  // once connected
  ScrollRecorder scrolls;

  ExecTest() {
    windows.clock = &clock;
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.listing.AddObserver(&scrolls);
  }
  ~ExecTest() override { s.listing.RemoveObserver(&scrolls); }

  void Connect() {
    kernel = &double_;
    kernel->SetCogImage(s.debugger.mirror.cogImage);
    s.debugger.client.Attach(kernel->Device());
  }

  // Rows after the org row; the cog (and the kernel double, once connected) hold the words.
  void Load(const std::vector<RowSpec>& rows) {
    s.listing.Clear();
    s.lineMap = LineMap{};
    s.listing.AppendRow("", "                org     0");
    int coded = 0;
    for (const RowSpec& r : rows) {
      if (r.address < 0) {
        s.listing.AppendRow("", r.source);
        continue;
      }
      s.debugger.mirror.cogImage[static_cast<std::size_t>(r.address)] = r.word;
      const int row = s.listing.AppendRow("", r.source);
      s.lineMap.SetRow(r.address, row);
      coded = std::max(coded, r.address + 1);
    }
    s.lineMap.SetCodedCount(coded);
    s.debugger.mirror.shadowTable = s.debugger.mirror.cogImage;
    s.listing.RefreshCodeColumn(s.lineMap, s.debugger.mirror.cogImage, s.debugger.mirror.shadowTable);
    if (kernel) kernel->SetCogImage(s.debugger.mirror.cogImage);
  }

  int RowOf(int address) const { return s.lineMap.RowOf(address); }
  void Select(int row) { s.listing.SetRowState(row, (s.listing.RowState(row) & RowChecked) | RowSelected); }
  // A breakpoint on the row's address, as a click on its check box sets one.
  void Check(int row, bool checked = true) {
    if (Checked(row) != checked) ToggleRowCheck(s, row);
  }
  // The cog runs, as after F5; what that sent is dropped.
  void Running() {
    s.debugger.execution.Run();
    (void)Sent();
  }
  bool Checked(int row) const { return (s.listing.RowState(row) & RowChecked) != 0; }
  Colour Front0(int row) const { return s.listing.GetColour(row, ColourKind::Front, 0); }
  Colour Back0(int row) const { return s.listing.GetColour(row, ColourKind::Back, 0); }
  Colour Back1(int row) const { return s.listing.GetColour(row, ColourKind::Back, 1); }
  const std::string& Field(int f) const { return s.ui.Status(f); }
  // What went out since the last call.
  Bytes Sent() {
    Bytes out = kernel->Received();
    kernel->ClearReceived();
    return out;
  }
  // The kernel plants a breakpoint and the image shows it, as after a dump.
  void Planted(int address) {
    s.debugger.mirror.cogImage[static_cast<std::size_t>(address)] = BreakInstruction;
    if (kernel) kernel->SetCog(address, BreakInstruction);
  }
};

}  // namespace virk::test
