// Every exchange of the kernel client with the kernel double, as a conversation:
// the request the client sends, how the kernel answers and the typed result, with
// the time it waited, the bytes it left waiting and what it told its observer.
#include "debugger/kernel_client.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/number_text.h"
#include "debugger/debugger_fixture.h"
#include "support/kernel_double.h"
#include "support/wire_frames.h"

namespace virk::test {
namespace {

// A client on a kernel double of its own.
struct Line {
  // The members are built before this body runs, so the client is handed services while its clock
  // is still unset. The clock has to be filled in here, before the first exchange. The recorder is
  // declared after the client, so it too exists only now.
  Line() {
    services.clock = &clock;
    client.SetObserver(&recorder);
  }
  StepClock clock;
  Services services;
  KernelDouble kernel;
  KernelClient client{services};
  ToldRecorder recorder;
};

// Turns a result into one comparable text: "done" for a command without a value, otherwise the
// error's text. The overload below calls `show` only on success, so a formatter may rely on having
// a value.
std::string Text(const LinkResult<void>& result) { return result ? "done" : ErrorText(result.error()); }
template <class T, class Show>
std::string Text(const LinkResult<T>& result, Show show) {
  return result ? show(*result) : ErrorText(result.error());
}

// Each kind prints only the fields that belong to it. Addresses have three hex digits, and pins
// and dropped words eight, so that leading zeros show in the expected texts.
std::string ReportText(const Report& r) {
  switch (r.kind) {
    case ReportKind::None:
      return "None";
    case ReportKind::Break:
      return "Break " + HexText(static_cast<std::uint32_t>(r.brk.address), 3) + " C" +
             std::to_string(r.brk.c) + " Z" + std::to_string(r.brk.zBit);
    case ReportKind::Pin:
      return "Pin " + HexText(r.ina, 8);
    case ReportKind::Dropped:
      return "Dropped " + HexText(r.word, 8);
  }
  return "?";
}

enum class Link { Open, None };

// The defaults describe an untroubled exchange: no waiting, nothing left over, nothing told and an
// open link. A row therefore names just what departs from that.
struct Case {
  const char* name;
  std::function<std::string(Line&)> exchange;
  std::function<void(KernelDouble&)> kernel;  // how it answers; nothing: as it should
  Bytes request;
  std::string result;
  int waitedMs = 0;
  int left = 0;  // bytes still waiting afterwards
  std::vector<std::string> told = {};
  Link link = Link::Open;
};

// Plays each conversation on a new Line, so neither the clock nor a fault carries over, and the
// same list can be played twice.
void Converse(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    if (c.link == Link::Open) line.client.Attach(line.kernel.Device());
    // The kernel is prepared after the client is attached. A device that vanishes is thus lost
    // from an open link, and bytes sent beforehand are waiting when the exchange begins.
    if (c.kernel) c.kernel(line.kernel);
    EXPECT_EQ(c.exchange(line), c.result);
    EXPECT_EQ(line.kernel.Received(), c.request);
    EXPECT_EQ(line.clock.now, c.waitedMs);
    EXPECT_EQ(line.recorder.told, c.told);
    EXPECT_EQ(line.client.BytesWaiting(), c.left);
  }
}

// How the kernel answers.
void Silent(KernelDouble& k) { k.SetSilent(true); }
void Vanished(KernelDouble& k) { k.Vanish(); }
auto DumpLength(std::size_t bytes) {
  return [bytes](KernelDouble& k) { k.SetDumpLength(bytes); };
}
auto HubLength(std::size_t bytes) {
  return [bytes](KernelDouble& k) { k.SetHubLength(bytes); };
}
auto Extra(std::size_t bytes) {
  return [bytes](KernelDouble& k) { k.SetExtraBytes(bytes); };
}
// An empty optional makes the kernel give no answer to the request, which the Info test expects as
// a short answer of 0 bytes.
auto InfoIs(std::optional<std::uint32_t> info) {
  return [info](KernelDouble& k) { k.SetInfo(info); };
}
// Bytes that were waiting before the exchange.
auto Waiting(Bytes bytes) {
  return [bytes](KernelDouble& k) { k.Send(bytes); };
}
// The kernel still receives the request and the device goes with it. The rows that use this
// therefore expect the request's bytes as well as NoLink.
auto GoneOn(KernelLetter letter) {
  return [letter](KernelDouble& k) { k.DisappearOn(letter); };
}
// The loss is told first and the change of fault second; the recorder keeps the order, so both are
// checked.
const std::vector<std::string> ToldLost = {"LinkLost", "None -> Lost"};

// Counts how many longs from address 0 on agree with the kernel's cog, testing the bound before
// the index. An answer of 2044 bytes holds 2044 / 4 = 511 longs, so the count ends at the long
// that never came.
std::string DumpText(Line& line) {
  return Text(line.client.Dump(), [&](const CogWords& words) {
    int same = 0;
    while (same < CogLongs && words[static_cast<std::size_t>(same)] == line.kernel.Cog(same)) ++same;
    return std::to_string(same) + " longs";
  });
}

// Compares the whole block with the kernel's hub byte by byte, so a block of the right length from
// a wrong address reads "another block".
std::string HubText(Line& line) {
  return Text(line.client.ReadHub(0x1F0), [&](const HubBlockData& block) {
    for (std::uint32_t i = 0; i < block.size(); ++i)
      if (block[i] != line.kernel.Hub(0x1F0 + i)) return std::string("another block");
    return std::string("the block at 01F0");
  });
}

std::string InfoText(Line& line) {
  return Text(line.client.Info(), [](std::uint32_t address) { return "$" + HexText(address); });
}

// A dump takes more than its 2048 bytes if they are there: with 3000 nothing is left, with 5000
// the read ends at 4096 and 904 stay. A short answer costs the full 250 ms, and its bytes stay on
// the line for the next flush to remove.
TEST(KernelClient, Dump) {
  const Bytes d = Frame(KernelLetter::Dump, 0);
  Converse({
      {"the whole answer", DumpText, {}, d, "512 longs", 0},
      {"2044 bytes make a dump", DumpText, DumpLength(2044), d, "511 longs", 250},
      {"2043 do not, and stay", DumpText, DumpLength(2043), d, "ShortAnswer 2043", 250, 2043},
      {"silence", DumpText, Silent, d, "ShortAnswer 0", 250},
      {"bytes past the 2048th go with the read", DumpText, DumpLength(3000), d, "512 longs", 0},
      {"no more than the io buffer is read", DumpText, DumpLength(5000), d, "512 longs", 0, 904},
      {"what was waiting is flushed first", DumpText, Waiting(Bytes(700, 0x99)), d, "512 longs", 2},
      {"the device goes with the request", DumpText, GoneOn(KernelLetter::Dump), d, "NoLink", 0, 0, ToldLost},
      {"the device had gone", DumpText, Vanished, {}, "NoLink", 0, 0, ToldLost},
      {"no link", DumpText, {}, {}, "NoLink", 0, 0, {}, Link::None},
  });
}

// A line that brings an answer at its own pace, by the clock: `perStep` bytes every
// `everyMs` after the request, `total` bytes in all, as a simulated board on a loaded
// host or an adapter that holds bytes back.
class PacedLine final : public SerialDevice {
 public:
  PacedLine(StepClock& clock, int perStep, int total, int everyMs)
      : clock_(clock), perStep_(perStep), total_(total), everyMs_(everyMs) {}
  // What has come by now, less what was already read. Time is taken from the shared clock, so the
  // value grows as the client waits.
  int BytesWaiting() override { return Due() - read_; }
  // The moment of the write starts the answer, whatever was written. The count of bytes read is
  // not reset, so a line serves one request.
  bool Write(const std::uint8_t*, std::size_t) override {
    sentAt_ = clock_.now;
    return true;
  }
  // Hands over no more than has arrived. The filler value does not matter, as the test compares
  // only lengths and times.
  std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
    const auto n = std::min<std::size_t>(count, static_cast<std::size_t>(BytesWaiting()));
    std::fill_n(buffer, n, 0x11);
    read_ += static_cast<int>(n);
    return n;
  }
  bool Lost() const override { return false; }
  // The clock moves to the next byte's time, if it comes within ms.
  bool WaitForInput(int ms) override {
    const int before = Due();
    // Before a request and after the last byte there is nothing to wait for, and false comes back
    // with the clock unmoved. Time spent waiting in vain then shows only through the client's own
    // sleeping.
    if (sentAt_ < 0 || before >= total_) return false;
    // Counts the steps already delivered and aims at the next one. With 10 bytes a step every 1 ms
    // and 20 bytes due, that is (20 / 10 + 1) * 1 = 3 ms after the request.
    const std::int64_t next = sentAt_ + (before / perStep_ + 1) * everyMs_;
    if (next > clock_.now + ms) return false;
    clock_.now = next;
    return Due() > before;
  }

