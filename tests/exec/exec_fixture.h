#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/commands.h"
#include "session/exec/exec.h"
#include "session/session.h"
#include "support/wire_frames.h"

namespace virk::test {

// A scripted kernel for byte-exact checks of what execution control sends. It
// records every byte written, answers "d" with its own cog image and hands out
// whatever a test queues. The real line and kernel are covered by the end-to-end
// tests against virk-target.
class FakeKernel final : public SerialDevice {
 public:
  std::array<std::uint32_t, CogLongs> image{};
  Bytes written;
  std::deque<std::uint8_t> input;
  bool answerDump = true;
  bool lost = false;

  int BytesWaiting() override { return static_cast<int>(input.size()); }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    written.insert(written.end(), data, data + count);
    const auto frame = ParseFrame(data, count);
    if (frame && frame->letter == KernelLetter::Dump && answerDump) {
      for (std::uint32_t v : image)
        for (int b = 0; b < 4; ++b) input.push_back(static_cast<std::uint8_t>(v >> (8 * b)));
    }
    return true;
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    for (; n < count && !input.empty(); ++n) {
      buffer[n] = input.front();
      input.pop_front();
    }
    return n;
  }
  bool Lost() const override { return lost; }

  void Queue(const Bytes& bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }
};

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

inline Bytes WriteLongFrames(int address, std::uint32_t value) {
  return Frames({Frame(KernelLetter::Low, value & 0xFFFF), Frame(KernelLetter::High, value >> 16),
                 Frame(KernelLetter::Write, static_cast<std::uint32_t>(address))});
}
// A break report for the address after the break instruction and the flag bits.
inline Bytes ReportBytes(int address, int c = 0, int zbit = 0) {
  const std::uint32_t f = static_cast<std::uint32_t>(address) << 2 | static_cast<std::uint32_t>(c) << 1 |
                          static_cast<std::uint32_t>(zbit);
  return {ReportMark, BreakMark, static_cast<std::uint8_t>(f & 0xFF), static_cast<std::uint8_t>(f >> 8)};
}

// Instruction words (P8X32A encodings).
namespace pasm {
// Fields: instruction, Z C R I, condition always, destination, source.
constexpr std::uint32_t Encode(std::uint32_t instr, std::uint32_t zcri, std::uint32_t d, std::uint32_t src,
                               std::uint32_t cond = 0xF) {
  return instr << 26 | zcri << 22 | cond << 18 | d << 9 | src;
}
constexpr std::uint32_t Mov(std::uint32_t d, std::uint32_t src) { return Encode(0b101000, 0b0011, d, src); }
constexpr std::uint32_t CallImm(std::uint32_t ret, std::uint32_t target) {
  return Encode(0b010111, 0b0011, ret, target);
}
constexpr std::uint32_t CallImmWz(std::uint32_t ret, std::uint32_t target) {
  return Encode(0b010111, 0b1011, ret, target);
}
constexpr std::uint32_t JmpImm(std::uint32_t target) { return Encode(0b010111, 0b0001, 0, target); }
constexpr std::uint32_t JmpReg(std::uint32_t reg) { return Encode(0b010111, 0b0000, 0, reg); }
constexpr std::uint32_t DjnzImm(std::uint32_t d, std::uint32_t target) {
  return Encode(0b111001, 0b0011, d, target);
}
constexpr std::uint32_t TjzImm(std::uint32_t d, std::uint32_t target) {
  return Encode(0b111011, 0b0001, d, target);
}
constexpr std::uint32_t WaitcntReg(std::uint32_t d, std::uint32_t src) {
  return Encode(0b111110, 0b0010, d, src);
}
constexpr std::uint32_t WaitvidReg(std::uint32_t d, std::uint32_t src) {
  return Encode(0b111111, 0b0000, d, src);
}
}  // namespace pasm

struct RowSpec {
  int address;  // -1: a line without an address
  std::uint32_t word;
  std::string source;
};

// A session over a fake kernel: a listing whose row 0 is the org line and whose
// other rows are given, as the parser would leave them after a load.
class ExecTest : public ::testing::Test {
 protected:
  Session s;
  FakeClock clock;
  FakeWindows windows;
  FakeKernel* kernel = nullptr;
  ScrollRecorder scrolls;

  ExecTest() {
    windows.clock = &clock;
    s.services.clock = &clock;
    s.services.windows = &windows;
    s.listing.AddObserver(&scrolls);
  }
  ~ExecTest() override { s.listing.RemoveObserver(&scrolls); }

  void Connect() {
    auto device = std::make_unique<FakeKernel>();
    kernel = device.get();
    kernel->image = s.debugger.mirror.cogImage;
    s.debugger.client.Attach(std::move(device));
  }

  // Rows after the org row; the cog (and the fake kernel, once connected) hold the words.
  void Load(const std::vector<RowSpec>& rows) {
    s.listing.Clear();
    s.state.LineMap.fill(0);
    s.listing.AppendRow("", "                org     0");
    int coded = 0;
    for (const RowSpec& r : rows) {
      if (r.address < 0) {
        s.listing.AppendRow("", r.source);
        continue;
      }
      s.debugger.mirror.cogImage[static_cast<std::size_t>(r.address)] = r.word;
      const int row = s.listing.AppendRow("", r.source);
      s.state.LineMap[static_cast<std::size_t>(r.address)] = static_cast<std::int16_t>(row);
      coded = std::max(coded, r.address + 1);
    }
    s.state.CodedCount = coded;
    s.debugger.mirror.shadowTable = s.debugger.mirror.cogImage;
    s.listing.RefreshCodeColumn(s.state, s.debugger.mirror.cogImage, s.debugger.mirror.shadowTable);
    if (kernel) kernel->image = s.debugger.mirror.cogImage;
  }

  int RowOf(int address) const { return s.state.LineMap[static_cast<std::size_t>(address)]; }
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
    Bytes out = kernel->written;
    kernel->written.clear();
    return out;
  }
  // The kernel plants a breakpoint and the image shows it, as after a dump.
  void Planted(int address) {
    s.debugger.mirror.cogImage[static_cast<std::size_t>(address)] = BreakInstruction;
    if (kernel) kernel->image[static_cast<std::size_t>(address)] = BreakInstruction;
  }
};

}  // namespace virk::test
