// The run as a state machine, on the kernel double and without a session: each
// command and each report, with the bytes that went out, the state, the program
// counter and the events in order.
#include "debugger/execution.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/instruction.h"
#include "core/number_text.h"
#include "debugger/debugger.h"
#include "debugger/debugger_fixture.h"
#include "debugger/mirror_reads.h"
#include "support/kernel_double.h"
#include "support/pasm_words.h"
#include "support/wire_frames.h"

namespace virk::test {
namespace {

using namespace pasm;

// Three hex digits hold a cog address up to 0x1FF, and the zero padding shows in the expected
// texts: 0x0C becomes "00C".
std::string Address(int address) { return HexText(static_cast<std::uint32_t>(address), 3); }

// The switch has no default, so a compiler that checks enum switches can point at a reason added
// later. The "?" after it is for a value outside the enumerators.
std::string ReasonText(StopReason reason) {
  switch (reason) {
    case StopReason::Step:
      return "Step";
    case StopReason::Breakpoint:
      return "Breakpoint";
    case StopReason::Watch:
      return "Watch";
    case StopReason::Target:
      return "Target";
  }
  return "?";
}

// Visits the variant with a generic lambda and picks the text at compile time. The tables compare
// these texts literally, so a change of spacing or field order here breaks the expected events
// below.
std::string EventText(const ExecutionEvent& event) {
  return std::visit(
      [](const auto& e) -> std::string {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, exec_event::StepSent>) {
          return "StepSent " + Address(e.from) + (e.nop ? " nop" : "");
        } else if constexpr (std::is_same_v<E, exec_event::ReportDumped>) {
          return "ReportDumped";
        } else if constexpr (std::is_same_v<E, exec_event::RanOn>) {
          return "RanOn";
        } else if constexpr (std::is_same_v<E, exec_event::Stopped>) {
          // The address before the reason is where the cog stands, the one after "@" is what the
          // report carried. Breaks(0x0F, 0, 1) at a planted 0x0E gives "Stopped 00E Breakpoint
          // @00F Z1 C0"; after a plain step the second address is 008.
          return "Stopped " + Address(e.pc) + " " + ReasonText(e.reason) + " @" + Address(e.address) + " Z" +
                 std::to_string(e.z) + " C" + std::to_string(e.c);
        } else if constexpr (std::is_same_v<E, exec_event::WatchHit>) {
          return "WatchHit " + Address(e.pc);
        } else if constexpr (std::is_same_v<E, exec_event::Pins>) {
          return "Pins " + HexText(e.ina, 8);
        } else {
          // The last branch takes whatever alternative is left and reads its error. A new event
          // type without an error member therefore fails to compile here until it gets a branch of
          // its own.
          return "DumpFailed " + ErrorText(e.error);
        }
      },
      event);
}

// The program every case runs in.
const std::map<int, std::uint32_t> Program = {
    {0x0C, Mov(1, 1)},            // start   mov a, #1
    {0x0D, CallImm(0x1D, 0x1C)},  //         call #sub
    {0x0E, Mov(2, 2)},            //         mov b, #2
    {0x0F, JmpImm(0x0C)},         //         jmp #start
    {0x10, Mov(3, 3)},            //         mov c, #3
    {0x11, WaitcntReg(20, 21)},   //         waitcnt t, d
    {0x1C, Mov(5, 5)},            // sub     mov e, #5
    {0x20, Mov(6, 6)},            // stop    mov f, #6
};

// The debugger on a kernel double of its own, its events written down.
struct Rig final : Execution::Observer {
  // A null backend leaves the kernel double without a simulator behind it. The rig registers its
  // own address as observer, so it must stay where it was built: a copied or moved rig would not
  // be the one that is told. Registration is in the body, when the events vector already exists.
  explicit Rig(std::unique_ptr<KernelBackend> backend = nullptr) : kernel(std::move(backend)) {
    Exec().AddObserver(this);
  }
  void OnExecutionEvent(const ExecutionEvent& event) override { events.push_back(EventText(event)); }
  Execution& Exec() { return debugger.execution; }
  TargetMirror& Mirror() { return debugger.mirror; }