 private:
  // Only whole steps count, so bytes come in bursts: at 200 bytes every 40 ms, 100 ms after the
  // request gives 2 steps and 400 bytes. The cap at the total cuts the last burst short.
  int Due() const {
    if (sentAt_ < 0) return 0;
    const std::int64_t steps = (clock_.now - sentAt_) / everyMs_;
    return static_cast<int>(std::min<std::int64_t>(total_, steps * perStep_));
  }
  StepClock& clock_;
  int perStep_, total_, everyMs_;
  // A negative time means that nothing has been asked yet; 0 would not do, since the clock starts
  // at 0.
  std::int64_t sentAt_ = -1;
  int read_ = 0;
};

// An answer is taken whole however slowly it comes, as long as it keeps coming;
// one that has stopped ends the wait at its bound, as before.
TEST(KernelClient, ASlowAnswerThatKeepsComingIsTakenWhole) {
  struct Case {
    const char* name;
    int perStep, total, everyMs;
    std::string result;
    // The times follow from the pace: 2048 bytes at 10 a millisecond need 205 steps, and at 200
    // every 40 ms 11 bursts, so 440 ms. The trickle is cut at 1000 ms with 1000 / 45 = 22 bytes.
    // The bursts 60 ms apart end at 290, which is 50 ms after the fourth burst at 240.
    int waitedMs;
  } cases[] = {
      {"at the line's own speed", 10, 2048, 1, "done", 205},
      {"at a quarter of it", 4, 2048, 1, "done", 512},
      {"in bursts 40 ms apart", 200, 2048, 40, "done", 440},
      {"half of it, then nothing", 10, 1024, 1, "ShortAnswer 1024", 250},
      {"a trickle that never ends", 1, 1000000, 45, "ShortAnswer 22", 1000},
      {"bursts too far apart", 400, 2048, 60, "ShortAnswer 1600", 290},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StepClock clock;
    Services services;
    services.clock = &clock;
    KernelClient client{services};
    // The line and the client share one clock, so the time the line lets pass is the time the
    // client sees.
    client.Attach(std::make_unique<PacedLine>(clock, c.perStep, c.total, c.everyMs));
    const LinkResult<CogWords> dump = client.Dump();
    EXPECT_EQ(dump ? std::string("done") : ErrorText(dump.error()), c.result);
    EXPECT_EQ(clock.now, c.waitedMs);
  }
}

