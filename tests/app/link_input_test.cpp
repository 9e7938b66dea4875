// The loop without windows: ticks, and a report read the moment it has come
// rather than at the next tick.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "link/protocol.h"
#include "platform/headless/headless.h"
#include "session/session.h"
#include "session/shell/shell.h"

namespace virk::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

class StepClock final : public Clock {
 public:
  std::int64_t now = 0;
  void SleepMs(int ms) override { now += ms; }
  std::int64_t NowMs() override { return now; }
};

// A kernel whose input comes at given times of the clock; it answers "d" at once
// and notes when each command letter went out.
class TimedLine final : public SerialDevice {
 public:
  TimedLine(StepClock& clock, bool canWait) : clock_(clock), canWait_(canWait) {}
  std::multimap<std::int64_t, Bytes> arrivals;
  std::map<KernelLetter, std::int64_t> sentAt;

  int BytesWaiting() override {
    if (!canWait_) Arrive(clock_.now);
    return static_cast<int>(input_.size());
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    if (count != KernelCommandBytes || data[0] != FrameStart) return true;
    const std::optional<KernelLetter> letter = DecodeKernelLetter(data[1]);
    if (letter) sentAt.emplace(*letter, clock_.now);
    if (letter == KernelLetter::Dump) input_.insert(input_.end(), 4 * CogLongs, 0);
    return true;
  }
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    std::size_t n = 0;
    for (; n < count && !input_.empty(); ++n, input_.pop_front()) buffer[n] = input_.front();
    return n;
  }
  bool Lost() const override { return false; }
  bool WaitForInput(int ms) override {
    if (!canWait_) return false;
    if (arrivals.empty() || arrivals.begin()->first > clock_.now + ms) {
      clock_.now += ms;
      return false;
    }
    clock_.now = std::max(clock_.now, arrivals.begin()->first);
    Arrive(clock_.now);
    return true;
  }

 private:
  void Arrive(std::int64_t until) {
    while (!arrivals.empty() && arrivals.begin()->first <= until) {
      input_.insert(input_.end(), arrivals.begin()->second.begin(), arrivals.begin()->second.end());
      arrivals.erase(arrivals.begin());
    }
  }
  StepClock& clock_;
  bool canWait_;
  std::deque<std::uint8_t> input_;
};

// A session whose cog runs a step, on a timed line.
struct RunningSession {
  explicit RunningSession(bool canWait) {
    windows.Open(MainWindow);
    s.services.clock = &clock;
    s.services.windows = &windows;
    auto line = std::make_unique<TimedLine>(clock, canWait);
    kernel = line.get();
    s.debugger.client.Attach(std::move(line));
    s.debugger.mirror.programCounter = 0x10;
    // A step under way, as after F8.
    s.debugger.execution.Step(StepKind::Single);
  }
  StepClock clock;
  HeadlessWindows windows;
  Session s;
  TimedLine* kernel = nullptr;
};

struct Case {
  const char* what;
  bool canWait;
  std::multimap<std::int64_t, Bytes> arrivals;
  std::int64_t readAt;  // when the report was read: the dump after it goes out then
};

TEST(LinkInput, AReportIsReadWhenItHasCome) {
  const Bytes stepDone = {0x06, 0x7F, 0x20, 0x00};
  const Case cases[] = {
      {"whole at 7 ms", true, {{7, stepDone}}, 7},
      {"in two pieces", true, {{5, {0x06, 0x7F}}, {9, {0x20, 0x00}}}, 9},
      {"after a pin report", true, {{3, {0x06, 0x00, 0, 0, 1, 0, 0, 0}}, {61, stepDone}}, 61},
      {"on a line that cannot wait: at the tick", false, {{7, stepDone}}, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunningSession r(c.canWait);
    r.kernel->arrivals = c.arrivals;
    RunUntilStopped(r.s, 5000);
    EXPECT_EQ(r.s.debugger.execution.RunModeNumber(), RunMode::Stopped);
    EXPECT_EQ(r.s.debugger.mirror.programCounter, 0x11);
    EXPECT_EQ(r.kernel->sentAt[KernelLetter::Dump], c.readAt);
  }
}

TEST(LinkInput, WithoutAReportTheWaitEndsAtItsLimit) {
  RunningSession r(true);
  RunUntilStopped(r.s, 130);
  EXPECT_EQ(r.clock.now, 130);
  EXPECT_EQ(r.s.debugger.execution.RunModeNumber(), RunMode::Running);
  EXPECT_EQ(r.s.debugger.mirror.programCounter, 0x10);
}

}  // namespace
}  // namespace virk::test