  // The program in the cog and the kernel, the user's breakpoints planted, the cog at pc.
  void Start(int pc, const std::map<int, BreakKind>& planted) {
    // The program is written straight into the mirror, with no exchange with the kernel. Addresses
    // that Program does not list keep what the mirror held.
    for (const auto& [address, word] : Program) Mirror().cogImage[static_cast<std::size_t>(address)] = word;
    // The shadow must be copied before the breakpoints go in. It then holds the program's own
    // words, while the cog image holds BreakInstruction at the planted addresses; copied later, it
    // would hold the breaks too and the original words would be gone.
    Mirror().shadowTable = Mirror().cogImage;
    for (const auto& [address, kind] : planted) {
      debugger.breakpoints.Set(address, kind);
      // Set is called before the client has a link, so the break is put into the image by hand.
      // This leaves the mirror as it would be with the breakpoint already in the cog.
      Mirror().cogImage[static_cast<std::size_t>(address)] = BreakInstruction;
    }
    Mirror().programCounter = pc;
    // The kernel gets the finished image, breaks included, so that both sides agree before the
    // first command. Differences that appear later come from the step under test.
    kernel.SetCogImage(Mirror().cogImage);
    debugger.client.Attach(kernel.Device());
  }

  // The order of these members matters. Services takes the clock's address and the debugger is
  // built from services, so both have to come first; on destruction the debugger goes before the
  // kernel double and the clock.
  StepClock clock;
  Services services{&clock};
  KernelDouble kernel;
  Debugger debugger{services};
  std::vector<std::string> events;
};

using Act = std::function<void(Rig&)>;
namespace act {
const Act Run = [](Rig& r) { r.Exec().Run(); };
const Act Continue = [](Rig& r) { r.Exec().Continue(); };
const Act Stop = [](Rig& r) { r.Exec().Stop(); };
// The kind is captured by value because the returned function runs long after this call has ended,
// when the table is played.
Act Step(StepKind kind) {
  return [kind](Rig& r) { r.Exec().Step(kind); };
}
Act RunTo(std::uint32_t target) {
  return [target](Rig& r) { r.Exec().RunTo(target); };
}
// The kernel sends bytes and the debugger polls.
Act Reports(Bytes bytes) {
  // One Poll follows the bytes, so a row expects the whole reaction to a report, such as the dump,
  // the restored words and the events, to come out of that single call.
  return [bytes](Rig& r) {
    r.kernel.Send(bytes);
    r.Exec().Poll();
  };
}
// A break report for the address after the break, or 8 when a step is done.
Act Breaks(int address, int c = 0, int zBit = 0) { return Reports(ReportBytes(address, c, zBit)); }
// The clock stands `ms` from the watchpoint's deadline, and the debugger serves.
Act ServeAt(int ms) {
  return [ms](Rig& r) {
    const std::optional<std::int64_t> deadline = r.Exec().Deadline();
    // A failed ASSERT leaves only this lambda. The step's expectations in the test still run
    // afterwards, against a clock that was not moved.
    ASSERT_TRUE(deadline);
    // The clock is set from the deadline and not moved by an amount, so the row does not depend on
    // when the pause began. With ms = -1 it stands one millisecond short, which is why that row
    // expects a deadline 1 ms ahead.
    r.clock.now = *deadline + ms;
    r.Exec().Serve();
  };
}
}  // namespace act

// A word travels in two halves, low first, and the frame with the address comes last. For the wait
// stepped as a NOP the word is 0, so both halves are 0 and the third frame carries 0x11.
Bytes StepWordFrames(int address, std::uint32_t word) {
  return Frames({Frame(KernelLetter::Low, word & 0xFFFF), Frame(KernelLetter::High, word >> 16),
                 Frame(KernelLetter::StepWord, static_cast<std::uint32_t>(address))});
}

// One row of a case. The bytes and events are those of this step alone, while the state and the
// program counter carry over from the rows before it.
struct Step {
  const char* what;
  Act act;
  Bytes sent;
  ExecState state;
  int pc;
  std::vector<std::string> events;
  std::optional<int> deadlineIn = std::nullopt;  // ms from now, while the cog pauses
};

// The rows of a case share one rig and depend on their order; different cases share nothing.
struct Case {
  const char* name;
  int pc;
  std::map<int, BreakKind> planted;
  std::vector<Step> steps;
};

// The expected bytes show who puts words back. Temporary breaks are undone with long writes before
// the dump is asked for, so the dump already shows the program's own words there. After a step off
// a planted break, the dump comes first and the run frame follows.
TEST(Execution, CommandsAndReports) {
  using K = KernelLetter;
  using S = ExecState;
  const Case cases[] = {
      {"run, and a break report stops it",
       0x0C,
       {{0x0E, BreakKind::Break}},
       {{"run", act::Run, Frame(K::Run, 0x0C), S::Running, 0x0C, {}},
        {"the break",
         act::Breaks(0x0F, 0, 1),
         Frame(K::Dump, 0),
         S::Stopped,
         0x0E,
         {"ReportDumped", "Stopped 00E Breakpoint @00F Z1 C0"}}}},
      {"a step",
       0x0C,
       {},
       {{"step", act::Step(StepKind::Single), Frame(K::Step, 0x0C), S::Stepping, 0x0C, {"StepSent 00C"}},
        {"done",
         act::Breaks(8),
         Frame(K::Dump, 0),
         S::Stopped,
         0x0D,
         {"ReportDumped", "Stopped 00D Step @008 Z0 C0"}}}},
      {"a step into a call plants at the next address and at the routine",
       0x0D,
       {},
       {{"step",
         act::Step(StepKind::Single),
         Frames({Frame(K::Break, 0x0E), Frame(K::Break, 0x1C), Frame(K::Run, 0x0D)}),
         S::Stepping,
         0x0D,
         {"StepSent 00D"}},
        {"in the routine",
         act::Breaks(0x1D),
         Frames({WriteLongFrames(0x0E, Mov(2, 2)), WriteLongFrames(0x1C, Mov(5, 5)), Frame(K::Dump, 0)}),
         S::Stopped,
         0x1C,
         {"ReportDumped", "Stopped 01C Step @01D Z0 C0"}}}},
      {"a step over a call runs the routine",
       0x0D,
       {},
       {{"step over",
         act::Step(StepKind::Over),
         Frames({Frame(K::Break, 0x0E), Frame(K::Run, 0x0D)}),
         S::Stepping,
         0x0D,
         {"StepSent 00D"}},
        {"back",
         act::Breaks(0x0F),
         Frames({WriteLongFrames(0x0E, Mov(2, 2)), Frame(K::Dump, 0)}),
         S::Stopped,
         0x0E,
         {"ReportDumped", "Stopped 00E Step @00F Z0 C0"}}}},
      {"a wait is stepped as a NOP",
       0x11,
       {},
       {{"step",
         act::Step(StepKind::Single),
         StepWordFrames(0x11, 0),
         S::Stepping,
         0x11,
         {"StepSent 011 nop"}}}},
      {"a step onto a watchpoint stops there",
       0x0E,
       {{0x0F, BreakKind::Watch}},
       {{"step", act::Step(StepKind::Single), Frame(K::Step, 0x0E), S::Stepping, 0x0E, {"StepSent 00E"}},
        {"done",
         act::Breaks(8),
         Frame(K::Dump, 0),
         S::Stopped,
         0x0F,
         {"ReportDumped", "Stopped 00F Step @008 Z0 C0"}}}},
      {"run to an address",
       0x0C,
       {},
       {{"run to",
         act::RunTo(0x20),
         Frames({Frame(K::Break, 0x20), Frame(K::Run, 0x0C)}),
         S::RunningToTemporary,
         0x0C,
         {}},
        {"there",
         act::Breaks(0x21),
         Frames({WriteLongFrames(0x20, Mov(6, 6)), Frame(K::Dump, 0)}),
         S::Stopped,
         0x20,
         {"ReportDumped", "Stopped 020 Target @021 Z0 C0"}}}},
      {"a breakpoint on the way ends a run to an address",
       0x0C,
       {{0x0E, BreakKind::Break}},
       {{"run to",
         act::RunTo(0x20),
         Frames({Frame(K::Break, 0x20), Frame(K::Run, 0x0C)}),
         S::RunningToTemporary,
         0x0C,
         {}},
        {"caught",
         act::Breaks(0x0F),
         Frames({WriteLongFrames(0x20, Mov(6, 6)), Frame(K::Dump, 0)}),
         S::Stopped,
         0x0E,
         {"ReportDumped", "Stopped 00E Breakpoint @00F Z0 C0"}}}},
      {"continue off a planted breakpoint steps first, then runs on",
       0x0E,
       {{0x0E, BreakKind::Break}},
       {{"continue", act::Continue, StepWordFrames(0x0E, Mov(2, 2)), S::Stepping, 0x0E, {"StepSent 00E"}},
        {"off it",
         act::Breaks(8),
         Frames({Frame(K::Dump, 0), Frame(K::Run, 0x0F)}),
         S::Running,
         0x0F,
         {"ReportDumped"}}}},
      {"continue elsewhere runs",
       0x0C,
       {},
       {{"continue", act::Continue, Frame(K::Run, 0x0C), S::Running, 0x0C, {}}}},
      {"stop puts the program back and holds the cog at the start",
       0x10,
       {},
       {{"run", act::Run, Frame(K::Run, 0x10), S::Running, 0x10, {}},
        {"stop", act::Stop, Frames({{0x00}, Frame(K::Stop, 0), Frame(K::Dump, 0)}), S::Stopped, 0x0C, {}}}},
      {"pins while it runs, and a dump that does not come",
       0x0C,
       {},
       {{"run", act::Run, Frame(K::Run, 0x0C), S::Running, 0x0C, {}},
        {"pins",
         act::Reports({0x06, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x80}),
         {},
         S::Running,
         0x0C,
         {"Pins 80000001"}},
        {"a break without its dump",
         [](Rig& r) {
           // With a dump length of 0 the kernel takes the request and answers nothing. The run
           // must still end as stopped: DumpFailed comes first, then the usual two events. Nothing
           // is planted in this case, and the reason is still Breakpoint.
           r.kernel.SetDumpLength(0);
           act::Breaks(0x0F)(r);
         },
         Frame(K::Dump, 0),
         S::Stopped,
         0x0E,
         {"DumpFailed ShortAnswer 0", "ReportDumped", "Stopped 00E Breakpoint @00F Z0 C0"}}}},
      {"a watchpoint pauses until its deadline, steps off and runs on",
       0x0C,
       {{0x10, BreakKind::Watch}},
       {{"run", act::Run, Frame(K::Run, 0x0C), S::Running, 0x0C, {}},
        {"the watchpoint",
         act::Breaks(0x11),
         Frame(K::Dump, 0),
         S::WatchPause,
         0x10,
         {"ReportDumped", "Stopped 010 Watch @011 Z0 C0", "WatchHit 010"},
         Execution::WatchPauseMs},
        {"served before the deadline", act::ServeAt(-1), {}, S::WatchPause, 0x10, {}, 1},
        {"served at it",
         act::ServeAt(0),
         StepWordFrames(0x10, Mov(3, 3)),
         S::WatchStep,
         0x10,
         {"StepSent 010"}},
        {"off it",
         act::Breaks(8),
         Frames({Frame(K::Dump, 0), Frame(K::Run, 0x11)}),
         S::Running,
         0x11,
         {"ReportDumped", "RanOn"}}}},
      {"a stop in the watchpoint's pause ends it",
       0x0C,
       {{0x10, BreakKind::Watch}},
       {{"run", act::Run, Frame(K::Run, 0x0C), S::Running, 0x0C, {}},
        {"the watchpoint",
         act::Breaks(0x11),
         Frame(K::Dump, 0),
         S::WatchPause,
         0x10,
         {"ReportDumped", "Stopped 010 Watch @011 Z0 C0", "WatchHit 010"},
         Execution::WatchPauseMs},
        {"stop", act::Stop, Frames({{0x00}, Frame(K::Stop, 0), Frame(K::Dump, 0)}), S::Stopped, 0x0C, {}},
        {"the pause's time passes",
         [](Rig& r) {
           // The time passes by moving the clock directly, and both Serve and Poll get a chance to
           // act. If the stop had left the pause standing, Serve would now send the frames that
           // step off 0x10, and the empty byte list would not match.
           r.clock.now += Execution::WatchPauseMs;
           r.Exec().Serve();
           r.Exec().Poll();
         },
         {},
         S::Stopped,
         0x0C,
         {}}}},
      {"a stop during the step off a watchpoint: its late report runs nothing on",
       0x0C,
       {{0x10, BreakKind::Watch}},
       {{"run", act::Run, Frame(K::Run, 0x0C), S::Running, 0x0C, {}},
        {"the watchpoint",
         act::Breaks(0x11),
         Frame(K::Dump, 0),
         S::WatchPause,
         0x10,
         {"ReportDumped", "Stopped 010 Watch @011 Z0 C0", "WatchHit 010"},
         Execution::WatchPauseMs},
        {"served at the deadline",
         act::ServeAt(0),
         StepWordFrames(0x10, Mov(3, 3)),
         S::WatchStep,
         0x10,
         {"StepSent 010"}},
        {"stop", act::Stop, Frames({{0x00}, Frame(K::Stop, 0), Frame(K::Dump, 0)}), S::Stopped, 0x0C, {}},
        {"the step's report after the stop", act::Breaks(8), {}, S::Stopped, 0x0C, {}},
        {"the next run is not ended by it",
         [](Rig& r) {
           // The row before this one already took the late report while stopped. The extra Poll
           // shows that nothing of it is left: a report still queued would be read here, as if it
           // belonged to the new run.
           r.Exec().Run();
           r.Exec().Poll();
         },
         Frame(K::Run, 0x0C),
         S::Running,
         0x0C,
         {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so a breakpoint, a deadline or a report left over from one cannot
    // reach the next.
    Rig rig;
    rig.Start(c.pc, c.planted);
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.what);
      // Received bytes and events pile up, so both are cleared before the act. Without this a row
      // would also have to list what the earlier rows sent.
      rig.kernel.ClearReceived();
      rig.events.clear();
      step.act(rig);
      EXPECT_EQ(rig.kernel.Received(), step.sent);
      EXPECT_EQ(rig.Exec().State(), step.state);
      EXPECT_EQ(rig.Mirror().programCounter, step.pc);
      EXPECT_EQ(rig.events, step.events);
      const std::optional<std::int64_t> deadline = rig.Exec().Deadline();
      // The deadline is compared as a distance from now, since the clock moves within a case. A
      // row that names no deadline checks that there is none, which is how the rows after a stop
      // show that the pause is over.
      EXPECT_EQ(deadline ? std::optional<int>(static_cast<int>(*deadline - rig.clock.now)) : std::nullopt,
                step.deadlineIn);
    }
  }
}

// Real code on the simulator's kernel: a counter in register 30 that each step and
// run moves on, as the dumps after the reports show.
TEST(Execution, StepsRealCodeOnTheSimulatedKernel) {
  constexpr std::uint32_t Counter = 30;
  const std::uint32_t add = Encode(0b100000, 0b0011, Counter, 1);  // add counter, #1
  // Fifteen words, addresses 0 to 14, with the program in the last three. Register 30 lies beyond
  // them, so loading the program gives it no start value of its own.
  std::vector<std::uint32_t> cog(15);
  cog[12] = Mov(Counter, 5);
  cog[13] = add;
  cog[14] = JmpImm(13);
  // This rig does not call Start: the code sits in the simulator, and the mirror is filled from a
  // dump below.
  Rig rig(SimulatedKernel(cog));
  rig.debugger.client.Attach(rig.kernel.Device());
  rig.Mirror().programCounter = ProgramStart;
  // The mirror and its shadow must hold the loaded program before the first step. The counter's
  // later values are then changes read back from the kernel.
  const LinkResult<CogWords> loaded = rig.debugger.client.Dump();
  ASSERT_TRUE(loaded);
  rig.Mirror().cogImage = *loaded;
  rig.Mirror().shadowTable = *loaded;

  struct RealStep {
    const char* what;
    Act act;
    ExecState state;
    int pc;
    std::uint32_t counter;  // as last dumped
  };
  // The rows run in order on one rig. The mov sets 5, the add makes 6 and the jmp leaves it. The
  // run to 14 executes the add once more, giving 7, and halts ahead of the jmp. While the cog runs
  // the mirror is not refreshed, so address 14 and 7 stay; the stop returns to 12 with the counter
  // at 0.
  const RealStep steps[] = {
      {"mov", act::Step(StepKind::Single), ExecState::Stopped, 13, 5},
      {"add", act::Step(StepKind::Single), ExecState::Stopped, 14, 6},
      {"jmp, back to the add", act::Step(StepKind::Single), ExecState::Stopped, 13, 6},
      {"run to the jmp", act::RunTo(14), ExecState::Stopped, 14, 7},
      {"run", act::Run, ExecState::Running, 14, 7},
      {"stop: the program as loaded", act::Stop, ExecState::Stopped, 12, 0},
  };
  for (const RealStep& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(rig);
    // The kernel's time passes, and the debugger reads what came of it.
    (void)rig.debugger.client.WaitForInput(1);
    rig.Exec().Poll();
    EXPECT_EQ(rig.Exec().State(), step.state);
    EXPECT_EQ(rig.Mirror().programCounter, step.pc);
    EXPECT_EQ(rig.Mirror().CogAt(Counter), step.counter);
  }
}
}  // namespace
}  // namespace virk::test

namespace virk::test {
namespace {

// After the probe, each step reads what changed instead of the dump, and the mirror
// still equals a full dump; the double without the extensions stays silent to it.
TEST(Execution, StepsAfterTheProbeReadOnlyWhatChanged) {
  constexpr std::uint32_t Counter = 30;
  std::vector<std::uint32_t> cog(15);
  cog[12] = Mov(Counter, 5);
  cog[13] = Encode(0b100000, 0b0011, Counter, 1);  // add counter, #1
  cog[14] = JmpImm(13);
  Rig rig(SimulatedKernel(cog));
  KernelClient& client = rig.debugger.client;
  client.Attach(rig.kernel.Device());
  // The probe comes before the steps because it tells the client what the kernel can do. The two
  // checks make sure the loop below tests the reads of single longs and not the plain dump.
  EXPECT_EQ(client.Probe().version, 1);
  EXPECT_TRUE(client.Features().Has(KernelFeature::Reads));
  const LinkResult<CogWords> loaded = client.Dump();
  ASSERT_TRUE(loaded);
  rig.Mirror().cogImage = *loaded;
  rig.Mirror().shadowTable = *loaded;
  rig.Mirror().programCounter = ProgramStart;
  // Five steps pass through mov, add, jmp, add and jmp, so the counter goes 5, 6, 6, 7, 7. That is
  // the 7 expected after the loop.
  for (int step = 0; step < 5; ++step) {
    SCOPED_TRACE(step);
    // The full dump at the end of the previous round is in the received bytes too, and would be
    // mistaken for one sent by this step.
    rig.kernel.ClearReceived();
    act::Step(StepKind::Single)(rig);
    (void)client.WaitForInput(1);
    rig.Exec().Poll();
    ASSERT_TRUE(rig.Exec().IsStopped());
    // The bytes are copied before the comparison dump goes out, so the search below sees only what
    // the step itself sent.
    const Bytes sent = rig.kernel.Received();
    const Bytes dump = Frame(KernelLetter::Dump, 0);
    // std::search returns the end when the sequence does not occur, so equality here means that no
    // dump frame was sent at any offset.
    EXPECT_EQ(std::search(sent.begin(), sent.end(), dump.begin(), dump.end()), sent.end());
    const LinkResult<CogWords> full = client.Dump();
    ASSERT_TRUE(full);
    for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(CogLongs); ++a)
      if (!ChangesByItself(a)) {
        EXPECT_EQ(rig.Mirror().cogImage[a], (*full)[a]) << a;
      }
  }
  EXPECT_EQ(rig.Mirror().CogAt(Counter), 7u);