// Unlike a dump, this read takes its 512 bytes and no more, so 100 extra bytes are still waiting
// afterwards. One byte too few makes it a short answer after 150 ms.
TEST(KernelClient, ReadHub) {
  const Bytes m = Frame(KernelLetter::HubBlock, 0x1F0);
  Converse({
      {"the whole answer", HubText, {}, m, "the block at 01F0", 0},
      {"511 bytes are short, and stay", HubText, HubLength(511), m, "ShortAnswer 511", 150, 511},
      {"silence", HubText, Silent, m, "ShortAnswer 0", 150},
      {"bytes after the block wait for the next flush", HubText, Extra(100), m, "the block at 01F0", 0, 100},
      {"what was waiting is flushed first", HubText, Waiting(Bytes(700, 0x99)), m, "the block at 01F0", 2},
      {"the device goes with the request", HubText, GoneOn(KernelLetter::HubBlock), m, "NoLink", 0, 0,
       ToldLost},
      {"no link", HubText, {}, {}, "NoLink", 0, 0, {}, Link::None},
  });
}

// The shortest wait of the three reads: without an answer it gives up after 50 ms. As with a hub
// block, bytes behind the answer are left for the next flush.
TEST(KernelClient, Info) {
  const Bytes i = Frame(KernelLetter::Info, 0);
  Converse({
      {"the hub address of the code", InfoText, {}, i, "$18", 0},
      {"another one", InfoText, InfoIs(0x7A3C), i, "$7A3C", 0},
      {"no answer", InfoText, InfoIs(std::nullopt), i, "ShortAnswer 0", 50},
      {"bytes after it wait for the next flush", InfoText, Extra(100), i, "$18", 0, 100},
      {"what was waiting is flushed first", InfoText, Waiting(Bytes(700, 0x99)), i, "$18", 2},
      {"the device goes with the request", InfoText, GoneOn(KernelLetter::Info), i, "NoLink", 0, 0, ToldLost},
      {"no link", InfoText, {}, {}, "NoLink", 0, 0, {}, Link::None},
  });
}

