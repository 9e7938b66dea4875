// The pin record: what the chip tells the recorder as its cogs run, and the recorder's bound.
#include "sim/pin_recorder.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asm/assembler.h"
#include "sim/propeller.h"

namespace virk::sim::test {
namespace {

std::vector<std::uint32_t> Assembled(const std::string& dat) {
  auto program = pasm::Assemble("DAT\n" + dat, "test.spin");
  EXPECT_TRUE(program) << (program ? "" : program.error().Text());
  return program ? program->cogImage : std::vector<std::uint32_t>{};
}

// Toggles the pins of `mask` every `half` clocks with WAITCNT.
std::vector<std::uint32_t> Blink(std::uint32_t mask, std::uint32_t half) {
  return Assembled(
      "        org 0\n"
      "        mov dira, mask\n"
      "        mov t, cnt\n"
      "        add t, half\n"
      "loop    waitcnt t, half\n"
      "        xor outa, mask\n"
      "        jmp #loop\n"
      "mask    long " +
      std::to_string(mask) + "\nhalf    long " + std::to_string(half) + "\nt       res 1\n");
}

// The clocks at which `pin` changes level in the record.
std::vector<std::uint64_t> Edges(const PinRecord& record, int pin) {
  std::vector<std::uint64_t> edges;
  PinLevels levels = record.first;
  for (const PinChange& change : record.changes) {
    const std::uint32_t before = levels.Pins();
    ApplyChange(levels, change);
    if (((before ^ levels.Pins()) >> pin) & 1u) edges.push_back(change.clock);
  }
  return edges;
}

std::vector<std::uint64_t> Gaps(const std::vector<std::uint64_t>& edges) {
  std::vector<std::uint64_t> gaps;
  for (std::size_t i = 1; i < edges.size(); ++i) gaps.push_back(edges[i] - edges[i - 1]);
  return gaps;
}

TEST(PinRecorder, TwoCogsBlinkingAreRecordedToTheClockWithWhoDrivesWhat) {
  Propeller chip;
  PinRecorder recorder(1000);
  chip.RecordPins(&recorder);
  chip.StartCog(1, Blink(1u << 16, 1000), 0, 0);
  chip.StartCog(2, Blink(1u << 17, 1500), 0, 0);
  chip.RunUntil(20'000);
  const PinRecord record = recorder.Record(chip.Now(), chip.ClockFrequency());
  EXPECT_EQ(record.end, 20'000u);
  EXPECT_EQ(record.dropped, 0u);
  EXPECT_EQ(Gaps(Edges(record, 16)), std::vector<std::uint64_t>(Edges(record, 16).size() - 1, 1000));
  EXPECT_EQ(Gaps(Edges(record, 17)), std::vector<std::uint64_t>(Edges(record, 17).size() - 1, 1500));
  EXPECT_GE(Edges(record, 16).size(), 15u);
  for (std::size_t i = 1; i < record.changes.size(); ++i)
    EXPECT_LE(record.changes[i - 1].clock, record.changes[i].clock);
  const PinLevels end = LevelsAt(record, record.end);
  EXPECT_EQ(end, chip.Levels());
  EXPECT_EQ(end.dir[1], 1u << 16);
  EXPECT_EQ(end.dir[2], 1u << 17);
  for (const PinChange& change : record.changes) EXPECT_TRUE(change.cog == 1 || change.cog == 2);
}

TEST(PinRecorder, ACounterOnAPinIsRecordedOnTimeWhileTheCogWaits) {
  // NCO on P3 with FRQA 2^31 / 50: bit 31 of PHSA flips every 50 clocks; the cog sleeps meanwhile.
  Propeller chip;
  PinRecorder recorder(1000);
  chip.RecordPins(&recorder);
  chip.StartCog(0,
                Assembled("        org 0\n"
                          "        mov dira, #8\n"
                          "        mov frqa, frq\n"
                          "        mov ctra, ctr\n"
                          "        mov t, cnt\n"
                          "        add t, long_wait\n"
                          "        waitcnt t, #0\n"
                          "ctr     long (%00100 << 26) | 3\n"
                          "frq     long $8000_0000 / 50\n"
                          "long_wait long 100_000\n"
                          "t       res 1\n"),
                0, 0);
  chip.RunUntil(3000);
  const auto gaps = Gaps(Edges(recorder.Record(chip.Now(), 0), 3));
  ASSERT_GE(gaps.size(), 40u);
  // FRQA does not divide 2^31, so a half period is 50 clocks or, now and then, 51. The first edge
  // comes while instructions run and shows at the end of its instruction; the rest in the wait.
  for (std::size_t i = 1; i < gaps.size(); ++i)
    EXPECT_TRUE(gaps[i] == 50 || gaps[i] == 51) << ::testing::PrintToString(gaps);
}

TEST(PinRecorder, AtTheBoundTheOldestChangesGoIntoTheStartingLevels) {
  Propeller chip;
  PinRecorder all(100'000);
  chip.StartCog(1, Blink(0x0F, 700), 0, 0);
  chip.RunUntil(1000);
  // The record starts from the levels now.
  chip.RecordPins(&all);
  const PinLevels begin = chip.Levels();
  chip.RunUntil(5000);
  const PinRecord whole = all.Record(chip.Now(), 0);
  EXPECT_EQ(whole.first, begin);
  EXPECT_EQ(whole.start, 1000u);
  ASSERT_GT(whole.changes.size(), 5u);

  // The same changes through a bound of five keep the last five.
  PinRecorder replay(5);
  replay.Begin(whole.start, whole.first);
  for (const PinChange& change : whole.changes) replay.Note(change);
  const PinRecord kept = replay.Record(chip.Now(), 0);
  EXPECT_EQ(kept.changes.size(), 5u);
  EXPECT_EQ(kept.dropped, whole.changes.size() - 5);
  EXPECT_EQ(kept.start, whole.changes[whole.changes.size() - 6].clock);
  EXPECT_EQ(kept.first, LevelsAt(whole, kept.start));
  EXPECT_TRUE(std::equal(kept.changes.begin(), kept.changes.end(), whole.changes.end() - 5));
  EXPECT_EQ(LevelsAt(kept, kept.end), LevelsAt(whole, whole.end));

  // A smaller bound later drops at once.
  replay.SetLimit(2);
  EXPECT_EQ(replay.Size(), 2u);
}

TEST(PinRecorder, KeepsClockOrderAndLeavesOutWhatChangesNothing) {
  PinRecorder recorder(10);
  recorder.Begin(100, {});
  recorder.Note({130, 1, 0x1, 0x1});
  recorder.Note({120, 2, 0x2, 0x2});  // cog 2 ran behind cog 1
  recorder.Note({130, -1, 0, 0});     // the outside sets the same levels again
  recorder.Note({90, 3, 0x4, 0x4});   // before the record began: it counts from its start
  const PinRecord record = recorder.Record(200, 0);
  ASSERT_EQ(record.changes.size(), 3u);
  EXPECT_EQ(record.changes[0], (PinChange{100, 3, 0x4, 0x4}));
  EXPECT_EQ(record.changes[1], (PinChange{120, 2, 0x2, 0x2}));
  EXPECT_EQ(record.changes[2], (PinChange{130, 1, 0x1, 0x1}));
  EXPECT_EQ(LevelsAt(record, 125).Pins(), 0x6u);
  EXPECT_EQ(LevelsAt(record, 200).Pins(), 0x7u);
}

TEST(PinRecorder, OutsideLevelsShowOnlyOnPinsNoCogDrives) {
  Propeller chip;
  PinRecorder recorder(10);
  chip.RecordPins(&recorder);
  chip.StartCog(
      0, Assembled("        org 0\n        mov dira, #1\n        mov outa, #0\nloop    jmp #loop\n"), 0, 0);
  chip.RunUntil(100);
  chip.SetExternalInputs(0x3);
  const PinRecord record = recorder.Record(chip.Now(), 0);
  ASSERT_FALSE(record.changes.empty());
  EXPECT_EQ(record.changes.back(), (PinChange{100, -1, 0x3, 0}));
  EXPECT_EQ(LevelsAt(record, 100).Pins(), 0x2u);
}

}  // namespace
}  // namespace virk::sim::test