  // The counterpart: a rig without a backend answers the probe with version 0, and the client must
  // not claim the reads.
  Rig plain;
  plain.debugger.client.Attach(plain.kernel.Device());
  EXPECT_EQ(plain.debugger.client.Probe().version, 0);
  EXPECT_FALSE(plain.debugger.client.Features().Has(KernelFeature::Reads));
}

}  // namespace
}  // namespace virk::test

namespace virk::test {
namespace {

// The simulator's kernel, with one bit of the next answer of `bytes` bytes turned over on
// the way when armed: a block read that a noisy line changed.
class Flipping final : public KernelBackend {
 public:
  explicit Flipping(std::unique_ptr<KernelBackend> inner) : inner_(std::move(inner)) {}
  void Receive(std::span<const std::uint8_t> bytes) override { inner_->Receive(bytes); }
  void Advance(int ms) override { inner_->Advance(ms); }
  // Only an output of exactly `bytes` bytes is touched, so shorter answers and full dumps pass
  // unchanged. The flip happens once and disarms itself, which lets the test see afterwards
  // whether it took place.
  Bytes TakeOutput() override {
    Bytes out = inner_->TakeOutput();
    if (armed && out.size() == bytes) {
      // One bit of byte 5 is turned over, which with four bytes to a long lies in the second long
      // of the answer. The length stays right, so the sum is what can give it away.
      out[5] ^= 0x10;
      armed = false;
    }
    return out;
  }
  bool armed = false;
  std::size_t bytes = 64;

