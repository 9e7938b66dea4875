// The Value Change Dump and the Logic window's model, over records the chip makes.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "link/pin_record_lines.h"
#include "listing/temp_dir.h"
#include "sim/pin_recorder.h"
#include "sim/propeller.h"
#include "vcd_reading.h"
#include "viewers/logic_model.h"
#include "viewers/vcd.h"

namespace virk::test {
namespace {

// Two cogs blink P16 (every `half` clocks) and P17 (every 3 * half / 2) at 80 MHz.
PinRecord BlinkRecord(std::uint32_t half, std::uint64_t until, std::size_t limit = 100'000) {
  const auto blink = [](int pin, std::uint32_t clocks) {
    auto program = pasm::Assemble(
        "DAT\n        org 0\n        mov dira, mask\n        mov t, cnt\n        add t, half\n"
        "loop    waitcnt t, half\n        xor outa, mask\n        jmp #loop\n"
        "mask    long |< " +
            std::to_string(pin) + "\nhalf    long " + std::to_string(clocks) + "\nt       res 1\n",
        "blink.spin");
    EXPECT_TRUE(program);
    return program ? program->cogImage : std::vector<std::uint32_t>{};
  };
  sim::Propeller chip;
  sim::PinRecorder recorder(limit);
  chip.RecordPins(&recorder);
  chip.StartCog(1, blink(16, half), 0, 0);
  chip.StartCog(3, blink(17, half * 3 / 2), 0, 0);
  chip.RunUntil(until);
  return recorder.Record(chip.Now(), chip.ClockFrequency());
}

TEST(Vcd, ABlinkingPinReadsBackToTheClockAndGtkwaveReadsTheFile) {
  if (!HaveGtkwave()) GTEST_SKIP() << "vcd2fst and fst2vcd (Debian's gtkwave) are not installed";
  constexpr std::uint32_t Half = 12'345;
  const PinRecord record = BlinkRecord(Half, 200'000);
  PinNames names;
  names[16] = "LED";
  const std::string vcd = VcdText(record, names);
  TempDir dir;
  const std::string gtkwave = GtkwaveRoundTrip(dir.Write("blink.vcd", vcd));
  ASSERT_FALSE(gtkwave.empty());
  EXPECT_NE(gtkwave.find("1ps"), std::string::npos);

  // 80 MHz: 12500 ps a clock.
  for (const auto& [reference, half] :
       std::map<std::string, std::uint32_t>{{"P16_LED", Half}, {"P17", Half * 3 / 2}}) {
    const auto edges = VcdEdges(vcd, reference);
    ASSERT_GE(edges.size(), 8u) << reference;
    EXPECT_EQ(VcdEdges(gtkwave, reference), edges) << reference;
    for (std::size_t i = 1; i < edges.size(); ++i) {
      EXPECT_EQ(edges[i] - edges[i - 1], std::uint64_t{half} * 12'500) << reference << " edge " << i;
      EXPECT_EQ(edges[i] % 12'500, 0u);
    }
  }
}

TEST(Vcd, TimesAreExactAtClocksThatDoNotDivideASecond) {
  PinRecord record;
  record.frequency = 12'000'000;  // 83333.33 ps a clock
  record.start = 0;
  record.end = 3'000'000'000;
  record.changes = {{1, 0, 1, 1}, {2, 0, 0, 1}, {2'400'000'001, 0, 1, 1}};
  const std::string vcd = VcdText(record);
  const auto edges = VcdEdges(vcd, "P0");
  // Rounded down to the picosecond, seconds kept whole beyond 64 bits of clock * 10^12.
  EXPECT_EQ(edges, (std::vector<std::uint64_t>{83'333, 166'666, 200'000'000'083'333}));
  EXPECT_NE(vcd.find("#250000000000000\n"), std::string::npos);  // the record's end
}

TEST(Vcd, EveryVariableAndItsFirstValueReachGtkwave) {
  if (!HaveGtkwave()) GTEST_SKIP() << "vcd2fst and fst2vcd (Debian's gtkwave) are not installed";
  PinRecord record;
  record.first.inputs = 0x8000'0000;
  record.first.out[7] = 1;
  record.first.dir[7] = 1;
  TempDir dir;
  const std::string gtkwave = GtkwaveRoundTrip(dir.Write("levels.vcd", VcdText(record)));
  int vars = 0;
  for (std::size_t at = gtkwave.find("$var"); at != std::string::npos; at = gtkwave.find("$var", at + 1))
    ++vars;
  EXPECT_EQ(vars, 32 + 1 + 2 * 8);
  EXPECT_NE(gtkwave.find("b10000000000000000000000000000000 "), std::string::npos);  // the outside
  EXPECT_NE(gtkwave.find("$scope module cog7 $end"), std::string::npos);
}

TEST(PinRecordLines, ARecordCrossesTheChannelWhole) {
  const PinRecord record = BlinkRecord(1000, 20'000, 7);
  ASSERT_EQ(record.changes.size(), 7u);
  ASSERT_GT(record.dropped, 0u);
  const auto read = ReadPinRecordLines(PinRecordLines(record));
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, record);

  // Each line that does not read is named.
  struct Case {
    std::size_t line;
    std::string text;
  } cases[] = {
      {0, "record 80000000 0 10 0"},     // no count
      {0, "record 80000000 0 10 0 9"},   // a count the lines do not have
      {1, "levels 0 0"},                 // too few levels
      {2, "5 8 00000001 00000001"},      // no cog 8
      {2, "1 0 00000001 0000000G"},      // not hexadecimal
      {2, "99999 0 00000001 00000001"},  // beyond the record's end
  };
  std::string levels = "levels 00000000";
  for (int i = 0; i < 16; ++i) levels += " 00000000";
  for (const Case& c : cases) {
    std::vector<std::string> lines = {"record 80000000 0 10 0 1", levels, "5 0 00000001 00000001"};
    ASSERT_TRUE(ReadPinRecordLines(lines));
    lines[c.line] = c.text;
    const auto bad = ReadPinRecordLines(lines);
    ASSERT_FALSE(bad) << c.text;
    EXPECT_NE(bad.error().find("line " + std::to_string(c.line + 1)), std::string::npos) << bad.error();
  }
  // Changes out of clock order.
  const auto swapped = ReadPinRecordLines({"record 0 0 10 0 2", levels, "5 0 1 1", "4 0 0 1"});
  ASSERT_FALSE(swapped);
  EXPECT_NE(swapped.error().find("line 4"), std::string::npos);
}

TEST(PinNames, ConstantsThatNameAPinNameIt) {
  const std::map<std::string, std::uint32_t> constants = {
      {"LED", 16},     {"TX_PIN", 30}, {"RX", 31},    {"SERIAL_TX", 30}, {"LED2", 17},
      {"BUFSIZE", 16}, {"PINS", 40},   {"CLOCKS", 3}, {"LEDGER", 5},     {"_CLKMODE", 0x6F},
  };
  const PinNames names = PinNamesFrom(constants);
  EXPECT_EQ(names[16], "LED");
  EXPECT_EQ(names[17], "LED2");
  EXPECT_EQ(names[30], "SERIAL_TX/TX_PIN");
  EXPECT_EQ(names[31], "RX");
  EXPECT_EQ(names[3], "");  // CLOCKS is no clock line
  EXPECT_EQ(names[5], "");
}

TEST(LogicModel, WavesFollowTheRecordAtAnyZoom) {
  constexpr std::uint32_t Half = 1000;
  LogicModel model;
  model.SetRecord(BlinkRecord(Half, 40'000));
  model.SetPins({17, 16, 99, 16});
  EXPECT_EQ(model.Pins(), (std::vector<int>{17, 16}));
  EXPECT_EQ(model.ActivePins(), (std::vector<int>{16, 17}));
  EXPECT_EQ(model.From(), 0u);
  EXPECT_EQ(model.To(), 40'000u);

  // 400 columns over 40000 clocks: 100 clocks a column, an edge every 10 columns.
  auto wave = model.Wave(16, 400);
  ASSERT_GE(wave.size(), 30u);
  for (std::size_t i = 1; i < wave.size(); ++i) {
    EXPECT_EQ(wave[i].high, !wave[i - 1].high);
    EXPECT_FALSE(wave[i].dense);
    if (i > 1) {
      EXPECT_EQ(wave[i].x - wave[i - 1].x, 10);
    }
  }
  // The level at each step's column is the record's there.
  for (const auto& step : wave) {
    const std::uint64_t clock = model.ClockAt(step.x + 1, 400);
    EXPECT_EQ(((model.PinsAt(clock) >> 16) & 1u) != 0, step.high) << step.x;
  }
  // Far out, many edges share a column: it says so.
  model.Zoom(0.5, 20'000);
  EXPECT_EQ(model.From(), 10'000u);
  EXPECT_EQ(model.To(), 30'000u);
  wave = model.Wave(16, 10);
  EXPECT_TRUE(std::any_of(wave.begin(), wave.end(), [](const LogicModel::Step& s) { return s.dense; }));
  // Zooming keeps the clock under the pointer in place and stays within the record.
  const int x = model.XOf(12'000, 1000);
  model.Zoom(0.1, 12'000);
  EXPECT_EQ(model.XOf(12'000, 1000), x);
  model.Zoom(100, 12'000);
  EXPECT_EQ(model.From(), 0u);
  EXPECT_EQ(model.To(), 40'000u);
  model.Zoom(0.25, 0);
  model.Scroll(-5000);
  EXPECT_EQ(model.From(), 0u);
  model.Scroll(1'000'000);
  EXPECT_EQ(model.To(), 40'000u);
  EXPECT_EQ(model.From(), 30'000u);
}

TEST(LogicModel, MarksTimeTheGapAndTheCursorSaysWhoDrives) {
  LogicModel model;
  PinNames names;
  names[16] = "LED";
  model.SetNames(names);
  model.SetRecord(BlinkRecord(1000, 40'000));
  model.SetPins({16, 17, 0});
  EXPECT_EQ(model.Label(16), "P16 LED");
  EXPECT_EQ(model.Label(17), "P17");
  EXPECT_EQ(model.BetweenText(), "");
  // Near an edge of a shown pin, a click lands on it; far from any, where it is.
  model.SetPins({16});
  std::uint64_t edge = 0;
  for (const PinChange& change : model.Record().changes)
    if (change.cog == 1 && change.clock > 5000 && edge == 0) edge = change.clock;  // P16's cog
  EXPECT_EQ(model.NearestEdge(edge + 300, 400, 4), edge);                          // 100 clocks a column
  EXPECT_EQ(model.NearestEdge(edge - 390, 400, 4), edge);
  EXPECT_EQ(model.NearestEdge(edge + 450, 400, 4), edge + 450);
  model.SetPins({0});
  EXPECT_EQ(model.NearestEdge(edge + 10, 400, 4), edge + 10);  // P0 never changes
  model.SetPins({16, 17, 0});
  model.SetMark(0, 30'000);
  model.SetMark(1, 10'000);
  EXPECT_EQ(model.BetweenText(), "20000 clocks (250 us)");
  model.SetCursor(std::uint64_t{40'000});
  const std::string cursor = model.CursorText();
  EXPECT_NE(cursor.find("P16 LED="), std::string::npos) << cursor;
  EXPECT_NE(cursor.find("(cog 1)"), std::string::npos) << cursor;
  EXPECT_NE(cursor.find("(cog 3)"), std::string::npos) << cursor;
  EXPECT_TRUE(cursor.ends_with("P0=0")) << cursor;  // nobody drives P0
}

TEST(Duration, ShortTextsWithAUnit) {
  EXPECT_EQ(DurationText(0.5), "500 ms");
  EXPECT_EQ(DurationText(12.5e-9), "12.5 ns");
  EXPECT_EQ(DurationText(2), "2 s");
  EXPECT_EQ(DurationText(0), "0 ns");
}

}  // namespace
}  // namespace virk::test