// The commands that have no answer: the frames, and nothing at all without a link.
TEST(KernelClient, CommandsWithoutAnswer) {
  // The bytes are written out instead of built with Frame, so an error in that helper cannot hide.
  // Arguments go low byte first: Plant(0x1FF) ends in FF 01. A long goes as two halves, so
  // 0x5CFC1200 is sent as 00 12 and then FC 5C. Stop and Attention are single bytes.
  std::vector<Case> cases = {
      {"Plant", [](Line& l) { return Text(l.client.Plant(0x1FF)); }, {}, {0x05, 0xE2, 0xFF, 0x01}, "done"},
      {"Run", [](Line& l) { return Text(l.client.Run(12)); }, {}, {0x05, 0xF2, 0x0C, 0x00}, "done"},
      {"Step", [](Line& l) { return Text(l.client.Step(0x20)); }, {}, {0x05, 0xF3, 0x20, 0x00}, "done"},
      {"StepWord",
       [](Line& l) { return Text(l.client.StepWord(0x21, 0x5CFC1200)); },
       {},
       {0x05, 0xEC, 0x00, 0x12, 0x05, 0xE8, 0xFC, 0x5C, 0x05, 0xE5, 0x21, 0x00},
       "done"},
      {"WriteLong",
       [](Line& l) { return Text(l.client.WriteLong(0x1F4, 0x5CFC1200)); },
       {},
       {0x05, 0xEC, 0x00, 0x12, 0x05, 0xE8, 0xFC, 0x5C, 0x05, 0xF7, 0xF4, 0x01},
       "done"},
      {"LoadLong",
       [](Line& l) { return Text(l.client.LoadLong(0xFFFF0001)); },
       {},
       {0x05, 0xEC, 0x01, 0x00, 0x05, 0xE8, 0xFF, 0xFF},
       "done"},
      {"Stop", [](Line& l) { return Text(l.client.Stop()); }, {}, {0x00}, "done"},
      {"Restart", [](Line& l) { return Text(l.client.Restart()); }, {}, {0x05, 0xF0, 0x00, 0x00}, "done"},
      {"Attention", [](Line& l) { return Text(l.client.Attention()); }, {}, {0x01}, "done"},
  };
  Converse(cases);
  // The same calls are played again with no device attached. They must fail as NoLink and send
  // nothing.
  for (Case& c : cases) {
    c.link = Link::None;
    c.request = {};
    c.result = "NoLink";
  }
  Converse(cases);
}

// A report is read once four bytes are there, and a pin report also takes up to four more for INA.
// With six bytes waiting, a break leaves 2. No row waits: an INA that is missing or cut short is
// completed with zeros at once.
TEST(KernelClient, ReadReport) {
  auto read = [](Line& l) { return ReportText(l.client.ReadReport()); };
  Converse({
      {"nothing waiting", read, {}, {}, "None"},
      {"three bytes are no report yet", read, Waiting({0x06, 0x7F, 0x86}), {}, "None", 0, 3},
      {"a break, and the next waits",
       read,
       Waiting({0x06, 0x7F, 0x86, 0x00, 0x06, 0x7F}),
       {},
       "Break 021 C1 Z0",
       0,
       2},
      {"pins and their INA",
       read,
       Waiting({0x06, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80}),
       {},
       "Pin 80000001"},
      {"an INA that never comes reads 0", read, Waiting({0x06, 0x00, 0x00, 0x00}), {}, "Pin 00000000"},
      {"a part of one is the low bytes", read, Waiting({0x06, 0x00, 0x00, 0x00, 0x03}), {}, "Pin 00000003"},
      {"anything else is dropped", read, Waiting({0x07, 0x7F, 0x00, 0x00}), {}, "Dropped 00007F07"},
      {"the device goes with the read",
       read,
       [](KernelDouble& k) {
         // A complete report is waiting, but the device is lost as soon as it has been read out.
         // The client must give None and tell the loss, not pass on the pins.
         k.Send({0x06, 0x00, 0x00, 0x00});
         k.SetLostWhenDrained(true);
       },
       {},
       "None",
       0,
       0,
       ToldLost},
      {"no link", read, {}, {}, "None", 0, 0, {}, Link::None},
  });
}