 private:
  std::unique_ptr<KernelBackend> inner_;
};

// The cog longs the "c" frames among `sent` ask for, and whether a dump was asked for.
struct Asked {
  int longs = 0;
  bool dump = false;
  bool sums = false;
};
// Walks the raw bytes, since commands of a single byte may stand between frames. Where no frame
// parses it moves on by one byte, and after a frame it skips the whole of it. The loop bound keeps
// ParseFrame from reading past the end.
Asked AskedFor(const Bytes& sent) {
  Asked asked;
  for (std::size_t i = 0; i + KernelCommandBytes <= sent.size(); ++i) {
    const std::optional<ParsedFrame> frame = ParseFrame(&sent[i], KernelCommandBytes);
    if (!frame) continue;
    // The count is stored less one above the low nine bits: an argument of 0x1E10 shifted right by
    // 9 gives 15, so 16 longs are asked for.
    if (frame->letter == KernelLetter::CogLongs) asked.longs += static_cast<int>(frame->argument >> 9) + 1;
    asked.dump = asked.dump || frame->letter == KernelLetter::Dump;
    asked.sums = asked.sums || frame->letter == KernelLetter::CogSums;
    i += KernelCommandBytes - 1;
  }
  return asked;
}

// After a run, a run to cursor and a stop, the kernel's block sums pick what is read: the
// blocks that differ from the mirror and the registers that change by themselves, never a
// dump, and the mirror equals a full dump after each. A block that a noisy line changed does
// not add up to its sum, and a full dump mends the mirror.
TEST(Execution, StopsAfterARunReadTheBlocksWhoseSumsDiffer) {
  constexpr std::uint32_t Counter = 30;  // in block 1
  std::vector<std::uint32_t> cog(15);
  cog[12] = Mov(Counter, 5);
  cog[13] = Encode(0b100000, 0b0011, Counter, 1);  // add counter, #1
  cog[14] = JmpImm(13);
  auto flipping = std::make_unique<Flipping>(SimulatedKernel(cog));
  // The reference is taken before the pointer is moved into the rig. Moving a unique_ptr does not
  // move the object, so it stays good for as long as the rig keeps the backend.
  Flipping& line = *flipping;
  Rig rig(std::move(flipping));
  KernelClient& client = rig.debugger.client;
  client.Attach(rig.kernel.Device());
  // Without block sums the client could not pick blocks and the limits below would mean nothing,
  // so the test ends here.
  ASSERT_TRUE(client.Probe().bits & static_cast<std::uint32_t>(KernelFeature::CogSums));
  const LinkResult<CogWords> loaded = client.Dump();
  ASSERT_TRUE(loaded);
  rig.Mirror().cogImage = *loaded;
  rig.Mirror().shadowTable = *loaded;
  rig.Mirror().programCounter = ProgramStart;
  // Fetches its own full dump, so it has to run after the sent bytes of a case were examined.
  // Besides the registers that change by themselves, it leaves out those the kernel works in.
  auto mirrorIsADump = [&] {
    const LinkResult<CogWords> full = client.Dump();
    ASSERT_TRUE(full);
    for (std::uint32_t a = 0; a < static_cast<std::uint32_t>(CogLongs); ++a)
      if (!ChangesByItself(a) && !KernelWorkRegister(a)) {
        EXPECT_EQ(rig.Mirror().cogImage[a], (*full)[a]) << a;
      }
  };

  // These cases share one rig and their order counts. The first leaves the cog at 14, so the
  // second has to step off 14 before it runs there again; the stop then goes back to the start,
  // from where the last one runs.
  const struct {
    const char* what;
    Act act;
    bool staleMirror;  // a long of block 16 the mirror has wrong beforehand
    bool flip;
    int mostLongs;  // read with "c"
    bool dump;
  } cases[] = {
      // The break's return register and the temporary breakpoint (block 0) and the counter; a
      // step off the cursor's address first reads a few longs more.
      {"run to cursor", act::RunTo(14), false, false, 2 * CogSumBlockLongs + 5, false},
      {"run to cursor, a stale block", act::RunTo(14), true, false, 3 * CogSumBlockLongs + 16, false},
      {"stop: the program as loaded", act::Stop, false, false, 2 * CogSumBlockLongs + 5, false},
      {"run to cursor, a block changed on the way", act::RunTo(14), false, true, 2 * CogSumBlockLongs + 5,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Only the mirror is made wrong and the kernel keeps the true word. Address 0x100 is 256, and
    // at 16 longs a block that is block 16, far from what the program touches, so only its sum can
    // show the difference.
    if (c.staleMirror) rig.Mirror().cogImage[0x100] = 0xDEADBEEF;
    // Assigned in each case, so the wrapper is also disarmed where no flip is wanted.
    line.armed = c.flip;
    rig.kernel.ClearReceived();
    c.act(rig);
    // A run to where the cog stands steps off it first, then runs.
    for (int poll = 0; poll < 3 && !rig.Exec().IsStopped(); ++poll) {
      (void)client.WaitForInput(1);
      rig.Exec().Poll();
    }
    ASSERT_TRUE(rig.Exec().IsStopped());
    const Asked asked = AskedFor(rig.kernel.Received());
    // The sums have to be asked for in each case, and at least one long has to be read. Otherwise
    // a client that read nothing would pass the upper limit.
    EXPECT_TRUE(asked.sums);
    EXPECT_LE(asked.longs, c.mostLongs);
    EXPECT_GT(asked.longs, 0);
    EXPECT_EQ(asked.dump, c.dump);
    // Still armed here means that no answer of 64 bytes went by, so the changed block was never
    // tried.
    EXPECT_FALSE(line.armed) << "the flip went to another answer";
    mirrorIsADump();
  }
}

}  // namespace
}  // namespace virk::test