TEST(KernelClient, Flush) {
  // The text is always the same; what these rows check is the bytes left and what was told. One
  // flush removes at most 4096 bytes, so 904 of 5000 stay.
  auto flush = [](Line& l) {
    l.client.Flush();
    return std::string("done");
  };
  Converse({
      {"what is waiting goes", flush, Waiting(Bytes(700, 0x99)), {}, "done"},
      {"no more than the io buffer at once", flush, Waiting(Bytes(5000, 0x99)), {}, "done", 0, 904},
      {"the device had gone", flush, Vanished, {}, "done", 0, 0, ToldLost},
      {"no link", flush, {}, {}, "done", 0, 0, {}, Link::None},
  });
}

// The faults a link goes through, step by step: what each step sent, what the
// client told and the fault it holds afterwards.
TEST(KernelClient, FaultTransitions) {
  struct Step {
    const char* what;
    std::function<void(Line&)> act;
    Bytes sent;
    std::vector<std::string> told;
    LinkFault fault;
  };
  // Run has no answer, so it tests the write alone: the fault it leaves comes from sending and not
  // from a missing reply.
  auto run = [](Line& l) { (void)l.client.Run(12); };
  // Switches whether the line takes bytes and then sends a run, because the fault changes with the
  // next write and not with the switch. The captures are copies, since the returned function runs
  // after this one has ended.
  auto reading = [run](bool on) {
    return [run, on](Line& l) {
      l.kernel.SetReading(on);
      run(l);
    };
  };
  const Bytes r = Frame(KernelLetter::Run, 12);
  const Bytes d = Frame(KernelLetter::Dump, 0);
  struct Sequence {
    const char* name;
    std::vector<Step> steps;
  };
  const Sequence sequences[] = {
      {"a write that times out, mended by the next",
       {
           {"the line takes nothing",
            reading(false),
            {},
            {"None -> NotResponding"},
            LinkFault::NotResponding},
           {"it is told again", run, {}, {"NotResponding -> NotResponding"}, LinkFault::NotResponding},
           {"the line takes the next", reading(true), r, {"NotResponding -> None"}, LinkFault::None},
           {"no fault is no news", run, r, {}, LinkFault::None},
       }},
      {"a device lost in an exchange, told once",
       {
           {"gone with the dump",
            [](Line& l) {
              // The request still arrives, so the step expects the dump frame as sent although the
              // exchange is lost.
              l.kernel.DisappearOn(KernelLetter::Dump);
              (void)l.client.Dump();
            },
            d,
            {"LinkLost", "None -> Lost"},
            LinkFault::Lost},
           {"later exchanges find no link",
            [run](Line& l) {
              (void)l.client.Dump();
              (void)l.client.Info();
              // Reads, a command, a report and a flush are all tried on the lost link. None may
              // send anything or tell the loss a second time.
              run(l);
              (void)l.client.ReadReport();
              l.client.Flush();
            },
            {},
            {},
            LinkFault::Lost},
           {"a command refused for the loss tells it again",
            [](Line& l) { (void)l.client.RefusedForLoss(); },
            {},
            {"Lost -> Lost"},
            LinkFault::Lost},
           {"a device plugged in again",
            [](Line& l) {
              // The order to disappear has to be withdrawn before attaching, or the dump in the
              // next step would take the new device away again.
              l.kernel.DisappearOn(std::nullopt);
              l.client.Attach(l.kernel.Device());
            },
            {},
            {"Lost -> None"},
            LinkFault::None},
           {"and it answers", [](Line& l) { (void)l.client.Dump(); }, d, {}, LinkFault::None},
       }},
      {"a device lost while it took nothing",
       {
           {"the line takes nothing",
            reading(false),
            {},
            {"None -> NotResponding"},
            LinkFault::NotResponding},
           {"then it goes",
            [run](Line& l) {
              // Vanishing alone tells nothing here; the run after it is what meets the loss. The
              // old fault in the expected text is NotResponding, so the change is told from the
              // fault that was really held.
              l.kernel.Vanish();
              run(l);
            },
            {},
            {"LinkLost", "NotResponding -> Lost"},
            LinkFault::Lost},
       }},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // One Line serves the whole sequence, since each step starts from the fault the step before it
    // left.
    Line line;
    line.client.Attach(line.kernel.Device());
    for (const Step& step : sequence.steps) {
      SCOPED_TRACE(step.what);
      // Only the bytes and the news are cleared between steps; the fault and the link stay.
      line.kernel.ClearReceived();
      line.recorder.told.clear();
      step.act(line);
      EXPECT_EQ(line.kernel.Received(), step.sent);
      EXPECT_EQ(line.recorder.told, step.told);
      EXPECT_EQ(line.client.Fault(), step.fault);
    }
  }
}

}  // namespace
}  // namespace virk::test
